"""Hostile pages in both views: frames of other origins that try to send the top page elsewhere,
login boxes a page asks for, downloads a page starts of an address the player clicked long
before, and where the player's clicks on links of every kind go."""

import os
import time
import unittest
import urllib.parse

import desktop
from client_flow import HINT, SiteClient

PAGE = (602, 261, 712, 400)  # the launcher's page, in frame coordinates
VIEWS = ("launcher", "game")


def view_origin(site, view):
    """Screen position of the page's top-left corner in `view`."""
    if view == "launcher":
        g = desktop.window_geometry(site.launcher_window())
        return g.x + PAGE[0], g.y + PAGE[1]
    g = desktop.window_geometry(site.game_window())
    return g.x, g.y


def other_origin(test):
    server = desktop.BeaconServer()
    test.addCleanup(server.close)
    return server


def has_report(site, path, view):
    return any(r.query.get("view") == view for r in site.reports(path))


VIEW_JS = "var view = new URLSearchParams(location.search).get('view') || 'launcher';"

# --- Frames that send the top page elsewhere ---------------------------------------------------

# The top page; another origin's frame sits inside it, with a third origin's frame inside that.
# Later a frame of the top page's own origin sends it on, without a click.
FRAMES_TOP = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<iframe src="%(b)s/outer.html?view=%(view)s&c=%(c_enc)s"></iframe>
<script>
new Image().src = '%(a)s/top?view=%(view)s';
setTimeout(function () {
  var f = document.createElement('iframe');
  f.src = '/same.html?view=%(view)s';
  document.body.appendChild(f);
}, 4000);
</script>"""
OUTER = """<!doctype html><meta charset="utf-8"><script>
var q = new URLSearchParams(location.search);
document.write('<iframe src="' + q.get('c') + '/inner.html?view=' + q.get('view') + '"></iframe>');
</script>"""
# Two levels deep, no click: sends the top page to its own site.
INNER = """<!doctype html><meta charset="utf-8"><script>
%(view_js)s
new Image().src = '%(a)s/attack?view=' + view;
setTimeout(function () { top.location = location.origin + '/evil.html?view=' + view; }, 300);
</script>"""
# What the attacker wants: a page in the top frame that gets the host object.
EVIL = """<!doctype html><meta charset="utf-8"><script>
%(view_js)s
new Image().src = '%(a)s/evil_ran?view=' + view;
try { window.external.outLink('evil', location.origin + '/game.html?who=evil'); } catch (e) {}
</script>"""
SAME = """<!doctype html><meta charset="utf-8"><script>
%(view_js)s
top.location = '/top2.html?view=' + view;
</script>"""
# A frame of another origin over the whole page: its link, clicked, sends the top page on.
TOP2 = """<!doctype html><meta charset="utf-8"><body style="margin: 0"><script>
%(view_js)s
document.write('<iframe src="%(b)s/link.html?view=' + view + '&a=%(a_enc)s" ' +
  'style="position: fixed; left: 0; top: 0; width: 100%%; height: 100%%; border: 0"></iframe>');
new Image().src = '%(a)s/top2?view=' + view;
</script>"""
LINK = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<script>
var q = new URLSearchParams(location.search);
document.write('<a target="_top" href="' + q.get('a') + '/top3.html?view=' + q.get('view') +
               '" style="position: fixed; left: 0; top: 0; right: 0; bottom: 0">next</a>');
</script>"""
TOP3 = """<!doctype html><meta charset="utf-8"><script>
%(view_js)s
new Image().src = '/top3?view=' + view;
if (view === 'launcher')
  window.external.outLink('t', location.origin + '/top.html?view=game');
</script>"""


