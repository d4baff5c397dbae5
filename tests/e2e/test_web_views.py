"""What only the real engine shows in the two web views: no outer scroll bars whatever the page's
style sheet says, no download ever written, a silent launcher (no boxes, no print dialog, no full
screen) and a game window that shows the engine's own boxes."""

import os
import time
import unittest

import desktop
from client_flow import SiteClient

PAGE = (602, 261, 712, 400)  # the launcher's page, in frame coordinates


def report(path, fields):
    """JavaScript that sends `fields` (a JS expression giving a query string) to `path`."""
    return f"new Image().src = '{path}?' + {fields};"


SCROLL_PAGE = """<!doctype html><meta charset="utf-8">
<style>html { overflow: scroll } body { margin: 0; height: 5000px; width: 4000px }
#inner { width: 200px; height: 100px; overflow: auto }</style>
<div id="inner"><div style="width: 1000px; height: 1000px">inner</div></div>
<script>
onload = function () {
  var d = document.documentElement, i = document.getElementById('inner');
  %(report)s
  %(next)s
};
</script>"""
SCROLL_FIELDS = ("'page=%(page)s&outer_w=' + (innerWidth - d.clientWidth) + '&outer_h=' + "
                 "(innerHeight - d.clientHeight) + '&inner=' + (i.offsetWidth - i.clientWidth) + "
                 "'&overflow=' + getComputedStyle(d).overflowY")


def scroll_page(page, next_js=""):
    return SCROLL_PAGE % {"report": report("/scroll", SCROLL_FIELDS % {"page": page}),
                          "next": next_js}


