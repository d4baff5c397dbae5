#!/usr/bin/env bash
# Builds the Release benchmarks and runs them: the micro-benchmarks (PNG decode, frame
# composition, config read), the startup/memory comparison of the client with a bare web view
# (and Chromium when installed), the hand-over against a navigation in one view and a bare cold
# start, launcher/game round trips, and what hostile messages to the host cost the client, on a
# private X desktop. Prints one summary.
#   bench/run_benchmarks.sh [ROUNDS]        (default 7; NEBRISK_BENCH_BUILD=dir to reuse a build,
#                                            NEBRISK_ALTERNATIONS=n round trips, default 200)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-7}"
cycles="${NEBRISK_ALTERNATIONS:-200}"
build="${NEBRISK_BENCH_BUILD:-$root/build/bench}"
harness="$root/bench/launch_bench.py"

echo "== build (Release, NEBRISK_BENCH=ON) in $build"
# A build folder of its own needs no tests; one given with NEBRISK_BENCH_BUILD keeps its choice.
[[ -f "$build/CMakeCache.txt" ]] || set -- -DNEBRISK_TESTS=OFF
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNEBRISK_BENCH=ON "$@" >/dev/null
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
# The portal and its hand-over copy are web sites on a loopback server. The copy has the
# benchmark's own launcher page, which notes the time and asks for the game (through outLink, by
# navigating, or not at all), and a game page that shows the demo game and reports its first
# frame on /handover_loaded, apart from the launcher's /loaded.
site="$work/site"
hand="$site/handover"
mkdir -p "$hand"
cp "$portal"/* "$site/"
cp "$portal"/{common.js,game.js} "$hand/"
cp "$portal/game.html" "$hand/demo-game.html"
cp "$root/bench/handover_page/"{launcher.html,game.html} "$hand/"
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
printf '[tova]\nclient_web=%s/handover/launcher.html?port=%s&mode=outlink\n' "$web" "$port" \
    >"$work/handover-client/config.ini"

bare="$build/bench/bare_webview"
launcher_url="$web/launcher.html?port={port}"
hand_launcher="$web/handover/launcher.html?port={port}"
game_url="$web/handover/game.html?port={port}"
# The harness gives every launch an empty home (website data, cache, config), so no run warms the
# next.
{
    echo "client $work/launcher/nebrisk"
    echo "bare $bare '$launcher_url'"
    echo "bare-accel $bare --default-accel '$launcher_url'"
    if [[ -x /usr/bin/chromium ]]; then
        echo "chromium /usr/bin/chromium --app='$launcher_url' --no-sandbox --user-data-dir={home}/chromium" \
            "--no-first-run --disable-gpu --disable-background-networking --window-size=712,400"
    fi
} >"$work/launch.conf"
# The hand-over: the client (outLink), the same page navigated in one maximised view (the floor),
# the bare engine opening it in a second maximised window with a related view (sharing the web
# process, as the client does) or a fresh one, and a bare maximised window's cold start on it.
{
    echo "client-handover $work/handover-client/nebrisk"
    echo "navigate-one-view $bare --maximize '$hand_launcher&mode=navigate'"
    echo "bare-related-view $bare --second related '$game_url' '$hand_launcher'"
    echo "bare-fresh-view $bare --second fresh '$game_url' '$hand_launcher'"
    echo "bare-cold $bare --maximize '$game_url'"
} >"$work/handover.conf"

# Each app gets the same desktop: Xvfb 1920x1080 + openbox + picom + D-Bus.
"$root/scripts/with-desktop.sh" bash -c '
    set -e
    /usr/bin/python3 "$0" -r "$1" --port "$2" --config "$3/launch.conf" --json "$3/launch.json" \
        --app-log "$3/apps.log" >"$3/launch.txt"
    /usr/bin/python3 "$0" -r "$1" --port "$2" --path /handover_loaded --config "$3/handover.conf" \
        --json "$3/handover.json" --app-log "$3/apps.log" >"$3/handover.txt"
' "$harness" "$rounds" "$port" "$work"
cat "$work/launch.txt" "$work/handover.txt" >&2

echo "== launcher/game round trips ($cycles)"
NEBRISK_EXE="$build/src/nebrisk" NEBRISK_SOURCE="$root" "$root/scripts/with-desktop.sh" \
    /usr/bin/python3 "$root/bench/alternations.py" --cycles "$cycles" \
    --json "$work/alternations.json" >/dev/null 2>"$work/alternations.log" ||
    { tail -n 20 "$work/alternations.log" >&2; exit 1; }

echo "== hostile messages"
"$root/scripts/with-desktop.sh" /usr/bin/python3 "$root/bench/hostile_messages.py" \
    --exe "$build/src/nebrisk" --json "$work/hostile.json" >"$work/hostile.md" \
    2>"$work/hostile.log" || { tail -n 20 "$work/hostile.log" >&2; exit 1; }
cat "$work/hostile.log" >&2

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

def load1(name):
    vals = [r["loadavg"] for r in res.get(name, []) if r.get("loadavg") is not None]
    return med(vals) if vals else None

def stats(name):
    rs = [r for r in res.get(name, []) if r["ok"]]
    if not rs:
        return None
    clean = [r for r in rs if not r.get("foreign_sharers")] or rs
    dist = [r["distinct_kb"] for r in rs if r.get("distinct_kb")]
    inpage = [float(r["beacon_query"]["ms"]) for r in rs if r.get("beacon_query", {}).get("ms")]
    return {"ok": "%d/%d" % (len(rs), len(res[name])),
            "load": med(r["load_ms"] for r in rs),
            "pss": med(r["pss_kb"] for r in clean) / 1024,
            "distinct": med(dist) / 1024 if dist else None,
            "cpu": med(r["cpu_s"] for r in rs),
            "procs": med(r["n_procs"] for r in rs),
            "inpage": med(inpage) if inpage else None,
            "load1": load1(name)}

# A run on a machine with more to do than cores shows it in every wall-clock figure.
BUSY = 1.5
def mark(l1):
    return "%.2f%s" % (l1, " (busy)" if l1 is not None and l1 > BUSY else "") if l1 is not None else "-"

print("\nStartup and memory (medians; load = exec to the page's load beacon; PSS 2 s after it)")
print("| app | ok | load ms | tree PSS MiB | tree distinct MiB | CPU s | procs | load1 |")
print("| --- | --- | --- | --- | --- | --- | --- | --- |")
table = {}
for name in ("client", "bare", "bare-accel", "chromium", "client-handover", "navigate-one-view",
             "bare-related-view", "bare-fresh-view", "bare-cold"):
    st = stats(name)
    if st is None:
        continue
    table[name] = st
    print("| %s | %s | %.0f | %.1f | %s | %.2f | %.0f | %s |" % (
        name, st["ok"], st["load"], st["pss"],
        "%.1f" % st["distinct"] if st["distinct"] else "-", st["cpu"], st["procs"], mark(st["load1"])))

print("\nGoals")
print("| figure | client | reference | result | goal | met |")
print("| --- | --- | --- | --- | --- | --- |")
if "client" in table and "bare" in table:
    c, b = table["client"], table["bare"]
    r = c["load"] / b["load"]
    print("| exec -> launcher page loaded, ms (load1 %s) | %.0f | bare %.0f | %.2f | <= 1.0 | %s |" % (
        mark(c["load1"]), c["load"], b["load"], r, "yes" if r <= 1.0 else "no"))
    if c["distinct"] and b["distinct"]:
        d = c["distinct"] - b["distinct"]
        print("| tree distinct memory, launcher shown, MiB | %.1f | bare %.1f | %+.1f | <= +6 | %s |" % (
            c["distinct"], b["distinct"], d, "yes" if d <= 6 else "no"))
if all(n in table for n in ("client-handover", "bare-related-view", "bare-cold")):
    h, rel, cold = table["client-handover"], table["bare-related-view"], table["bare-cold"]
    if h["inpage"] is not None and rel["inpage"] is not None:
        r1, r2 = h["inpage"] / rel["inpage"], h["inpage"] / cold["load"]
        print("| hand-over: outLink -> game page's first frame, ms (load1 %s) | %.0f | related view %.0f, "
              "cold %.0f | %.2f of related, %.2f of cold | <= 1.2, <= 0.2 | %s |" % (
                  mark(h["load1"]), h["inpage"], rel["inpage"], cold["load"], r1, r2,
                  "yes" if r1 <= 1.2 and r2 <= 0.2 else "no"))
alt_path = f"{work}/alternations.json"
try:
    with open(alt_path) as fh:
        alt = json.load(fh)["summary"]
except (OSError, KeyError, ValueError):
    alt = None
if alt and "ui_growth_kib" in alt:
    g = alt["ui_growth_kib"] / 1024
    print("| round trips: UI RSS growth after the 5th (medians of the first and last 20), MiB (%d round trips, load1 %s) | %+.2f | - | "
          "slope %+.0f KiB/100 | < 2 | %s |" % (alt["cycles"], mark(alt["load1_median"]), g,
                                              alt["ui_slope_kib_per_100"], "yes" if g < 2 else "no"))
    print("| round trips: UI RSS, largest step (lowest of 5 round trips against the lowest of the next 5), MiB | %+.2f | - | - | - | - |"
          % (alt["ui_largest_step_kib"] / 1024))
    print("| round trips: tree PSS after the 5th (same medians), MiB | %.1f -> %.1f | - | slope %+.0f KiB/100 | no trend | - |"
          % (alt["pss_baseline_kib"] / 1024, alt["pss_last_kib"] / 1024, alt["pss_slope_kib_per_100"]))

print("\nHand-over (medians; ms from the launcher page's request to the game page's first frame)")
print("| client outLink -> first frame | same page navigated in one view (floor) | bare maximised cold start "
      "(exec -> first frame) | bare engine, second window, related view | bare engine, second window, fresh view |")
print("| --- | --- | --- | --- | --- |")
def ms(name, key="inpage"):
    st = table.get(name)
    return "%.0f" % st[key] if st and st[key] is not None else "-"
print("| %s | %s | %s | %s | %s |" % (ms("client-handover"), ms("navigate-one-view"), ms("bare-cold", "load"),
                                      ms("bare-related-view"), ms("bare-fresh-view")))

print("\nRatios")
print("| comparison | load | PSS | distinct | goal |")
print("| --- | --- | --- | --- | --- |")
def ratio(a, b, goal):
    if a in table and b in table:
        x, y = table[a], table[b]
        d = "%.2f" % (x["distinct"] / y["distinct"]) if x["distinct"] and y["distinct"] else "-"
        print("| %s / %s | %.2f | %.2f | %s | %s |" % (
            a, b, x["load"] / y["load"], x["pss"] / y["pss"], d, goal))
ratio("client", "bare", "load <= 1.0, distinct <= bare + 6 MiB")
ratio("client", "chromium", "-")
ratio("bare-accel", "bare", "-")
PY

echo
cat "$work/hostile.md"