class FrameTakeoverTest(unittest.TestCase):
    def test_only_the_top_origin_or_a_click_in_the_frame_sends_the_top_page_on(self):
        site = SiteClient(start=False)
        self.addCleanup(site.close)
        b, c = other_origin(self), other_origin(self)
        a = site.beacon.url
        for view in VIEWS:
            path = "/launcher.html" if view == "launcher" else "/top.html"
            site.beacon.serve(path, FRAMES_TOP % {
                "a": a, "b": b.url, "c_enc": urllib.parse.quote(c.url, safe=""), "view": view})
        pages = {"/same.html": SAME, "/top3.html": TOP3}
        for path, html in pages.items():
            site.beacon.serve(path, html % {"view_js": VIEW_JS, "a": a})
        site.beacon.serve("/top2.html", TOP2 % {"view_js": VIEW_JS, "a": a, "b": b.url,
                                                "a_enc": urllib.parse.quote(a, safe="")})
        b.serve("/outer.html", OUTER)
        b.serve("/link.html", LINK)
        c.serve("/inner.html", INNER % {"view_js": VIEW_JS, "a": a})
        c.serve("/evil.html", EVIL % {"view_js": VIEW_JS, "a": a})
        site.start()

        for view in VIEWS:
            with self.subTest(view):
                site.beacon.wait_for("/attack", lambda r: r.query["view"] == view, timeout=30)
                # The frame's attempt had its time; the same-origin frame's navigation follows.
                desktop.wait_until(lambda: has_report(site, "/evil_ran", view) or
                                   has_report(site, "/top2", view), 20,
                                   message="the top page to move on")
                self.assertFalse(has_report(site, "/evil_ran", view),
                                 "a frame of another origin replaced the top page")
                time.sleep(1.0)
                x, y = view_origin(site, view)
                desktop.click(x + 300, y + 200)
                site.beacon.wait_for("/top3", lambda r: r.query["view"] == view, timeout=15)
        game = site.game_window()
        self.assertEqual(desktop.window_name(game), "t" + HINT)
        self.assertEqual([r for r in b.requests + c.requests if r.path == "/game.html"], [])


