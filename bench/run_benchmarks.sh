#!/usr/bin/env bash
# Builds the Release benchmarks and runs them: the micro-benchmarks (PNG decode, frame
# composition, config read) and the startup/memory comparison of the client with a bare web
# view (and Chromium when installed), on a private X desktop. Prints one summary table.
#   bench/run_benchmarks.sh [ROUNDS]        (default 7; NEBRISK_BENCH_BUILD=dir to reuse a build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-7}"
build="${NEBRISK_BENCH_BUILD:-$root/build/bench}"
harness=/work/shared/bench/startup-memory.sh
[[ -x "$harness" ]] || harness="$root/../shared/bench/startup-memory.sh"

echo "== build (Release, NEBRISK_BENCH=ON) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNEBRISK_BENCH=ON -DNEBRISK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target micro_bench bare_webview nebrisk >/dev/null

work="$(mktemp -d /tmp/nebrisk-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

echo "== micro-benchmarks"
"$build/bench/micro_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/micro.json" --benchmark_out_format=json >&2

echo "== startup and memory ($rounds rounds + 1 warm-up, interleaved)"
# Two beacon ports: the harness serves one per run.
port=$((47000 + RANDOM % 2000))
portal="$root/examples/demo-portal"
# The portal and its hand-over copy are web sites on a loopback server: the copy's game address
# leads to a page that shows the real game page and reports its load on /handover_loaded, apart
# from the launcher's /loaded.
site="$work/site"
hand="$site/handover"
mkdir -p "$hand"
cp "$portal"/* "$site/"
cp "$portal"/{launcher.html,launcher.js,common.js,game.js} "$hand/"
cp "$portal/game.html" "$hand/demo-game.html"
cp "$root/bench/handover_page/game.html" "$hand/game.html"
/usr/bin/python3 "$root/scripts/serve_dir.py" "$site" >"$work/server.port" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/server.port" ]] && break; sleep 0.05; done
web="http://127.0.0.1:$(head -n1 "$work/server.port")"

# The client reads config.ini beside its executable: one copy per page.
mkdir -p "$work/launcher" "$work/handover-client"
cp "$build/src/nebrisk" "$work/launcher/nebrisk"
cp "$build/src/nebrisk" "$work/handover-client/nebrisk"
printf '[tova]\nclient_web=%s/launcher.html?port=%s\n' "$web" "$port" \
    >"$work/launcher/config.ini"
printf '[tova]\nclient_web=%s/handover/launcher.html?port=%s&auto=1\n' "$web" "$port" \
    >"$work/handover-client/config.ini"

bare="$build/bench/bare_webview"
launcher_url="$web/launcher.html?port={port}"
game_url="$web/handover/game.html?port={port}&server=1"
# Every launch starts with empty website data and cache of its own, so no run warms the next.
fresh="env HOME={tmpdir} XDG_DATA_HOME={tmpdir}/data XDG_CACHE_HOME={tmpdir}/cache XDG_CONFIG_HOME={tmpdir}/config"
{
    echo "client $fresh $work/launcher/nebrisk"
    echo "bare $fresh $bare '$launcher_url'"
    echo "bare-accel $fresh $bare --default-accel '$launcher_url'"
    if [[ -x /usr/bin/chromium ]]; then
        echo "chromium $fresh /usr/bin/chromium --app='$launcher_url' --no-sandbox --user-data-dir={tmpdir}" \
            "--no-first-run --disable-gpu --disable-background-networking --window-size=712,400"
    fi
} >"$work/launch.conf"
{
    echo "client-handover $fresh $work/handover-client/nebrisk"
    echo "bare-game $fresh $bare --maximize '$game_url'"
} >"$work/handover.conf"

# Each app gets the same desktop: Xvfb 1920x1080 + openbox + picom + D-Bus.
"$root/scripts/with-desktop.sh" bash -c '
    set -e
    "$0" -r "$1" --port "$2" --config "$3/launch.conf" --json "$3/launch.json" \
        --app-log "$3/apps.log" >"$3/launch.txt"
    "$0" -r "$1" --port "$2" --path /handover_loaded --config "$3/handover.conf" \
        --json "$3/handover.json" --app-log "$3/apps.log" >"$3/handover.txt"
' "$harness" "$rounds" "$port" "$work"
cat "$work/launch.txt" "$work/handover.txt" >&2

/usr/bin/python3 - "$work" <<'PY'
import json, statistics, sys

work = sys.argv[1]
med = statistics.median

# CPU time decides the ratios: on a shared machine wall time mostly measures waiting.
def micro(name, key="cpu_time"):
    with open(f"{work}/micro.json") as f:
        for b in json.load(f)["benchmarks"]:
            if b["name"] == f"{name}_median":
                return b[key] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
    return None

def both(name, unit=1e3, fmt="%.3f"):
    return (fmt + " (" + fmt + ")") % (micro(name) * unit, micro(name, "real_time") * unit)

names = [n for n in ("BM_LibpngSimplified", "BM_Spng") if micro(n) is not None]
best = min(names, key=micro)
print("\nMicro-benchmarks: CPU time, median of 5 repetitions (wall time in brackets)")
print("| measure | ours | reference | ratio (CPU) | goal |")
print("| --- | --- | --- | --- | --- |")
print("| PNG decode 1434x804, ms | %s | %s %s | %.2f | <= 1.1 |" % (
    both("BM_DecodePng"), both(best), best[3:], micro("BM_DecodePng") / micro(best)))
print("| compose + push launcher frame, ms | %s | %s memcpy 4.6 MB | %.2f | <= 3 |" % (
    both("BM_ComposeLauncherFrame"), both("BM_MemcpyFrameSize"),
    micro("BM_ComposeLauncherFrame") / micro("BM_MemcpyFrameSize")))
print("| ReadConfigValue(home_url), us | %s | %s read whole file | %.2f | - |" % (
    both("BM_ReadConfigValue", 1e6, "%.1f"), both("BM_ReadWholeFile", 1e6, "%.1f"),
    micro("BM_ReadConfigValue") / micro("BM_ReadWholeFile")))

def apps(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for r in data["results"]:
        if r.get("warmup"):
            continue
        out.setdefault(r["name"], []).append(r)
    return out

res = apps(f"{work}/launch.json")
res.update(apps(f"{work}/handover.json"))

def stats(name):
    rs = [r for r in res.get(name, []) if r["ok"]]
    if not rs:
        return None
    clean = [r for r in rs if not r.get("foreign_sharers")] or rs
    dist = [r["distinct_kb"] for r in rs if r.get("distinct_kb")]
    return {"ok": "%d/%d" % (len(rs), len(res[name])),
            "load": med(r["load_ms"] for r in rs),
            "pss": med(r["pss_kb"] for r in clean) / 1024,
            "distinct": med(dist) / 1024 if dist else None,
            "cpu": med(r["cpu_s"] for r in rs),
            "procs": med(r["n_procs"] for r in rs)}

print("\nStartup and memory (medians; load = exec to the page's load beacon; PSS %s s after it)"
      % "2")
print("| app | ok | load ms | tree PSS MiB | tree distinct MiB | CPU s | procs |")
print("| --- | --- | --- | --- | --- | --- | --- |")
table = {}
for name in ("client", "bare", "bare-accel", "chromium", "client-handover", "bare-game"):
    s = stats(name)
    if s is None:
        continue
    table[name] = s
    print("| %s | %s | %.0f | %.1f | %s | %.2f | %.0f |" % (
        name, s["ok"], s["load"], s["pss"],
        "%.1f" % s["distinct"] if s["distinct"] else "-", s["cpu"], s["procs"]))

print("\nRatios")
print("| comparison | load | PSS | distinct | goal |")
print("| --- | --- | --- | --- | --- |")
def ratio(a, b, goal):
    if a in table and b in table:
        x, y = table[a], table[b]
        d = "%.2f" % (x["distinct"] / y["distinct"]) if x["distinct"] and y["distinct"] else "-"
        print("| %s / %s | %.2f | %.2f | %s | %s |" % (
            a, b, x["load"] / y["load"], x["pss"] / y["pss"], d, goal))
ratio("client", "bare", "load <= 1.1, PSS <= 1.05")
ratio("client", "chromium", "-")
ratio("bare-accel", "bare", "-")
ratio("client-handover", "bare-game", "- (client also loads the launcher and waits 300 ms)")
PY