DOWNLOADS = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<a href="/files/clicked" style="display: block; width: 712px; height: 400px">download</a>
<iframe src="/files/framed" style="display: none"></iframe>
<script>
// A download the page starts by itself, without any click.
setTimeout(function () { location.href = '/files/by-itself'; }, 300);
</script>"""

SILENT_LAUNCHER = """<!doctype html><meta charset="utf-8">
<body style="margin: 0; height: 400px; background: #345">
<script>
onload = function () {
  alert('launcher alert');
  var confirmed = confirm('launcher confirm');
  var prompted = prompt('launcher prompt', 'default');
  window.print();
  %(report)s
};
document.body.onclick = function () {
  var el = document.documentElement;
  var ask = el.requestFullscreen || el.webkitRequestFullscreen;
  if (!ask) { new Image().src = '/fullscreen?result=refused&how=missing'; return; }
  try {
    Promise.resolve(ask.call(el)).then(function () {
      new Image().src = '/fullscreen?result=' + (document.fullscreenElement ? 'entered' : 'refused');
    }, function (e) { new Image().src = '/fullscreen?result=refused&how=' + e.name; });
  } catch (e) { new Image().src = '/fullscreen?result=refused&how=' + e.name; }
};
</script>"""

ALERT_GAME = """<!doctype html><meta charset="utf-8"><script>
onload = function () {
  new Image().src = '/before_alert';
  setTimeout(function () { alert('game alert'); new Image().src = '/after_alert'; }, 200);
};
</script>"""


# Three boxes in a row; each answer is reported before the next box comes up.
BOXES_GAME = """<!doctype html><meta charset="utf-8"><script>
onload = function () {
  setTimeout(function () {
    new Image().src = '/box?n=0';
    alert('first');
    new Image().src = '/box?n=1';
    alert('second');
    new Image().src = '/box?n=2';
    var answer = confirm('third');
    new Image().src = '/box?n=3&confirm=' + answer;
  }, 300);
};
</script>"""


def start_game_js(path):
    return f"setTimeout(function () {{ window.external.outLink('t', location.origin + '{path}'); }}, 300);"


def tree(path):
    """{relative path: bytes} of every file under `path` ({} when it is missing)."""
    out = {}
    for root, _, files in os.walk(path):
        for name in files:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                out[os.path.relpath(full, path)] = f.read()
    return out


class ScrollBarTest(unittest.TestCase):
    def test_no_outer_scroll_bars_in_either_view_inner_ones_stay(self):
        # Classic scroll bars take room, so the page can measure them.
        site = SiteClient(scroll_page("launcher", start_game_js("/game.html")),
                          {"/game.html": scroll_page("game")},
                          env={"GTK_OVERLAY_SCROLLING": "0"})
        self.addCleanup(site.close)
        pages = desktop.wait_until(
            lambda: (lambda r: r if len(r) == 2 else None)(
                {q.query["page"]: q.query for q in site.reports("/scroll")}), 30,
            message="both pages to measure")
        for page, q in pages.items():
            self.assertEqual((q["outer_w"], q["outer_h"], q["overflow"]), ("0", "0", "hidden"),
                             page)
            self.assertGreater(int(q["inner"]), 0, f"{page}: the inner element's scroll bar")


class DownloadTest(unittest.TestCase):
    def test_downloads_are_never_written_a_clicked_one_goes_to_the_browser(self):
        site = SiteClient(DOWNLOADS, start=False)
        self.addCleanup(site.close)
        attachment = {"Content-Disposition": 'attachment; filename="notes.txt"'}
        for name in ("clicked", "framed", "by-itself"):
            site.beacon.serve(f"/files/{name}", b"from the page\n" * 1000,
                              "application/octet-stream", headers=attachment)
        home = site.client.home
        fetched = os.path.join(home, "Fetched")
        with open(os.path.join(site.client.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
        folders = [home, os.path.join(home, "Downloads"), fetched]
        for folder in folders:
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "notes.txt"), "w") as f:
                f.write("the player's own notes\n")
        watched = lambda: ({f: tree(f) for f in folders[1:]},
                           sorted(e for e in os.listdir(home) if not e.startswith(".")))
        before = watched()
        site.start()

        for name in ("framed", "by-itself"):
            site.beacon.wait_for(f"/files/{name}", timeout=30)
        launcher = site.launcher_window()
        time.sleep(0.5)
        g = desktop.window_geometry(launcher)
        desktop.click(g.x + PAGE[0] + 300, g.y + PAGE[1] + 200)
        site.beacon.wait_for("/files/clicked", timeout=15)
        clicked = site.beacon.url + "/files/clicked"
        desktop.wait_until(lambda: site.client.opened_urls() == [clicked], 15,
                           message="the clicked download to go to the browser")
        time.sleep(1.0)
        # Only the player's click went anywhere; nothing was written or replaced.
        self.assertEqual(site.client.opened_urls(), [clicked])
        self.assertEqual(watched(), before)
        self.assertTrue(site.client.running())


class SilenceTest(unittest.TestCase):
    def test_launcher_shows_no_box_no_print_dialog_and_keeps_its_place(self):
        site = SiteClient(SILENT_LAUNCHER % {"report": report(
            "/silent", "'confirm=' + confirmed + '&prompt=' + prompted")})
        self.addCleanup(site.close)
        # The boxes answered at once (no, null) and printing did not wait for anybody.
        silent = site.beacon.wait_for("/silent", timeout=30)
        self.assertEqual((silent.query["confirm"], silent.query["prompt"]), ("false", "null"))
        launcher = site.launcher_window()
        windows = desktop.wait_until(
            lambda: len(desktop.find_windows(pid=site.client.pid, timeout=0)) == 2 and
            desktop.find_windows(pid=site.client.pid, timeout=0), 15, message="frame and overlay")
        time.sleep(1.0)  # no box comes
        self.assertEqual(len(desktop.find_windows(pid=site.client.pid, timeout=0)), 2)
        overlay = next(w for w in windows if w != launcher)

        g = desktop.window_geometry(launcher)
        desktop.click(g.x + PAGE[0] + 300, g.y + PAGE[1] + 200)
        result = site.beacon.wait_for("/fullscreen", timeout=15)
        self.assertEqual(result.query["result"], "refused")
        time.sleep(0.5)
        for w in (launcher, overlay):
            self.assertNotIn("_NET_WM_STATE_FULLSCREEN", desktop.net_wm_state(w))
        o = desktop.window_geometry(overlay)
        self.assertEqual((o.x, o.y, o.width, o.height), (g.x, g.y, g.width, g.height))

    def test_game_window_shows_the_engines_box(self):
        site = SiteClient(f"<script>{start_game_js('/game.html')}</script>",
                          {"/game.html": ALERT_GAME})
        self.addCleanup(site.close)
        game = site.game_window()
        site.beacon.wait_for("/before_alert", timeout=30)
        # The box waits for the player: the page is held inside alert() until it is answered.
        time.sleep(2.0)
        self.assertEqual(site.reports("/after_alert"), [])
        # The box sits in the middle of the view, its one button at the bottom.
        g = desktop.window_geometry(game)
        desktop.click(g.x + g.width // 2, g.y + g.height // 2 + 58)
        site.beacon.wait_for("/after_alert", timeout=15)
        self.assertTrue(desktop.is_mapped(game))

    def test_keys_answer_the_engines_boxes_and_the_window_keys_work_after(self):
        site = SiteClient(f"<script>{start_game_js('/game.html')}</script>",
                          {"/game.html": BOXES_GAME})
        self.addCleanup(site.close)
        game = site.game_window()
        box = lambda n: site.beacon.wait_for("/box", lambda r: r.query["n"] == str(n), 15)
        box(0)
        # (key, box it answers): alert by Enter, alert by Esc, confirm by Esc (no)
        for n, key in enumerate(("Return", "Escape", "Escape"), start=1):
            time.sleep(1.0)
            desktop.key(key, window=game)
            answered = box(n)
        self.assertEqual(answered.query["confirm"], "false")
        desktop.key("F11", window=game)
        desktop.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in desktop.net_wm_state(game), 10,
                           message="F11 to work once the boxes are gone")


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