# A frame that asks for the top page to be its own address and reloads itself at once: the top
# page's request and the frame's reload are for the same address. In the launcher the frame's
# server answers at once, in the game page late.
RELOAD_TOP = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<iframe src="%(frame)s/reloader.html?view=%(view)s&a=%(a_enc)s"></iframe>
<script>
%(view_js)s
setInterval(function () {
  fetch('/next-' + view).then(function (r) {
    if (r.status !== 200) return;
    new Image().src = '/still?view=' + view;
    if (view === 'launcher')
      window.external.outLink('t', location.origin + '/reload-top.html?view=game');
  });
}, 300);
</script>"""
RELOADER = """<!doctype html><meta charset="utf-8"><script>
var q = new URLSearchParams(location.search);
if (window === top) {
  new Image().src = q.get('a') + '/took_top?view=' + q.get('view') +
      '&external=' + typeof window.external.outLink;
  try { window.external.outLink('Server 1', location.href); } catch (e) {}
} else {
  top.location = location.href;
  location.reload();
}
</script>"""


class FrameReloadTakeoverTest(unittest.TestCase):
    def test_a_frames_reload_of_its_own_address_does_not_carry_the_top_page_there(self):
        site = SiteClient(start=False)
        self.addCleanup(site.close)
        servers = {"launcher": other_origin(self), "game": other_origin(self)}
        a = site.beacon.url
        for view, path in (("launcher", "/launcher.html"), ("game", "/reload-top.html")):
            site.beacon.serve(path, RELOAD_TOP % {
                "a_enc": urllib.parse.quote(a, safe=""), "frame": servers[view].url,
                "view": view, "view_js": VIEW_JS})
        servers["launcher"].serve("/reloader.html", RELOADER)
        servers["game"].serve("/reloader.html", RELOADER, delay=0.8)
        site.start()

        for view in VIEWS:
            with self.subTest(view):
                frame = servers[view]
                # The frame's first load, then the top page's request for the same address.
                desktop.wait_until(lambda: len(frame.requests) >= 2, 30,
                                   message=f"{view}: the frame's attempt")
                desktop.wait_until(lambda: site.reports("/took_top") or
                                   frame.url in site.client.log(), 15,
                                   message=f"{view}: the attempt to be decided")
                self.assertEqual(site.reports("/took_top"), [],
                                 "a frame of another origin became the top page")
                site.beacon.serve(f"/next-{view}", "go")
                site.beacon.wait_for("/still", lambda r: r.query["view"] == view, timeout=15)
        self.assertEqual(desktop.window_name(site.game_window()), "t" + HINT)
        self.assertEqual(site.reports("/took_top"), [])


# --- A game page that never yields --------------------------------------------------------------

STUCK_LAUNCHER = """<!doctype html><meta charset="utf-8"><script>
new Image().src = '/launcher_loaded?n=' + Date.now();
fetch('/start').then(function (r) {
  if (r.status === 200) window.external.outLink('t', location.origin + '/stuck.html');
});
</script>"""
STUCK_GAME = """<!doctype html><meta charset="utf-8"><script>
new Image().src = '/stuck_ran';
setTimeout(function () { for (;;) {} }, 300);
</script>"""


def web_processes(client):
    out = []
    for pid in client.helpers():
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    out.append(pid)
        except OSError:
            pass
    return out


def busy(pid, seconds=1.0):
    """True when `pid` used most of a core over `seconds`."""
    def ticks():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    try:
        before = ticks()
        time.sleep(seconds)
        return (ticks() - before) / os.sysconf("SC_CLK_TCK") > 0.5 * seconds
    except OSError:
        return False


class StuckGamePageTest(unittest.TestCase):
    def test_a_game_page_that_never_yields_does_not_take_the_next_launcher_with_it(self):
        site = SiteClient(STUCK_LAUNCHER, {"/stuck.html": STUCK_GAME, "/start": "go"})
        self.addCleanup(site.close)
        game = site.game_window()
        site.beacon.wait_for("/stuck_ran", timeout=15)
        time.sleep(1.0)  # the page's loop is running
        site.beacon.serve("/start", "", status=204)  # the next launcher stays
        for _ in range(3):
            desktop.key("alt+F4", window=game)
            try:
                box = desktop.find_window(name="退出游戏", pid=site.client.pid, timeout=5)
                break
            except desktop.WaitTimeout:
                pass
        else:
            self.fail("no close question")
        desktop.key("alt+y", window=box)
        # The next launcher's page loads, and the process the game page holds is ended.
        desktop.wait_until(lambda: len(site.reports("/launcher_loaded")) >= 2, 30,
                           message="the next launcher's page")
        desktop.wait_until(lambda: not any(busy(p) for p in web_processes(site.client)), 30,
                           message="the stuck web process to end")
        self.assertTrue(site.client.running())


# --- Login boxes -------------------------------------------------------------------------------

ASK = {"WWW-Authenticate": 'Basic realm="Enter your game password"'}
# Each 401 answer's body reports itself: it is shown only when no login box was put up.
BODY = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<script>new Image().src = '%(a)s/body?who=%(who)s';</script>%(more)s"""


