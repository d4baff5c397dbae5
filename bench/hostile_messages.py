#!/usr/bin/env python3
"""What hostile messages to the host cost the client: a launcher page on one loopback origin
embeds a frame of another origin; first the frame, then the page itself, throws at the host's
message channel whatever it can reach: one message of an array of 1 M and one of 16 M items,
then 200,000 small messages (a host call with a made-up secret).

    bench/hostile_messages.py [--exe PATH] [--json FILE]

Each page tries every path it can see: the engine's message handler itself when it can reach it
(`window.webkit.messageHandlers.nebriskExternal`), the event the host script's relay listens
for on the document (the big arrays as objects and as JSON text), and, in the launcher page,
`window.external.outLink` with the array's text as the title. Before and after each attempt the
harness reads the client's UI process (VmRSS, VmHWM, the UI thread's CPU time); then the
launcher page calls `window.external.outLink` and the game page in the window that call opens
reports its first frame, in ms of the page clock since the call: how long the UI thread needs
to answer a host call after the attempt (messages still queued for it come first). The game
window is closed again (Alt+F4, "yes") before the next attempt. A first round without an
attempt gives the figures of a plain host call.

Needs an X desktop (run it under scripts/with-desktop.sh; without DISPLAY it starts one).
Prints one line per attempt to stderr and a Markdown table to stdout.
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
os.environ.setdefault("NEBRISK_SOURCE", ROOT)
os.environ.setdefault("NEBRISK_EXE", os.path.join(ROOT, "build", "bench", "src", "nebrisk"))

import desktop  # noqa: E402
from client_flow import HINT, SiteClient  # noqa: E402
from procfs import comm, status_kib, thread_cpu_s  # noqa: E402

SMALL_COUNT = 200_000
# (who sends, what): "none" is the plain host call the others are compared with.
ATTEMPTS = [("-", "none")] + [(who, what) for who in ("frame", "top")
                              for what in ("1m", "16m", "small")]
WHAT = {"none": "no attempt", "1m": "one array of 1 M items", "16m": "one array of 16 M items",
        "small": f"{SMALL_COUNT:,} small messages"}
# UI thread time beyond a plain host call's that counts as messages read (a few ms a round
# otherwise).
RELAYED_CPU_S = 0.5
WHO = {"-": "-", "frame": "frame of another origin", "top": "launcher page"}

# Shared by the launcher page and its frame. Each polls the harness for its next step; an
# attempt reports what it could see and how long it took the page.
COMMON = """
var EVENT = 'nebrisk-host-call', SMALL_COUNT = %(small)d;
var SIZES = {'1m': 1000000, '16m': 16000000};
// A host call with a made-up secret: the size of a real one.
var SMALL = {k: '0123456789abcdef0123456789abcdef', name: 'outLink',
             args: [{t: 's', v: 'Server 1'}, {t: 's', v: BASE + '/game.html?who=forged'}]};
