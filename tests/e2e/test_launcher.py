"""The launcher on a real desktop: the page inside the translucent frame, link buttons, close
(button, Alt+F4, Esc)."""

import os
import tempfile
import unittest

import desktop
from client_flow import PortalClient, PORTAL, SiteClient

BACKGROUND = (1434, 804)


class OverlappingButtonsTest(unittest.TestCase):
    """The close (1004) and minimise (1012) buttons overlap in a strip. Controls stack in the order
    the dialog template makes them, the first on top: close comes first, so a click where both
    faces are drawn closes the launcher, on every start."""

    STRIP = (1300, 167)  # in frame pixels: inside both buttons and opaque in both faces

    def test_close_takes_the_click_in_the_shared_strip_on_every_start(self):
        for start in range(3):
            with self.subTest(start=start):
                portal = PortalClient()
                self.addCleanup(portal.close)
                portal.wait_page("launcher")
                g = desktop.window_geometry(portal.launcher_window())
                desktop.click(g.x + self.STRIP[0], g.y + self.STRIP[1])
                # Had minimise taken it, the launcher would only go to the taskbar.
                self.assertEqual(portal.client.wait_exit(15), 0)


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.shots = tempfile.mkdtemp(prefix="nebrisk-shots-")

    def start(self, query="", links=None):
        self.portal = PortalClient(query, links)
        self.addCleanup(self.portal.close)
        self.portal.wait_page("launcher")
        return self.portal.launcher_window()

    def test_frame_is_centred_translucent_and_closes_with_the_process(self):
        before = desktop.load_png(desktop.screenshot(os.path.join(self.shots, "before.png")))
        wid = self.start()
        g = desktop.window_geometry(wid)
        self.assertEqual((g.width, g.height), BACKGROUND)
        # Centred in the work area as if it still had its caption: a little up and left.
        self.assertLessEqual(abs(g.x + g.width // 2 - 960), 40)
        self.assertLessEqual(abs(g.y + g.height // 2 - 540), 60)
        shot = desktop.load_png(desktop.screenshot(os.path.join(self.shots, "launcher.png")))
        # Outside the shape the desktop shows through; on the panel the frame is drawn.
        corner = (g.x + 5, g.y + 5)
        self.assertEqual(shot.pixel(*corner)[:3], before.pixel(*corner)[:3])
        panel = (g.x + 620, g.y + 250)
        self.assertNotEqual(shot.pixel(*panel)[:3], before.pixel(*panel)[:3])
        desktop.key("alt+F4", window=wid)
        self.assertEqual(self.portal.client.wait_exit(15), 0)

    def test_link_button_opens_the_configured_address_read_at_each_click(self):
        wid = self.start(links={"home_url": "http://home.example/one"})
        g = desktop.window_geometry(wid)
        home = (g.x + 602 + 64, g.y + 197 + 22)
        desktop.click(*home)
        desktop.wait_until(lambda: self.portal.client.opened_urls() == ["http://home.example/one"], 15)
        self.portal.client.write_config({"client_web": "about:blank", "home_url": "http://home.example/two"})
        desktop.click(*home)
        desktop.wait_until(lambda: self.portal.client.opened_urls()[-1:] == ["http://home.example/two"], 15)

    def test_close_button_ends_the_process(self):
        wid = self.start()
        g = desktop.window_geometry(wid)
        desktop.click(g.x + 1295 + 24, g.y + 142 + 24)
        self.assertEqual(self.portal.client.wait_exit(15), 0)

    def test_esc_in_the_page_is_the_overlays_cancel_and_ends_the_process(self):
        wid = self.start()
        overlay = next(w for w in desktop.find_windows(pid=self.portal.client.pid, timeout=0)
                       if w != wid)
        desktop.key("Escape", window=overlay)
        self.assertEqual(self.portal.client.wait_exit(15), 0)

    def test_minimised_and_restored_from_the_taskbar_the_overlay_is_back_over_the_frame(self):
        wid = self.start()
        g = desktop.window_geometry(wid)
        overlay = next(w for w in desktop.find_windows(pid=self.portal.client.pid, timeout=0)
                       if w != wid)
        desktop.click(g.x + 1258 + 24, g.y + 153 + 16)  # the minimise button
        desktop.wait_until(lambda: not desktop.is_mapped(wid) and not desktop.is_mapped(overlay),
                           10, message="frame and overlay minimised")
        # What a taskbar does with a click on the launcher's button.
        desktop.activate(wid)
        desktop.wait_until(lambda: desktop.is_mapped(wid) and desktop.is_mapped(overlay), 10,
                           message="frame and overlay back")

        def over_frame():
            f, o = desktop.window_geometry(wid), desktop.window_geometry(overlay)
            return (o.x, o.y, o.width, o.height) == (f.x, f.y, f.width, f.height) == g[:4]
        desktop.wait_until(over_frame, 10, message="the overlay exactly over the frame")
        # And it is the one that takes clicks on the page: the page still starts the game.
        desktop.click(g.x + 602 + 563, g.y + 261 + 354)
        self.portal.wait_page("game")

    def test_host_object_refuses_bad_calls_at_once(self):
        self.start("&probe=1")
        probe = self.portal.beacon.wait_for("/probe", timeout=20)
        self.assertEqual(probe.query.get("external"), "1")
        self.assertEqual(probe.query.get("outlink"), "1")
        self.assertEqual(probe.query.get("threw"), "1")
        # Nothing changed: the launcher is still there.
        self.portal.launcher_window()
        self.assertTrue(self.portal.client.running())


# A launcher page with a text field that has the keys; it reports the field's text.
TEXT_FIELD = """<!doctype html><meta charset="utf-8"><body style="margin: 0">
<input id="name" autofocus style="width: 700px; height: 380px; font-size: 40px">
<script>
var f = document.getElementById('name');
f.focus();
setInterval(function () { new Image().src = '/text?v=' + encodeURIComponent(f.value); }, 200);
</script>"""


class InputMethodTest(unittest.TestCase):
    def test_the_input_method_sees_esc_first_while_it_composes(self):
        # GTK's own input method composes a character from its code after Ctrl+Shift+U: the
        # code typed so far is its unfinished text, Space commits it, Esc cancels it.
        site = SiteClient(TEXT_FIELD)
        self.addCleanup(site.close)
        wid = site.launcher_window()
        overlay = next(w for w in desktop.find_windows(pid=site.client.pid, timeout=0)
                       if w != wid)
        site.beacon.wait_for("/text", timeout=20)
        desktop.key("ctrl+shift+u", "6", "2", "space", window=overlay)
        desktop.wait_until(lambda: site.reports("/text")[-1].query.get("v") == "b", 15,
                           message="the composed character in the field")
        desktop.key("ctrl+shift+u", "6", "3", "Escape", window=overlay)
        count = len(site.reports("/text"))
        desktop.wait_until(lambda: len(site.reports("/text")) > count + 3, 15)
        self.assertTrue(site.client.running(), "Esc while composing closed the launcher")
        self.assertEqual(site.reports("/text")[-1].query.get("v"), "b")
        # Nothing composed: Esc is the launcher's again.
        desktop.key("Escape", window=overlay)
        self.assertEqual(site.client.wait_exit(15), 0)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