class LoginBoxTest(unittest.TestCase):
    def test_login_boxes_only_for_the_game_pages_own_origin(self):
        site = SiteClient(start=False)
        self.addCleanup(site.close)
        b = other_origin(self)
        a = site.beacon.url

        def frame(who):
            return f'<iframe src="{b.url}/protected-{who}"></iframe>'

        for who in ("launcher-frame", "game-frame"):
            b.serve(f"/protected-{who}", BODY % {"a": a, "who": who, "more": ""}, status=401,
                    headers=ASK)
        # The launcher page itself asks, then a frame of another origin; then the game starts.
        site.beacon.serve("/launcher.html", BODY % {
            "a": a, "who": "launcher-top", "more": frame("launcher-frame") +
            "<script>setTimeout(function () { window.external.outLink('t', location.origin + "
            "'/game.html'); }, 1500);</script>"}, status=401, headers=ASK)
        # The game page's frame of another origin asks; later the game page's own origin.
        site.beacon.serve("/game.html", BODY % {
            "a": a, "who": "game", "more": frame("game-frame") +
            "<script>setTimeout(function () { location.href = '/game-login'; }, 2500);</script>"})
        site.beacon.serve("/game-login", BODY % {"a": a, "who": "game-top", "more": ""},
                          status=401, headers=ASK)
        site.start()

        shown = lambda who: any(r.query["who"] == who for r in site.reports("/body"))
        for who in ("launcher-top", "launcher-frame", "game", "game-frame"):
            desktop.wait_until(lambda: shown(who), 30, message=f"{who}: no login box, the answer shown")
        site.beacon.wait_for("/game-login", timeout=15)
        # The game page's own origin gets the engine's box: the answer waits for the player.
        time.sleep(3.0)
        self.assertFalse(shown("game-top"))
        self.assertTrue(desktop.is_mapped(site.game_window()))


# --- Downloads of addresses clicked long before ------------------------------------------------

DOWNLOADS = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<a id="primed" href="/files/primed"
   style="position: fixed; left: 0; top: 0; width: 230px; height: 400px">204</a>
<a id="framed" href="/files/framed" target="f"
   style="position: fixed; left: 240px; top: 0; width: 230px; height: 400px">in a frame</a>
<a href="/files/clicked"
   style="position: fixed; left: 480px; top: 0; width: 230px; height: 400px">attachment</a>