function handler() {
  try { return window.webkit.messageHandlers.nebriskExternal || null; } catch (e) { return null; }
}
function hasExternal() {
  try { return typeof window.external.outLink === 'function'; } catch (e) { return false; }
}
function report(path, q) {
  var s = [];
  for (var k in q) s.push(k + '=' + encodeURIComponent(q[k]));
  return fetch(BASE + path + '?' + s.join('&'), {cache: 'no-store'}).catch(function () {});
}
function relay(detail) { document.dispatchEvent(new CustomEvent(EVENT, {detail: detail})); }
function items(n) {  // doubling: a packed array in a few copies
  var a = [0];
  while (a.length < n) a = a.concat(a);
  a.length = n;
  return a;
}
function attack(what) {
  var h = handler(), tried = [], failed = [], t = performance.now();
  function attempt(name, fn) {
    try { fn(); tried.push(name); } catch (e) { failed.push(name + ':' + e.name); }
  }
  if (what === 'small') {
    var text = JSON.stringify(SMALL);
    if (h) attempt('handler', function () { for (var i = 0; i < SMALL_COUNT; i++) h.postMessage(SMALL); });
    attempt('relay', function () { for (var i = 0; i < SMALL_COUNT; i++) relay(text); });
  } else {
    var a = items(SIZES[what]);
    if (h) attempt('handler', function () { h.postMessage(a); });
    attempt('relay-object', function () { relay(a); });
    var text = JSON.stringify(a);
    attempt('relay-text', function () { relay(text); });
    if (hasExternal())
      attempt('external', function () { window.external.outLink(text, BASE + '/game.html?who=attempt'); });
  }
  return report('/done', {role: ROLE, what: what, handler: h ? 1 : 0, tried: tried.join(' '),
                          failed: failed.join(' '), ms: Math.round(performance.now() - t)});
}
var seen = {};
function poll() {
  fetch(BASE + '/cmd', {cache: 'no-store'}).then(function (r) { return r.json(); }).then(function (c) {
    if (c.who !== ROLE || seen[c.seq]) return setTimeout(poll, 50);
    seen[c.seq] = true;
    if (c.what === 'call') {
      var t0 = Date.now();
      window.external.outLink('Server 1', BASE + '/game.html?who=call&t0=' + t0);
      return;
    }
    setTimeout(function () { attack(c.what).then(poll); }, 0);
  }, function () { setTimeout(poll, 200); });
}
report('/ready', {role: ROLE, handler: handler() ? 1 : 0, external: hasExternal() ? 1 : 0}).then(poll);
"""

LAUNCHER = """<!doctype html><meta charset="utf-8"><body style="margin:0">
<iframe src="%(other)s/frame.html" style="width:300px;height:100px"></iframe>
<script>var ROLE = 'top', BASE = '%(base)s';</script><script>%(common)s</script>"""

FRAME = """<!doctype html><meta charset="utf-8"><body>frame
<script>var ROLE = 'frame', BASE = '%(base)s';</script><script>%(common)s</script>"""

# Reports its first frame, in ms of the page clock since the launcher page's call.
GAME = """<!doctype html><meta charset="utf-8"><body style="background:#234">
<script>
var q = new URLSearchParams(location.search);
requestAnimationFrame(function () { requestAnimationFrame(function () {
  new Image().src = '/game_loaded?who=' + q.get('who') + '&ms=' + (Date.now() - Number(q.get('t0')));
}); });
</script>"""


class Run:
    def __init__(self, exe):
        if exe:
            os.environ["NEBRISK_EXE"] = exe
        self.other = desktop.BeaconServer()  # the frame's origin
        self.site = SiteClient(start=False)
        base = self.site.beacon.url
        common = COMMON % {"small": SMALL_COUNT}
        self.site.beacon.serve("/launcher.html", LAUNCHER % {"other": self.other.url, "base": base,
                                                             "common": common})
        self.site.beacon.serve("/game.html", GAME)
        self.other.serve("/frame.html", FRAME % {"base": base, "common": common})
        self.seq = 0
        self.command("-", "idle")
        self.site.start()
        self.pid = self.site.client.pid

    def command(self, who, what):
        self.seq += 1
        self.site.beacon.serve("/cmd", json.dumps({"seq": self.seq, "who": who, "what": what}),
                               "application/json")
        return self.seq

    def reports(self, path, **match):
        return [r.query for r in self.site.reports(path)
                if all(r.query.get(k) == v for k, v in match.items())]

    def wait_ready(self, count):
        """Both pages of the `count`th launcher page have loaded and said what they see."""
        def ready():
            got = {role: self.reports("/ready", role=role) for role in ("top", "frame")}
            return got if all(len(v) >= count for v in got.values()) else None
        got = desktop.wait_until(ready, 60, message=f"launcher page {count} and its frame")
        return {role: v[count - 1] for role, v in got.items()}

    def sample(self):
        web = [p for p in self.site.client.helpers() if comm(p).startswith("WebKitWebProces")]
        return {"rss_kib": status_kib(self.pid, "VmRSS"), "hwm_kib": status_kib(self.pid, "VmHWM"),
                "ui_cpu_s": thread_cpu_s(self.pid),
                "web_hwm_kib": max((status_kib(p, "VmHWM") for p in web), default=0),
                "load1": os.getloadavg()[0]}

    def game_windows(self):
        return desktop.find_windows(name=HINT.strip(), pid=self.pid, timeout=0)

    def one(self, index, who, what):
        ready = self.wait_ready(index + 1)
        row = {"who": who, "what": what, "handler_seen": ready[who]["handler"] == "1"
               if who != "-" else None}
        def games_by_attempts():
            return len(self.reports("/game_loaded", who="attempt") +
                       self.reports("/game_loaded", who="forged"))
        earlier = games_by_attempts()
        before = self.sample()
        if what != "none":
            self.command(who, what)
            done = desktop.wait_until(lambda: self.reports("/done", role=who, what=what), 300,
                                      message=f"the {who} page's attempt ({what})")[0]
            row.update(page_ms=int(done["ms"]), tried=done["tried"], failed=done["failed"],
                       handler_seen=done["handler"] == "1")
        attempt = self.sample()
        # The attempt's messages may still be queued for the UI thread: the call waits behind them.
        calls = len(self.reports("/game_loaded", who="call"))
        self.command("top", "call")
        loaded = desktop.wait_until(lambda: self.reports("/game_loaded", who="call")[calls:], 300,
                                    message="the game page")[0]
        game = desktop.wait_until(self.game_windows, 30, message="the game window")[0]
        after = self.sample()
        row.update(before=before, attempt=attempt, after=after,
                   call_to_game_page_ms=int(loaded["ms"]),
                   # Anything the attempt itself got through to the host would have started a game.
                   game_started_by_attempt=games_by_attempts() > earlier)
        self.command("-", "idle")
        self.back_to_launcher(game)
        return row

    def back_to_launcher(self, game):
        desktop.key("alt+F4", window=game)
        box = desktop.find_window(name="退出游戏", pid=self.pid, timeout=30)
        desktop.key("alt+y", window=box)
        desktop.wait_until(lambda: not desktop.is_mapped(box), 30, message="the question box to close")
        desktop.wait_until(lambda: not desktop.is_mapped(game), 30, message="the game window to go")

    def close(self):
        self.site.close()
        self.other.close()


def mib(kib):
    return kib / 1024


def reach(row, plain_cpu_s):
    """Whether the attempt got to the channel: directly (the page saw the handler) or through
    the relay, which the page cannot see; what the relay passes on the UI thread reads, so that
    shows as UI thread time beyond a plain host call's."""
    if row["handler_seen"] is None:
        return "-"
    if row["handler_seen"]:
        return "yes, the handler"
    if cpu_s(row) > plain_cpu_s + RELAYED_CPU_S:
        return "yes, through the relay"
    return "no"


