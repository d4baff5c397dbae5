"""The Windows client's game window under Wine: the launcher's host object called as a page
would (through the test build's hook: Wine here has no HTML engine), refusals as status codes,
the hand-over (the game shown before the launcher goes) and the caption, F5, the tray icon
(added, clicked, removed), F11/F12/Esc, Esc/Enter/F10 in the windowed window, and the close
question (its caption, text and buttons read from its own window) answered No and Yes."""

import os
import subprocess
import threading
import unittest

import wine_client as wc
from wine_client import desktop

SERVER = "星辰一区"
OK = "0x00000000"
QUESTION_CAPTION = "退出游戏"
QUESTION = "此操作将退出游戏，是否继续？"
IDYES, IDNO = 6, 7


def tray_window():
    """Wine's own notification area (no XEmbed tray on this desktop)."""
    r = desktop.run("xdotool", "search", "--onlyvisible", "--name", "Wine System Tray", check=False)
    wids = [int(w) for w in r.split()]
    return wids[0] if wids else None


class WineGameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wc.prefix()

    @classmethod
    def tearDownClass(cls):
        wc.remove_prefix()

    def setUp(self):
        self.beacon = desktop.BeaconServer()
        self.addCleanup(self.beacon.close)
        self.client = wc.WineClient()
        self.addCleanup(self.client.close)
        self.game_url = f"{self.beacon.url}/game?server=1"
        self.client.write_config({"client_web": f"{self.beacon.url}/launcher"})
        self.client.start()
        self.frame, self.overlay = wc.launcher_windows()
        self.shots = wc.artifacts_dir()

    def game_window(self, timeout=30):
        return desktop.wait_until(lambda: wc.windows_named(SERVER + wc.HINT), timeout, 0.2,
                                  "the game window")[0]

    def geometry(self, wid):
        g = desktop.window_geometry(wid)
        return (g.x, g.y, g.width, g.height)

    def test_page_calls_and_the_game_window(self):
        c = self.client
        self.assertEqual(c.page_call("?"), "views=1 offered=1")
        # Refusals come back to the page as status codes; nothing closes.
        self.assertEqual(c.page_call("noSuchMethod", "s:a"), "0x80020006")
        self.assertEqual(c.page_call("outLink", "s:a", "s:b", "s:c"), "0x8002000E")
        self.assertEqual(c.page_call("outLink", "s:a"), "0x80020005")
        self.assertEqual(c.page_call("outLink", "o", "s:" + self.game_url), "0x80020005")
        self.assertEqual(c.page_call("outLink", "null", "s:" + self.game_url), "0x80020005")
        self.assertTrue(desktop.is_mapped(self.frame))

        # Any letter case reaches the method; the launcher hands over to the game window, which
        # is shown while the launcher's windows are still there (the window manager's list of
        # managed windows, change by change).
        spy = subprocess.Popen(["xprop", "-spy", "-root", "_NET_CLIENT_LIST"],
                               stdout=subprocess.PIPE, text=True)
        self.addCleanup(spy.kill)
        lists = []  # the managed windows, change by change, as the spy prints them
        reader = threading.Thread(target=lambda: lists.extend(
            {int(w, 16) for w in line.split("#", 1)[1].replace(" ", "").split(",") if w}
            for line in spy.stdout if "#" in line), daemon=True)
        reader.start()
        self.assertEqual(c.page_call("OUTLINK", "s:" + SERVER, "s:" + self.game_url), OK)
        game = self.game_window()
        self.assertEqual(desktop.window_name(game), SERVER + wc.HINT)
        desktop.wait_until(lambda: not wc.windows_named("Nebrisk") or
                           wc.windows_named("Nebrisk") == [game], 20,
                           message="the launcher to close")
        desktop.wait_until(lambda: lists and not {self.frame, self.overlay} & lists[-1], 20,
                           message="the window manager's list without the launcher")
        spy.kill()
        first = next(ids for ids in lists if game in ids)
        self.assertTrue({self.frame, self.overlay} <= first, (lists, self.frame, self.overlay, game))
        # The page is asked for the game address (urlmon sends it, nothing renders).
        self.beacon.wait_for("/game", timeout=20)
        # The game's view offers its pages no host object.
        self.assertEqual(c.page_call("?"), "views=1 offered=0")
        self.assertEqual(c.page_call("outLink", "s:x", "s:y"), "no-host-object")

        # Maximised over the work area.
        desktop.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in desktop.net_wm_state(game),
                           10, message="maximised")
        maximised = self.geometry(game)

        # F5 asks for the game's start address again; Esc, Enter and F10 in the windowed game
        # window reach the page and end nothing.
        def game_requests():
            return sum(1 for r in self.beacon.requests if r.path == "/game")
        asked = game_requests()
        desktop.key("F5", window=game)
        desktop.wait_until(lambda: game_requests() == asked + 1, 10,
                           message="the game address asked for again")
        for key in ("Escape", "Return", "F10"):
            desktop.key(key, window=game)
        wc.settle(1.0)
        self.assertIsNone(c.proc.poll())
        self.assertTrue(desktop.is_mapped(game))
        self.assertEqual(self.geometry(game), maximised)
        self.assertEqual(game_requests(), asked + 1)

        # F11: full screen over the whole monitor; Esc leaves it, back to maximised.
        desktop.key("F11", window=game)
        desktop.wait_until(lambda: self.geometry(game) == (0, 0, 1920, 1080), 10,
                           message="full screen")
        desktop.key("Escape", window=game)
        desktop.wait_until(lambda: self.geometry(game) == maximised, 10, message="maximised again")
        desktop.key("F11", window=game)
        desktop.wait_until(lambda: self.geometry(game) == (0, 0, 1920, 1080), 10)
        desktop.key("F11", window=game)
        desktop.wait_until(lambda: self.geometry(game) == maximised, 10)

        # F12 hides the window to the tray; a click on the icon brings it back.
        tray = desktop.wait_until(tray_window, 10, message="Wine's tray with the icon")
        desktop.key("F12", window=game)
        desktop.wait_until(lambda: not desktop.is_mapped(game), 10, message="hidden to the tray")
        t = desktop.window_geometry(tray)
        desktop.click(t.x + t.height // 2, t.y + t.height // 2)
        desktop.wait_until(lambda: desktop.is_mapped(game), 10, message="back from the tray")
        desktop.wait_until(lambda: self.geometry(game) == maximised, 10)

        # Closing asks first: No keeps the game.
        desktop.key("alt+F4", window=game)
        box = desktop.wait_until(lambda: wc.windows_named(QUESTION_CAPTION), 10, 0.2,
                                 "the question")[0]
        wc.settle(0.5)
        # The box as its own window says it: caption, the question, and exactly Yes and No.
        answer = c.page_call("window", "s:" + QUESTION_CAPTION)
        caption, *controls = answer.split("\t")
        self.assertEqual(caption, QUESTION_CAPTION, answer)
        controls = [tuple(f.split(":", 2)) for f in controls]
        self.assertEqual([t for _, kind, t in controls if kind == "Static" and t], [QUESTION],
                         answer)
        self.assertEqual(sorted((int(i), t) for i, kind, t in controls if kind == "Button"),
                         [(IDYES, "&Yes"), (IDNO, "&No")], answer)
        g = desktop.window_geometry(box)
        desktop.run("import", "-window", "root", "-crop", f"{g.width}x{g.height}+{g.x}+{g.y}",
                    os.path.join(self.shots, "wine-question-box.png"))
        desktop.key("n", window=box)
        desktop.wait_until(lambda: not wc.windows_named(QUESTION_CAPTION), 10, message="No taken")
        wc.settle(0.5)
        self.assertTrue(desktop.is_mapped(game))
        self.assertIsNotNone(tray_window())

        # Yes: the game goes, its tray icon with it, and a fresh launcher comes.
        desktop.key("alt+F4", window=game)
        box = desktop.wait_until(lambda: wc.windows_named(QUESTION_CAPTION), 10, 0.2,
                                 "the question")[0]
        desktop.key("y", window=box)
        frame, overlay = wc.launcher_windows()
        desktop.wait_until(lambda: not wc.windows_named(wc.HINT.strip()), 10,
                           message="the game window gone")
        desktop.wait_until(lambda: tray_window() is None, 10, message="the tray icon removed")
        self.assertEqual(c.page_call("?"), "views=1 offered=1")

        # The fresh launcher closes the process cleanly.
        f = desktop.window_geometry(frame)
        bx, by, bw, bh = wc.BUTTONS["close"]
        desktop.click(f.x + bx + bw // 2, f.y + by + bh // 2)
        self.assertEqual(c.wait_exit(20), 0)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
