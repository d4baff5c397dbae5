"""Both windows' pages run in one web process: the game window's view takes over the launcher's
process and the next launcher's view the game's, so a hand-over starts no process. The game view
still has its own user content and settings: no host object, full screen allowed. A killed web
process is loaded again under either window. A game view kept for the next game shows it with no
way back to the last game's page."""

import os
import signal
import unittest

import desktop
from client_flow import SiteClient
from test_faults import answer_yes, web_processes

PAGE = (602, 261)  # the launcher's page, in frame coordinates

# What a page can see of the host: window.external, the message channel behind it (never the
# page's to reach), full screen.
PROBE = ("'ext=' + typeof (window.external && window.external.outLink) + '&handler=' + "
         "!!(window.webkit && window.webkit.messageHandlers && "
         "window.webkit.messageHandlers.nebriskExternal) + '&fs=' + !!(document.fullscreenEnabled || document.webkitFullscreenEnabled)")
LAUNCHER = """<!doctype html><meta charset="utf-8"><body style="margin: 0; height: 400px">
<script>
onload = function () { new Image().src = '/launcher?' + %s; };
document.body.onclick = function () {
  window.external.outLink('t', location.origin + '/game.html');
};
</script>""" % PROBE
GAME = """<!doctype html><meta charset="utf-8"><script>
onload = function () { new Image().src = '/game?' + %s; };
</script>""" % PROBE


class WebProcessReuseTest(unittest.TestCase):
    def kill_web_process(self, client):
        victims = desktop.wait_until(lambda: web_processes(client), 10, message="a web process")
        self.assertEqual(len(victims), 1, victims)
        os.kill(victims[0], signal.SIGKILL)
        desktop.wait_until(lambda: victims[0] not in client.helpers(), 10,
                           message="the web process to go")

    def test_hand_overs_share_one_web_process_and_a_killed_one_comes_back(self):
        site = SiteClient(LAUNCHER, {"/game.html": GAME})
        self.addCleanup(site.close)
        client = site.client
        first = site.beacon.wait_for("/launcher", timeout=30)
        self.assertEqual((first.query["ext"], first.query["handler"], first.query["fs"]),
                         ("function", "false", "false"))
        self.assertEqual(len(web_processes(client)), 1)

        # Killed under the launcher: its page is loaded again and still reaches the host.
        self.kill_web_process(client)
        desktop.wait_until(lambda: len(site.reports("/launcher")) == 2, 30,
                           message="the launcher page loaded again")
        before = web_processes(client)
        g = desktop.window_geometry(site.launcher_window())
        desktop.click(g.x + PAGE[0] + 300, g.y + PAGE[1] + 200)

        # The game page runs in the launcher's process, without the host object, with full
        # screen.
        game = site.beacon.wait_for("/game", timeout=30)
        self.assertEqual((game.query["ext"], game.query["handler"], game.query["fs"]),
                         ("undefined", "false", "true"))
        window = site.game_window()
        self.assertEqual(web_processes(client), before)

        # Killed under the game window: its page is loaded again, in the window it was in.
        self.kill_web_process(client)
        desktop.wait_until(lambda: len(site.reports("/game")) == 2, 30,
                           message="the game page loaded again")
        self.assertEqual(site.game_window(), window)
        before = web_processes(client)

        # Back to the launcher: again no new process, and the host object is there again.
        answer_yes(site, window)
        desktop.wait_until(lambda: len(site.reports("/launcher")) == 3, 30,
                           message="the next launcher")
        self.assertEqual(site.reports("/launcher")[-1].query["ext"], "function")
        self.assertEqual(web_processes(client), before)
        self.assertTrue(client.running())

    def test_next_game_in_a_kept_view_cannot_go_back_to_the_last_one(self):
        # Each launcher starts game n by itself (n counts launchers); each game page reports its
        # n and the length of its view's history.
        launcher = """<!doctype html><meta charset="utf-8"><script>
onload = function () {
  var n = (+localStorage.n || 0) + 1;
  localStorage.n = n;
  if (n <= 2) setTimeout(function () {
    window.external.outLink('t', location.origin + '/game.html?n=' + n);
  }, 300);
};
</script>"""
        game = """<!doctype html><meta charset="utf-8"><script>
onload = function () {
  new Image().src = '/game?' + location.search.slice(1) + '&len=' + history.length;
};
</script>"""
        site = SiteClient(launcher, {"/game.html": game})
        self.addCleanup(site.close)
        site.beacon.wait_for("/game", timeout=30)
        answer_yes(site, site.game_window())
        desktop.wait_until(lambda: any(r.query.get("n") == "2" for r in site.reports("/game")),
                           30, message="the second game")
        second = [r for r in site.reports("/game") if r.query.get("n") == "2"][0]
        # A new view has the game alone in its history; a kept one a blank page before it, and
        # not the last game (Back would show it again).
        self.assertLessEqual(int(second.query["len"]), 2)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
