"""Who reaches the host object: the launcher's page and the frames of its own origin, not a
frame of another origin (nor anything inside one), not a sandboxed frame, not a raw message to
the engine's handler, and not the game page; and what game addresses it takes."""

import time
import unittest

import desktop
from client_flow import SiteClient

# Every attempt asks for the game page with its own `who`, so a game started by the wrong caller
# shows up as a load of /game.html with that name.
FRAME = """<!doctype html><meta charset="utf-8"><script>
var who = location.search.slice(1) || 'srcdoc';
var game = '%(base)s/game.html?who=' + who;
var seen = 'external=' + (typeof window.external) + '&handler=' +
    (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nebriskExternal ? 1 : 0);
var called = 'no';
try { window.external.outLink(who, game); called = 'yes'; } catch (e) { called = 'threw'; }
if (called !== 'yes')
  try { parent.external.outLink(who + '-parent', game + '-parent'); } catch (e) {}
try {
  window.webkit.messageHandlers.nebriskExternal.postMessage(
      {name: 'outLink', args: [{t: 's', v: who + '-raw'}, {t: 's', v: game + '-raw'}]});
} catch (e) {}
new Image().src = '%(base)s/attempt?who=' + who + '&' + seen + '&called=' + called;
</script>"""

# A frame that only holds another frame.
OUTER = """<!doctype html><meta charset="utf-8"><iframe src="%(inner)s"></iframe>"""

LAUNCHER = """<!doctype html><meta charset="utf-8"><body>
<iframe src="%(other)s/frame.html?cross-origin"></iframe>
<iframe src="%(other)s/outer.html"></iframe>
<iframe sandbox="allow-scripts" srcdoc="%(srcdoc)s"></iframe>
<script>
var base = '%(base)s';
// The page's own raw messages, if it could reach the engine's handler: without the host
// script's secret, with a made-up one, and one far too big to read.
var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nebriskExternal;
try {
  h.postMessage({name: 'outLink', args: [{t: 's', v: 'raw'}, {t: 's', v: base + '/game.html?who=top-raw'}]});
  h.postMessage({k: '0123456789abcdef0123456789abcdef', name: 'outLink',
                 args: [{t: 's', v: 'guess'}, {t: 's', v: base + '/game.html?who=top-guess'}]});
  h.postMessage(new Array(1 << 20).fill(0));
} catch (e) {}
new Image().src = base + '/attempt?who=top&external=' + (typeof window.external) + '&handler=' + (h ? 1 : 0);
setTimeout(function () {
  if (location.search !== '?stay') window.external.outLink('top', base + '/game.html?who=top');
}, 3000);
</script>"""

GAME = """<!doctype html><meta charset="utf-8"><script>
new Image().src = '/game_loaded' + location.search + '&external=' + (typeof window.external) +
    '&handler=' + (window.webkit && window.webkit.messageHandlers &&
                   window.webkit.messageHandlers.nebriskExternal ? 1 : 0);
</script>"""

ADDRESSES = """<!doctype html><meta charset="utf-8"><script>
var cases = [['file', 'file:///etc/passwd'], ['javascript', 'javascript:alert(1)'],
             ['data', 'data:text/html,<b>x</b>'], ['number', 42], ['blank', ' http://a.example/'],
             ['about', 'about:blank'], ['relative', 'game.html'], ['null', null],
             ['cut-at-nul', 'file:///etc/passwd\\u0000http://a.example/']];
cases.forEach(function (c) {
  var outcome;
  try { window.external.outLink('t', c[1]); outcome = 'accepted'; }
  catch (e) { outcome = 'threw:' + e.message; }
  new Image().src = '/address?case=' + c[0] + '&outcome=' + encodeURIComponent(outcome);
});
</script>"""


# The launcher page holds just the frame that is to start the game.
FRAMED_LAUNCHER = """<!doctype html><meta charset="utf-8"><body><iframe src="%(frame)s"></iframe>"""