<iframe name="f" style="position: fixed; left: 0; top: 0; width: 1px; height: 1px; border: 0">
</iframe>
<script>
// Long after the player's click, the page asks for the same address by itself.
function later(path) { setTimeout(function () { location.href = path; }, 3000); }
document.getElementById('primed').onclick = function () { later('/files/primed'); };
document.getElementById('framed').onclick = function () { later('/files/framed'); };
</script>"""
ATTACHMENT = {"Content-Disposition": 'attachment; filename="notes.txt"'}


class PrimedClickTest(unittest.TestCase):
    def test_a_page_cannot_reuse_an_old_click_for_its_own_download(self):
        site = SiteClient(DOWNLOADS, {"/files/framed": "<p>a page in the frame</p>"}, start=False)
        self.addCleanup(site.close)
        site.beacon.serve("/files/clicked", b"x" * 1000, "application/octet-stream",
                          headers=ATTACHMENT)
        site.start()
        x, y = view_origin(site, "launcher")
        time.sleep(1.0)
        # A click that loads nothing (204), then one that loads a page in a frame; by the time
        # the page asks again, both addresses are attachments.
        for name, cx in (("primed", 115), ("framed", 355)):
            desktop.click(x + cx, y + 200)
            site.beacon.wait_for(f"/files/{name}", timeout=15)
            site.beacon.serve(f"/files/{name}", b"x" * 1000, "application/octet-stream",
                              headers=ATTACHMENT)
        for name in ("primed", "framed"):
            desktop.wait_until(lambda: len(site.reports(f"/files/{name}")) >= 2, 15,
                               message=f"the page's own request of {name}")
        time.sleep(1.5)
        self.assertEqual(site.client.opened_urls(), [])
        # A clicked attachment still goes to the browser.
        desktop.click(x + 595, y + 200)
        clicked = site.beacon.url + "/files/clicked"
        desktop.wait_until(lambda: site.client.opened_urls() == [clicked], 15,
                           message="the clicked download to go to the browser")


# --- Links of every kind -----------------------------------------------------------------------

# Eight cells of 178 x 200 pixels; each is one kind of link. Without any click, the page tries a
# popup and an address of a scheme the view does not show.
LINKS = """<!doctype html><meta charset="utf-8">
<style>body { margin: 0 } .c { position: fixed; width: 170px; height: 190px; display: block;
background: #cde }</style>
<a class="c" style="left: 0; top: 0" target="_blank" href="/new/blank">_blank</a>
<div class="c" style="left: 178px; top: 0" onclick="window.open('/new/open')">open</div>
<form id="f" target="_blank" action="/new/form"><input type="hidden" name="x" value="1"></form>
<div class="c" style="left: 356px; top: 0" onclick="document.getElementById('f').submit()">form</div>
<a class="c" style="left: 534px; top: 0" href="/new/middle">middle</a>
<a class="c" style="left: 0; top: 200px" href="mailto:help@example.com">mail</a>
<a class="c" style="left: 178px; top: 200px" href="tel:+8612345">tel</a>
<a class="c" style="left: 356px; top: 200px" href="steam://run/1">steam</a>
<a class="c" style="left: 534px; top: 200px" href="ftp://files.example/">ftp</a>
<script>
%(view_js)s
window.open('/new/noclick');
location.href = 'x-custom:noclick-' + view;
// The page is still this page when the test asks: it reports and (launcher) starts the game.
setInterval(function () {
  fetch('/next-' + view).then(function (r) {
    if (r.status !== 200) return;
    new Image().src = '/still?view=' + view;
    if (view === 'launcher') window.external.outLink('t', location.origin + '/links.html?view=game');
  });
}, 300);
</script>"""


class LinkClickTest(unittest.TestCase):
    def test_where_the_players_clicks_on_links_go(self):
        site = SiteClient(start=False)
        self.addCleanup(site.close)
        a = site.beacon.url
        for path in ("/launcher.html", "/links.html"):
            site.beacon.serve(path, LINKS % {"view_js": VIEW_JS})
        site.start()
        # (what, cell column and row, mouse button, what the default handler gets)
        cases = [
            ("target=_blank", 0, 0, 1, f"{a}/new/blank"),
            ("window.open in a click", 1, 0, 1, f"{a}/new/open"),
            ("form with target=_blank", 2, 0, 1, f"{a}/new/form?x=1"),
            ("middle click", 3, 0, 2, f"{a}/new/middle"),
            ("open link in new window", 3, 0, 3, f"{a}/new/middle"),
            ("mailto", 0, 1, 1, "mailto:help@example.com"),
            ("tel", 1, 1, 1, None),
            ("custom scheme", 2, 1, 1, None),
            ("ftp", 3, 1, 1, None),
        ]
        opened = []
        for view in VIEWS:
            with self.subTest(view):
                if view == "launcher":
                    site.launcher_window()
                else:
                    site.game_window()
                time.sleep(1.5)
                x, y = view_origin(site, view)
                for what, col, row, button, expected in cases:
                    desktop.click(x + col * 178 + 85, y + row * 200 + 95, button=button)
                    if button == 3:  # the link's context menu: its second item
                        time.sleep(1.0)
                        desktop.key("Down", "Down", "Return")
                    if expected:
                        opened.append(expected)
                        desktop.wait_until(lambda: len(site.client.opened_urls()) >= len(opened),
                                           15, message=f"{view}: {what} to open")
                    else:
                        time.sleep(1.0)
                    self.assertEqual(site.client.opened_urls(), opened, f"{view}: {what}")
                # Still the same page: nothing replaced it with an error page.
                site.beacon.serve(f"/next-{view}", "go")
                site.beacon.wait_for("/still", lambda r: r.query["view"] == view, timeout=15)
        refused = [l for l in site.client.log().splitlines() if "not opened" in l]
        for address in ("tel:+8612345", "steam://run/1", "ftp://files.example/",
                        "x-custom:noclick-launcher", "x-custom:noclick-game"):
            self.assertEqual(sum(address in l for l in refused), 2 if address.startswith(
                ("tel", "steam", "ftp")) else 1, (address, refused))
        self.assertNotIn(f"{a}/new/noclick", site.client.opened_urls())


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
