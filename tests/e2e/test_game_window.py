"""The whole flow on a real desktop: the page starts the game, the game window's caption, keys
and full screen, the close question, and the way back to a fresh launcher."""

import unittest

import desktop
from client_flow import PortalClient, SiteClient, HINT, FIRST_SERVER, PORTAL

FULL = "_NET_WM_STATE_FULLSCREEN"
MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}

# A click asks for full screen, or leaves it when the page has it; every change is reported.
FULLSCREEN_GAME = """<!doctype html><meta charset="utf-8"><body style="margin: 0; height: 100vh">
<script>
var changes = 0;
document.addEventListener('fullscreenchange', function () {
  new Image().src = '/change?n=' + (++changes) + '&element=' + (document.fullscreenElement ? 1 : 0);
});
document.body.onclick = function () {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.body.requestFullscreen();
};
onload = function () { new Image().src = '/ready'; };
</script>"""

# Reports the page's viewport at load and at every change of it.
SIZE_REPORTING_GAME = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<script>
function report() { new Image().src = '/size?w=' + innerWidth + '&h=' + innerHeight; }
onload = report;
onresize = report;
</script>"""


class GameWindowTest(unittest.TestCase):
    def start_game(self, query="&auto=1"):
        self.portal = PortalClient(query)
        self.addCleanup(self.portal.close)
        self.portal.wait_page("game")
        wid = self.portal.game_window()
        desktop.wait_until(lambda: "Nebrisk" not in [desktop.window_name(w) for w in
                           desktop.find_windows(pid=self.portal.client.pid, timeout=0)], 15,
                           message="the launcher to go away")
        return wid

    def start_site_game(self, game_page):
        """A launcher page that starts `game_page` (HTML) at once; the site and the game window."""
        site = SiteClient("<script>setTimeout(function () { window.external.outLink('t', "
                          "location.origin + '/game.html'); }, 300);</script>",
                          {"/game.html": game_page})
        self.addCleanup(site.close)
        return site, site.game_window()

    def keys_seen(self, name):
        return [r for r in self.portal.beacon.requests if r.path == "/key" and r.query.get("key") == name]

    def test_caption_maximised_and_keys(self):
        wid = self.start_game()
        self.assertEqual(desktop.window_name(wid), FIRST_SERVER + HINT)
        # Opaque: the compositor copies its frames instead of blending them.
        self.assertEqual(desktop.depth(wid), 24)
        desktop.wait_until(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                           <= desktop.net_wm_state(wid), 10)

        # F11: full screen without decorations; again: maximised with them.
        desktop.key("F11", window=wid)
        desktop.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in desktop.net_wm_state(wid), 10)
        desktop.key("F11", window=wid)
        desktop.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in desktop.net_wm_state(wid)
                           and "_NET_WM_STATE_MAXIMIZED_VERT" in desktop.net_wm_state(wid), 10)

        # Esc and Enter reach the page; F5 does not, it requests the start address again.
        desktop.key("Escape", window=wid)
        desktop.key("Return", window=wid)
        desktop.wait_until(lambda: self.keys_seen("Escape") and self.keys_seen("Enter"), 10)
        desktop.key("F5", window=wid)
        self.portal.wait_page("game", count=2)
        self.assertFalse(self.keys_seen("F5"))

        # Esc in full screen leaves it.
        desktop.key("F11", window=wid)
        desktop.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in desktop.net_wm_state(wid), 10)
        desktop.key("Escape", window=wid)
        desktop.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in desktop.net_wm_state(wid), 10)

    def test_close_question_no_then_yes_returns_to_a_fresh_launcher(self):
        wid = self.start_game()
        # The next launcher reads config.ini again: without auto it stays on screen.
        self.portal.client.write_config({"client_web": f"{PORTAL}/launcher.html?port={self.portal.beacon.port}"})
        desktop.activate(wid)
        desktop.key("alt+F4", window=wid)
        box = desktop.find_window(name="退出游戏", timeout=15)
        desktop.key("alt+n", window=box)
        desktop.wait_until(lambda: not desktop.find_windows(name="退出游戏", timeout=0), 10)
        self.assertTrue(desktop.is_mapped(wid))

        desktop.key("alt+F4", window=wid)
        box = desktop.find_window(name="退出游戏", timeout=15)
        desktop.key("alt+y", window=box)
        self.portal.wait_page("launcher", count=2)
        launcher = self.portal.launcher_window()
        desktop.wait_until(lambda: not desktop.find_windows(name=HINT.strip(), pid=self.portal.client.pid,
                                                            timeout=0), 15)
        desktop.key("alt+F4", window=launcher)
        self.assertEqual(self.portal.client.wait_exit(15), 0)

    def test_close_question_answers_its_keys(self):
        # As the system's Yes/No box does through its buttons' mnemonics: Y and N answer without
        # Alt, in either case; Esc answers No, as closing the box does; Enter answers Yes.
        wid = self.start_game()

        def ask(game, keys):
            desktop.activate(game)
            desktop.key("alt+F4", window=game)
            box = desktop.find_window(name="退出游戏", pid=self.portal.client.pid, timeout=15)
            desktop.key(keys, window=box)

        for keys in ("n", "shift+n", "Escape"):
            with self.subTest(keys):
                ask(wid, keys)
                desktop.wait_until(lambda: not desktop.find_windows(name="退出游戏", timeout=0), 10,
                                   message="the question box to go")
                self.assertTrue(desktop.is_mapped(wid))
        # Each fresh launcher starts the next game by itself (auto).
        for games, keys in ((2, "y"), (3, "Return")):
            with self.subTest(keys):
                ask(wid, keys)
                self.portal.wait_page("launcher", count=games)
                self.portal.wait_page("game", count=games)
                wid = desktop.wait_until(lambda: self.portal.game_window() if len(desktop.find_windows(
                    name=HINT.strip(), pid=self.portal.client.pid, timeout=0)) == 1 else None, 15)

    def test_page_full_screen_is_the_f11_full_screen(self):
        site, wid = self.start_site_game(FULLSCREEN_GAME)
        desktop.wait_until(lambda: MAXIMISED <= desktop.net_wm_state(wid), 10)
        site.beacon.wait_for("/ready", timeout=20)
        desktop.wait_until(lambda: desktop.find_windows(pid=site.client.pid, timeout=0) == [wid], 15,
                           message="the launcher's windows to go")

        def page_asks(change):
            g = desktop.window_geometry(wid)
            desktop.click(g.x + g.width // 2, g.y + g.height // 2)
            return site.beacon.wait_for("/change", lambda r: r.query["n"] == str(change), 10)

        def windowed():
            state = desktop.net_wm_state(wid)
            # With its caption again: the client area starts below the frame's top.
            return FULL not in state and MAXIMISED <= state and desktop.window_geometry(wid).y > 0

        # (leave) how the full screen the page asked for ends, and whether the page hears of it
        for change, leave in ((1, "F11"), (3, "Escape"), (5, "page")):
            with self.subTest(leave):
                self.assertEqual(page_asks(change).query["element"], "1")
                desktop.wait_until(lambda: FULL in desktop.net_wm_state(wid), 10,
                                   message="the window in full screen")
                if leave == "page":
                    page_asks(change + 1)
                else:
                    desktop.key(leave, window=wid)  # one press, as after F11's own full screen
                desktop.wait_until(windowed, 10, message="the window maximised with its frame")
                left = site.beacon.wait_for("/change", lambda r: r.query["n"] == str(change + 1),
                                            10)
                self.assertEqual(left.query["element"], "0")
        # F11 still switches in one press each way afterwards.
        desktop.key("F11", window=wid)
        desktop.wait_until(lambda: FULL in desktop.net_wm_state(wid), 10)
        desktop.key("F11", window=wid)
        desktop.wait_until(windowed, 10)

    def test_the_page_fills_the_client_area_in_every_placement(self):
        # Under openbox a maximised frame has no border and no handle, unlike a normal one: the
        # view has the client area the window really got, not one cut by the normal frame.
        site, wid = self.start_site_game(SIZE_REPORTING_GAME)

        def fills(state):
            if not desktop.is_mapped(wid) or not state(desktop.net_wm_state(wid)):
                return False
            sizes = site.reports("/size")
            g = desktop.window_geometry(wid)
            return sizes and (int(sizes[-1].query["w"]), int(sizes[-1].query["h"])) == (g.width, g.height)

        def client_and_page():
            sizes = site.reports("/size")
            g = desktop.window_geometry(wid)
            return f"client {g.width}x{g.height}, page {sizes[-1].raw_query if sizes else None}"

        def minimise_and_back():
            # Without a tray F12 minimises; the core maximises the window again on its return.
            desktop.key("F12", window=wid)
            desktop.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in desktop.net_wm_state(wid), 10)
            desktop.activate(wid)

        maximised = lambda s: FULL not in s and MAXIMISED <= s and "_NET_WM_STATE_HIDDEN" not in s  # noqa: E731
        full = lambda s: FULL in s  # noqa: E731
        steps = ((None, maximised), ("F11", full), ("F11", maximised),
                 (minimise_and_back, maximised))
        for step, state in steps:
            with self.subTest(getattr(step, "__name__", step or "maximised")):
                if callable(step):
                    step()
                elif step:
                    desktop.key(step, window=wid)
                try:
                    desktop.wait_until(lambda: fills(state), 10, message="the page to fill the window")
                except desktop.WaitTimeout as e:
                    raise AssertionError(f"{e}: {client_and_page()}") from None

    def test_lone_surrogates_in_the_title_do_not_cut_the_caption(self):
        site = SiteClient("<script>setTimeout(function () { window.external.outLink("
                          "'X\\uD800YZ\\uDC00W', location.origin + '/game.html'); }, 300);</script>")
        self.addCleanup(site.close)
        wid = site.game_window()
        self.assertEqual(desktop.window_name(wid), "X\ufffdYZ\ufffdW" + HINT)

    def test_f12_without_a_tray_minimises_so_the_window_stays_reachable(self):
        wid = self.start_game()
        desktop.key("F12", window=wid)
        desktop.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in desktop.net_wm_state(wid), 10)
        self.assertFalse(self.keys_seen("F12"))


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
