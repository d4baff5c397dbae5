"""Website data: a login cookie the launcher page sets survives a restart and the game page sees
it too; a store the client cannot use leaves it working in memory, with one line in its log."""

import os
import stat
import unittest

import desktop
from client_flow import SiteClient

# Reports the cookies it finds, sets a lasting login cookie and a session one, reports again
# and starts the game page of the same site.
LAUNCHER = """<!doctype html><meta charset="utf-8"><script>
var found = document.cookie;
document.cookie = 'login=player1; max-age=86400; path=/';
document.cookie = 'visit=1; path=/';
localStorage.setItem('seen', '1');
indexedDB.open('saves', 1).onupgradeneeded = function (e) { e.target.result.createObjectStore('s'); };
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

    def test_website_data_is_the_players_alone(self):
        site = self.start()
        env = site.client.env
        data = os.path.join(env["XDG_DATA_HOME"], "nebrisk")
        # Left open by someone or something else; the cache folder is a link to an open folder.
        os.makedirs(data, mode=0o755)
        os.chmod(data, 0o755)
        cache_target = os.path.join(site.client.home, "elsewhere")
        os.makedirs(cache_target, mode=0o755)
        os.chmod(cache_target, 0o755)
        os.symlink(cache_target, os.path.join(env["XDG_CACHE_HOME"], "nebrisk"))
        # Files and folders an earlier client left open to others, in both folders.
        for folder in (os.path.join(data, "old"), os.path.join(cache_target, "old")):
            os.makedirs(folder, mode=0o755)
            os.chmod(folder, 0o755)
            path = os.path.join(folder, "entry")
            with open(path, "w") as f:
                f.write("x")
            os.chmod(path, 0o644)
        open(os.path.join(data, "cookies.sqlite"), "w").close()
        os.chmod(os.path.join(data, "cookies.sqlite"), 0o644)
        site.start()
        site.beacon.wait_for("/game_cookies", timeout=30)
        self.finish_game(site)
        for folder in (data, cache_target):
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700, folder)
        files = [os.path.join(root, name) for root, _, names in os.walk(data) for name in names]
        self.assertIn(os.path.join(data, "cookies.sqlite"), files)
        self.assertTrue(any("localstorage" in f.lower() for f in files), files)
        self.assertTrue(any("indexeddb" in f.lower() for f in files), files)
        for folder in (data, cache_target):
            for root, dirs, names in os.walk(folder):
                for path in [os.path.join(root, n) for n in dirs + names]:
                    self.assertEqual(stat.S_IMODE(os.lstat(path).st_mode) & 0o077, 0, path)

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

        def cookie_store_is(kind):
            def spoil(env):
                folder = os.path.join(env["XDG_DATA_HOME"], "nebrisk")
                os.makedirs(folder)
                store = os.path.join(folder, "cookies.sqlite")
                if kind == "fifo":
                    os.mkfifo(store)
                elif kind == "directory":
                    os.mkdir(store)
                else:
                    os.symlink(os.path.join(folder, "gone.sqlite"), store)
                return store, None
            return spoil

        def data_folder_of_another_user(env):
            folder = os.path.join(env["XDG_DATA_HOME"], "nebrisk")
            os.makedirs(folder, mode=0o700)
            os.chown(folder, 65534, 65534)
            return folder, None

        for name, spoil in (("unwritable", data_home_is_a_file),
                            ("corrupt", corrupt_cookie_store),
                            ("fifo", cookie_store_is("fifo")),
                            ("directory", cookie_store_is("directory")),
                            ("dangling link", cookie_store_is("dangling link")),
                            ("another user's folder", data_folder_of_another_user)):
            with self.subTest(name):
                site = self.start()
                path, content = spoil(site.client.env)
                kind = stat.S_IFMT(os.lstat(path).st_mode)
                site.start()
                first = site.beacon.wait_for("/launcher_cookies", timeout=30)
                self.assertEqual(cookies(first.query["now"]), ["login=player1", "visit=1"])
                game = site.beacon.wait_for("/game_cookies", timeout=30)
                self.assertIn("login=player1", cookies(game.query["found"]))
                lines = [l for l in site.client.log().splitlines() if l.startswith("nebrisk:")]
                self.assertEqual(len(lines), 1, site.client.log())
                # The player's file is left alone.
                self.assertEqual(stat.S_IFMT(os.lstat(path).st_mode), kind)
                if content is not None:
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), content)
                self.finish_game(site)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