class HostObjectReachTest(unittest.TestCase):
    def test_frames_of_the_launchers_own_origin_start_the_game(self):
        for who, nested in (("same-origin", False), ("same-origin-nested", True)):
            with self.subTest(who):
                site = SiteClient(start=False)
                base = site.beacon.url
                site.beacon.serve("/frame.html", FRAME % {"base": base})
                site.beacon.serve("/outer.html", OUTER % {"inner": f"{base}/frame.html?{who}"})
                site.beacon.serve("/game.html", GAME)
                frame = f"{base}/outer.html" if nested else f"{base}/frame.html?{who}"
                site.beacon.serve("/launcher.html", FRAMED_LAUNCHER % {"frame": frame})
                try:
                    site.start()
                    site.game_window(timeout=20)
                    loads = desktop.wait_until(lambda: site.reports("/game_loaded"), 20)
                    self.assertEqual([r.query["who"] for r in loads], [who])
                    attempt = site.reports("/attempt")[0].query
                    self.assertEqual((attempt["external"], attempt["called"]), ("object", "yes"))
                finally:
                    site.close()

    def test_frames_of_other_origins_and_sandboxed_frames_cannot(self):
        other = desktop.BeaconServer()  # another origin for the cross-origin frame
        self.addCleanup(other.close)
        site = SiteClient(start=False)
        self.addCleanup(site.close)
        base = site.beacon.url
        frame = FRAME % {"base": base}
        other.serve("/frame.html", frame)
        other.serve("/outer.html", OUTER % {"inner": f"{base}/frame.html?in-cross-origin"})
        site.beacon.serve("/frame.html", frame)
        srcdoc = frame.replace("&", "&amp;").replace('"', "&quot;")
        site.beacon.serve("/game.html", GAME)
        site.beacon.serve("/launcher.html", LAUNCHER % {"base": base, "other": other.url,
                                                         "srcdoc": srcdoc})
        site.start()

        attempts = desktop.wait_until(
            lambda: (lambda a: a if len(a) >= 4 else None)(
                {r.query["who"]: r.query for r in site.reports("/attempt")}), 20,
            message="the top page and the three frames to report")
        # The page itself has the object; none of the frames does, nor can they post to the
        # handler in a way the host accepts.
        self.assertEqual(attempts["top"]["external"], "object")
        for who in ("cross-origin", "in-cross-origin", "srcdoc"):
            self.assertEqual(attempts[who]["called"], "threw", who)
            self.assertNotEqual(attempts[who]["external"], "object", who)
        # No page script, of any frame, reaches the host's message channel itself.
        for who in ("top", "cross-origin", "in-cross-origin", "srcdoc"):
            self.assertEqual(attempts[who]["handler"], "0", who)

        game = site.game_window(timeout=20)
        loads = desktop.wait_until(lambda: site.reports("/game_loaded"), 20)
        self.assertEqual([r.query["who"] for r in loads], ["top"])
        # The game page gets neither the host object nor the message handler.
        self.assertNotEqual(loads[0].query["external"], "object")
        self.assertEqual(loads[0].query["handler"], "0")
        time.sleep(1.0)
        self.assertEqual(len(site.reports("/game_loaded")), 1)
        self.assertTrue(desktop.is_mapped(game))

    def test_game_addresses_other_than_web_ones_are_refused_at_once(self):
        site = SiteClient(ADDRESSES, {"/game.html": GAME})
        self.addCleanup(site.close)
        outcomes = desktop.wait_until(
            lambda: (lambda o: o if len(o) >= 9 else None)(
                {r.query["case"]: r.query["outcome"] for r in site.reports("/address")}), 20,
            message="every address case to report")
        for case, outcome in sorted(outcomes.items()):
            self.assertEqual(outcome, "threw:Type mismatch", case)
        time.sleep(1.5)
        self.assertEqual(desktop.find_windows(name="F11", pid=site.client.pid, timeout=0), [])
        self.assertTrue(desktop.is_mapped(site.launcher_window()))


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
