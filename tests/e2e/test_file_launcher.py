"""An operator's launcher page shipped beside the client: `client_web` names a local file, as a
file: address or as a plain path. The client's own loads are never refused by the rules for
pages; the page's own scripted navigations within its folder work, outside it they do not."""

import os
import shutil
import tempfile
import unittest
import urllib.parse

import desktop

# Reports each load; the first page goes on to its neighbour by script (no click), the
# neighbour tries to leave its folder and then starts the game.
PAGE = """<!doctype html><meta charset="utf-8"><body><script>
var beacon = '%(beacon)s';
var report = new Image();
report.onload = report.onerror = function () { %(next)s };  // once the report is out
report.src = beacon + '/loaded?page=%(name)s';
</script>"""
LAUNCHER = "location.href = 'next.html';"
NEXT = """location.href = '../outside.html';
  setTimeout(function () { window.external.outLink('t', beacon + '/game.html'); }, 300);"""
GAME = "<!doctype html><script>new Image().src = '/loaded?page=game';</script>"


class FileLauncherTest(unittest.TestCase):
    def test_a_local_launcher_page_and_its_own_navigations(self):
        beacon = desktop.BeaconServer()
        self.addCleanup(beacon.close)
        beacon.serve("/game.html", GAME)
        root = tempfile.mkdtemp(prefix="nebrisk-e2e-web-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        folder = os.path.join(root, "启动 page")  # as an operator may name it
        os.mkdir(folder)
        pages = {os.path.join(folder, "launcher.html"): ("launcher", LAUNCHER),
                 os.path.join(folder, "next.html"): ("next", NEXT),
                 os.path.join(root, "outside.html"): ("outside", "")}
        for path, (name, script) in pages.items():
            with open(path, "w", encoding="utf-8") as f:
                f.write(PAGE % {"beacon": beacon.url, "name": name, "next": script})
        launcher = os.path.join(folder, "launcher.html")
        addresses = {"file address": "file://" + urllib.parse.quote(launcher),
                     "plain path": launcher}
        for label, address in addresses.items():
            with self.subTest(label):
                beacon.clear()
                client = desktop.Client()
                self.addCleanup(client.close)
                client.write_config({"client_web": address})
                client.start()

                def loads(page):
                    return [r for r in beacon.requests
                            if r.path == "/loaded" and r.query.get("page") == page]

                desktop.wait_until(lambda: loads("game"), 30,
                                   message="the game started from the local launcher's neighbour")
                self.assertEqual(len(loads("launcher")), 1)
                self.assertEqual(len(loads("next")), 1)
                # Outside its folder the page's own navigation is refused, with one log line.
                self.assertEqual(loads("outside"), [])
                self.assertIn("outside.html", client.log())
                client.close()


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
