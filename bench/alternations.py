#!/usr/bin/env python3
"""Launcher ⇄ game round trips in one client, driven like a player: the demo launcher starts the
game by itself (auto=1), the game window is closed with Alt+F4 and "yes". After every return to
the launcher it samples the UI process's RSS, the web process's RSS and the PSS of the client's
whole process tree.

    bench/alternations.py [--cycles N] [--json FILE] [--smaps-dir DIR] [--heaptrack-out FILE]

Needs an X desktop (run it under scripts/with-desktop.sh) and NEBRISK_EXE (the executable to
measure). Prints one line per cycle to stderr and a summary to stdout: growth of the UI process
after cycle 5 (medians of the first and the last 20 cycles), its largest step (the lowest of 5
cycles against the lowest of the next 5), and the trends (least-squares slopes)
of the UI process's RSS, the tree's PSS and the web process's RSS over the same cycles.
--smaps-dir keeps the UI process's smaps of every cycle. --heaptrack-out runs the client under
heaptrack: compare the leak tables of a short and a long run to see what grows per round trip.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("NEBRISK_SOURCE", os.path.abspath(os.path.join(HERE, "..")))

import desktop  # noqa: E402
from procfs import comm, rollup_kib, status_kib  # noqa: E402
from client_flow import HINT, PORTAL, PortalClient  # noqa: E402

BASELINE = 5
WINDOW = 20


def slope(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0


def largest_step(values, width=5):
    """The largest rise from the lowest sample of `width` round trips to the lowest of the next
    `width`: a step that stays. Single samples swing upwards (a picture not yet given back), so
    the lowest ones show what stays resident."""
    floors = [min(values[i:i + width]) for i in range(len(values) - width + 1)]
    return max((b - a for a, b in zip(floors, floors[width:])), default=0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cycles", type=int, default=200)
    ap.add_argument("--json")
    ap.add_argument("--heaptrack-out")
    ap.add_argument("--smaps-dir", help="keep the UI process's smaps of every cycle here")
    args = ap.parse_args()

    if args.heaptrack_out:
        # The whole run under heaptrack (the client is its child then: only the leak table and
        # the tree's PSS mean anything).
        def start_traced(self, *extra):
            with open(self.log_path, "ab") as log:
                self.proc = subprocess.Popen(["heaptrack", "-o", args.heaptrack_out, self.exe,
                                              *extra], cwd=self.dir, env=self.env,
                                             stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                             start_new_session=True)
            self.pid = self.proc.pid

            def traced():
                for pid in self.helpers():
                    try:
                        if os.readlink(f"/proc/{pid}/exe") == self.exe:
                            return pid
                    except OSError:
                        pass
                return None
            self.pid = desktop.wait_until(traced, 30, message="the traced client")
            return self
        desktop.Client.start = start_traced
    portal = PortalClient("&auto=1")
    client = portal.client
    rows = []
    previous_game = None
    try:
        for cycle in range(args.cycles + 1):
            portal.wait_page("launcher", count=cycle + 1, timeout=60)
            if not client.running():
                raise SystemExit(f"client gone after {cycle} cycles:\n{client.log()}")
            time.sleep(0.3)  # the previous game window's queued close is handled by now
            tree = {client.pid} | client.helpers()
            row = {"cycle": cycle, "ui_rss_kib": status_kib(client.pid, "VmRSS"),
                   "tree_pss_kib": sum(rollup_kib(p, "Pss") for p in tree),
                   "web_rss_kib": sum(status_kib(p, "VmRSS") for p in tree
                                      if comm(p).startswith("WebKitWebProces")),
                   "procs": len(tree), "load1": os.getloadavg()[0]}
            rows.append(row)
            if args.smaps_dir:
                os.makedirs(args.smaps_dir, exist_ok=True)
                with open(f"/proc/{client.pid}/smaps") as src, \
                        open(f"{args.smaps_dir}/smaps.{cycle}", "w") as dst:
                    dst.write(src.read())
            print(f"cycle {cycle:4d}  UI RSS {row['ui_rss_kib']:7d} KiB  tree PSS "
                  f"{row['tree_pss_kib']:7d} KiB  web RSS {row['web_rss_kib']:7d} KiB  procs "
                  f"{row['procs']}", file=sys.stderr, flush=True)
            if cycle == args.cycles:
                break
            portal.wait_page("game", count=cycle + 1, timeout=60)
            # The client shows the same native game window again on every trip.
            game = desktop.wait_until(
                lambda: desktop.find_windows(name=HINT.strip(), pid=client.pid, timeout=0),
                60, message=f"the game window of cycle {cycle + 1}")
            previous_game = game[0]
            if cycle + 1 == args.cycles:
                # The last launcher stays: without auto its page does not start the game.
                client.write_config({"client_web":
                                     f"{PORTAL}/launcher.html?port={portal.beacon.port}"})
            desktop.key("alt+F4", window=previous_game)
            box = desktop.find_window(name="退出游戏", pid=client.pid, timeout=30)
            desktop.key("alt+y", window=box)
            desktop.wait_until(lambda: not desktop.is_mapped(box), 30,
                               message="the question box to close")
        desktop.key("alt+F4", window=portal.launcher_window())
        client.proc.wait(300)  # under heaptrack, until its data is written
    finally:
        portal.close()

    after = [r for r in rows if r["cycle"] >= BASELINE]
    summary = {"cycles": args.cycles}
    if len(after) >= 2:
        xs = [r["cycle"] for r in after]
        # Single samples swing by a game view's picture (8 MB) that is given back a little later:
        # growth compares the medians of the first and the last WINDOW cycles after the 5th.
        n = min(WINDOW, len(after) // 2) or 1
        first = statistics.median(r["ui_rss_kib"] for r in after[:n])
        last = statistics.median(r["ui_rss_kib"] for r in after[-n:])
        summary.update(
            ui_first_kib=rows[0]["ui_rss_kib"], ui_baseline_kib=first, ui_last_kib=last,
            ui_growth_kib=last - first,
            ui_slope_kib_per_100=100 * slope(xs, [r["ui_rss_kib"] for r in after]),
            pss_baseline_kib=statistics.median(r["tree_pss_kib"] for r in after[:n]),
            pss_last_kib=statistics.median(r["tree_pss_kib"] for r in after[-n:]),
            pss_slope_kib_per_100=100 * slope(xs, [r["tree_pss_kib"] for r in after]),
            web_slope_kib_per_100=100 * slope(xs, [r["web_rss_kib"] for r in after]),
            ui_largest_step_kib=largest_step([r["ui_rss_kib"] for r in after]),
            load1_median=sorted(r["load1"] for r in rows)[len(rows) // 2])
    print(json.dumps(summary))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "rows": rows}, f)


if __name__ == "__main__":
    main()
