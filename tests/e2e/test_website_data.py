"""Website data: a login cookie the launcher page sets survives a restart and the game page sees
it too; a store the client cannot use leaves it working in memory, with one line in its log."""

import os
import unittest

import desktop
from client_flow import SiteClient

# Reports the cookies it finds, sets a lasting login cookie and a session one, reports again
# and starts the game page of the same site.
LAUNCHER = """<!doctype html><meta charset="utf-8"><script>
var found = document.cookie;
document.cookie = 'login=player1; max-age=86400; path=/';
document.cookie = 'visit=1; path=/';
new Image().src = '/launcher_cookies?found=' + encodeURIComponent(found) +
    '&now=' + encodeURIComponent(document.cookie);
if (location.search !== '?stay')
  setTimeout(function () { window.external.outLink('t', location.origin + '/game.html'); }, 300);
</script>"""
GAME = """<!doctype html><meta charset="utf-8"><script>
new Image().src = '/game_cookies?found=' + encodeURIComponent(document.cookie);
</script>"""


def cookies(text):
    return sorted(c.strip() for c in text.split(";") if c.strip())


class WebsiteDataTest(unittest.TestCase):
    def start(self):
        site = SiteClient(LAUNCHER, {"/game.html": GAME}, start=False)
        self.addCleanup(site.close)
        return site

    def finish_game(self, site):
        game = site.game_window()
        desktop.key("alt+F4", window=game)
        box = desktop.find_window(name="退出游戏", pid=site.client.pid, timeout=15)
        site.client.write_config({"client_web": site.beacon.url + "/launcher.html?stay"})
        desktop.key("alt+y", window=box)
        site.beacon.wait_for("/launcher_cookies", lambda r: r.query["found"], timeout=20)
        desktop.key("alt+F4", window=site.launcher_window())
        self.assertEqual(site.client.wait_exit(15), 0)

    def test_login_cookie_survives_a_restart_and_both_views_share_it(self):
        site = self.start()
        site.start()
        first = site.beacon.wait_for("/launcher_cookies", timeout=30)
        self.assertEqual(first.query["found"], "")
        game = site.beacon.wait_for("/game_cookies", timeout=30)
        self.assertEqual(cookies(game.query["found"]), ["login=player1", "visit=1"])
        self.finish_game(site)
        env = site.client.env
        self.assertTrue(os.path.isfile(os.path.join(env["XDG_DATA_HOME"], "nebrisk",
                                                    "cookies.sqlite")))
        self.assertTrue(os.path.isdir(os.path.join(env["XDG_CACHE_HOME"], "nebrisk")))

        site.beacon.clear()
        site.start()  # the same player, a new process
        again = site.beacon.wait_for("/launcher_cookies", timeout=30)
        # The lasting cookie is back; the session one ended with the process.
        self.assertEqual(cookies(again.query["found"]), ["login=player1"])
        self.assertEqual(site.client.log().count("nebrisk:"), 0, site.client.log())

    def test_an_unusable_store_leaves_the_client_working_in_memory(self):
        def data_home_is_a_file(env):
            with open(env["XDG_DATA_HOME"] + "-file", "w") as f:
                f.write("not a folder\n")
            env["XDG_DATA_HOME"] += "-file"
            return env["XDG_DATA_HOME"], b"not a folder\n"

        def corrupt_cookie_store(env):
            store = os.path.join(env["XDG_DATA_HOME"], "nebrisk", "cookies.sqlite")
            os.makedirs(os.path.dirname(store))
            with open(store, "wb") as f:
                f.write(b"\x00garbage that is no database\xff" * 100)
            return store, b"\x00garbage that is no database\xff" * 100

        for name, spoil in (("unwritable", data_home_is_a_file),
                            ("corrupt", corrupt_cookie_store)):
            with self.subTest(name):
                site = self.start()
                path, content = spoil(site.client.env)
                site.start()
                first = site.beacon.wait_for("/launcher_cookies", timeout=30)
                self.assertEqual(cookies(first.query["now"]), ["login=player1", "visit=1"])
                game = site.beacon.wait_for("/game_cookies", timeout=30)
                self.assertIn("login=player1", cookies(game.query["found"]))
                lines = [l for l in site.client.log().splitlines() if l.startswith("nebrisk:")]
                self.assertEqual(len(lines), 1, site.client.log())
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), content)  # the player's file is left alone
                self.finish_game(site)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
