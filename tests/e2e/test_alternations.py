"""Many launcher ⇄ game round trips in one process, driven by the page itself: no crash, one exit
at the end, the same native windows shown again, and memory that stays flat.

NEBRISK_ALTERNATIONS sets the number of round trips (default 20, so CI stays short).
"""

import os
import unittest

import desktop
from client_flow import PORTAL, HINT, PortalClient

CYCLES = int(os.environ.get("NEBRISK_ALTERNATIONS", "20"))
# Leaks of a few KiB per round trip drown in allocator noise over 20 cycles, but anything that
# keeps a page, a web view or a window per cycle shows at once. The bound is loose on purpose:
# heap fragmentation and GTK/WebKit caches may grow a little before they settle.
RSS_SLACK_KIB = 30 * 1024
BASELINE_CYCLE = 5


def _shared_memory_segments(pid):
    """The System V shared-memory segments mapped by `pid`, with their resident KiB."""
    segments, name = {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(" ", 1)[0]
            if "-" in head and not head.endswith(":"):
                fields = line.split()
                name = fields[5] if len(fields) > 5 and fields[5].startswith("/SYSV") else None
            elif name and line.startswith("Rss:"):
                segments[name] = segments.get(name, 0) + int(line.split()[1])
    return segments


def _status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def _rollup_kib(pid, field):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:  # a helper that just went away
        pass
    return 0


class AlternationTest(unittest.TestCase):
    @staticmethod
    def print_table(rows):
        print(f"\n{'cycle':>6} {'client RSS KiB':>15} {'tree RSS KiB':>13} {'tree PSS KiB':>13} "
              f"{'procs':>6}", flush=True)
        for cycle, rss, tree_rss, tree_pss, procs in rows:
            print(f"{cycle:>6} {rss:>15} {tree_rss:>13} {tree_pss:>13} {procs:>6}", flush=True)

    def ask_to_close(self, client, game):
        """Alt+F4 on the game window until its close question shows: a key pressed before the
        window manager has handed a just-mapped window the focus is lost, as it would be for a
        player, who presses again."""
        for _ in range(3):
            desktop.key("alt+F4", window=game)
            try:
                return desktop.find_window(name="退出游戏", pid=client.pid, timeout=5)
            except desktop.WaitTimeout:
                pass
        self.fail("no close question after three Alt+F4")

    def test_round_trips_keep_one_process_and_flat_memory(self):
        self.assertGreaterEqual(CYCLES, 1)
        portal = PortalClient("&auto=1")
        self.addCleanup(portal.close)
        client = portal.client
        rows = []
        self.addCleanup(self.print_table, rows)  # shown on failure too
        # The X windows seen on each return to the launcher, and the game window of each trip.
        launcher_windows, game_windows = [], []

        def measure(cycle):
            # Cycle k: the launcher after k round trips (0: the first one).
            portal.wait_page("launcher", count=cycle + 1)
            self.assertTrue(client.running(), f"client gone after {cycle} cycles:\n{client.log()}")
            launcher_windows.append(sorted(desktop.find_windows(pid=client.pid)))
            tree = {client.pid} | client.helpers()
            rows.append((cycle, _status_kib(client.pid, "VmRSS"),
                         sum(_rollup_kib(p, "Rss") for p in tree),
                         sum(_rollup_kib(p, "Pss") for p in tree), len(tree)))

        for cycle in range(1, CYCLES + 1):
            measure(cycle - 1)
            if cycle == CYCLES:
                # The last launcher must stay: without auto its page does not start the game.
                stay = f"{PORTAL}/launcher.html?port={portal.beacon.port}"
                client.write_config({"client_web": stay})

            # The page starts the game by itself; the game window is shown each time.
            portal.wait_page("game", count=cycle)
            game = desktop.wait_until(
                lambda: desktop.find_windows(name=HINT.strip(), pid=client.pid, timeout=0),
                30, message=f"the game window of cycle {cycle}")
            self.assertEqual(len(game), 1, f"cycle {cycle}: {game}")
            game_windows.append(game[0])
            box = self.ask_to_close(client, game[0])
            desktop.key("alt+y", window=box)
            desktop.wait_until(lambda: not desktop.is_mapped(box), 15,
                               message="the question box to close")
            # Kept for the next game: unmapped, so in no taskbar or pager. (Awaited here: the
            # launcher's page starts the next game shortly after it has loaded.)
            desktop.wait_until(lambda: not desktop.is_mapped(game[0]), 15,
                               message=f"cycle {cycle}: the game window to be unmapped")

        measure(CYCLES)
        segments = _shared_memory_segments(client.pid)
        launcher = portal.launcher_window()
        self.assertTrue(client.running())
        desktop.key("alt+F4", window=launcher)
        self.assertEqual(client.wait_exit(15), 0)
        # Exactly one launcher per return and one game per launch: nothing ran twice.
        loads = [r.query.get("page") for r in portal.beacon.requests if r.path == "/loaded"]
        self.assertEqual(loads.count("launcher"), CYCLES + 1)
        self.assertEqual(loads.count("game"), CYCLES)

        # The UI process grew in steps of a game frame (8 MB) whenever an upload landed on pages
        # of cairo's shared-memory pool that no earlier one had touched; the pool is never given
        # back. Pictures now go to the X server without it, so there is no pool to grow.
        self.assertEqual(segments, {},
                         "the UI process maps shared-memory segments that only ever grow")
        # Windows and views made anew for every trip left memory in GTK, WebKit and the GL
        # libraries that they never gave back (about 40 KiB a trip): the client keeps its native
        # windows and shows the same ones again.
        self.assertEqual(len(set(game_windows)), 1, f"game windows: {game_windows}")
        self.assertTrue(all(w == launcher_windows[0] for w in launcher_windows),
                        f"launcher windows: {launcher_windows}")
        if CYCLES > BASELINE_CYCLE:
            baseline, last = rows[BASELINE_CYCLE][1], rows[-1][1]
            self.assertLessEqual(last, baseline + RSS_SLACK_KIB,
                                 f"client RSS grew from {baseline} KiB (cycle {BASELINE_CYCLE}) "
                                 f"to {last} KiB (cycle {CYCLES})")


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