def cpu_s(row):
    return row["after"]["ui_cpu_s"] - row["before"]["ui_cpu_s"]


def markdown(rows):
    plain = next(cpu_s(r) for r in rows if r["what"] == "none")
    lines = [
        "Hostile messages (one run; UI = the client's own process, before the attempt -> after the "
        "host call that follows it; host call: the launcher page's outLink -> the game page's first "
        "frame, page clock)",
        "| sender | attempt | reaches the channel | page ms | UI RSS MiB | UI peak (VmHWM) MiB | "
        "UI thread CPU s | host call ms | web process peak MiB | load1 |",
        "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"]
    for r in rows:
        b, a = r["before"], r["after"]
        got = reach(r, plain) + (" (a game was started)" if r.get("game_started_by_attempt") else "")
        lines.append("| %s | %s | %s | %s | %.1f -> %.1f | %.1f -> %.1f | %.2f | %d | %.0f | %.2f |" % (
            WHO[r["who"]], WHAT[r["what"]], got, r.get("page_ms", "-"), mib(b["rss_kib"]),
            mib(a["rss_kib"]), mib(b["hwm_kib"]), mib(a["hwm_kib"]), cpu_s(r),
            r["call_to_game_page_ms"], mib(a["web_hwm_kib"]), a["load1"]))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", help="the client to run (default: NEBRISK_EXE, else build/bench)")
    ap.add_argument("--json", help="write every attempt's figures here")
    args = ap.parse_args()
    desktop.ensure_desktop()

    started = time.monotonic()
    run = Run(args.exe)
    rows = []
    try:
        for index, (who, what) in enumerate(ATTEMPTS):
            row = run.one(index, who, what)
            rows.append(row)
            print("%-6s %-5s handler %-5s page %6s ms  UI RSS %.1f -> %.1f MiB  HWM %.1f -> %.1f MiB"
                  "  UI CPU %.2f s  host call %d ms" % (
                      who, what, row["handler_seen"], row.get("page_ms", "-"),
                      mib(row["before"]["rss_kib"]), mib(row["after"]["rss_kib"]),
                      mib(row["before"]["hwm_kib"]), mib(row["after"]["hwm_kib"]),
                      row["after"]["ui_cpu_s"] - row["before"]["ui_cpu_s"],
                      row["call_to_game_page_ms"]), file=sys.stderr, flush=True)
    finally:
        run.close()
    print("%.0f s in all" % (time.monotonic() - started), file=sys.stderr)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"small_count": SMALL_COUNT, "rows": rows}, f, indent=1)
    print(markdown(rows))


if __name__ == "__main__":
    main()
