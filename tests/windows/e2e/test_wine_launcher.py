"""The Windows client's launcher under Wine on a real desktop (Xvfb + openbox + picom): placed
and composited as a layered window, keyed overlay see-through and click-through, buttons
without a key-colour fringe, dragging, the link buttons, minimise/restore and close, Enter and
Esc on the overlay."""

import os
import subprocess
import unittest

import wine_client as wc
from wine_client import desktop

ARTWORK = os.path.join(desktop.SOURCE_DIR, "resources", "images", "launcher_background.png")
CLEAR_SPOT = (20, 400)   # alpha 0 in the frame, key colour in the overlay
PANEL_SPOT = (900, 240)  # the frame's opaque panel between two buttons, key in the overlay
# Fully transparent pixels of two faces, over the frame's opaque artwork, in face coordinates.
CLEAR_FACE_SPOTS = {"close": (45, 45), "minimize": (1, 1)}
# WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX: the launcher frame's template before it is restyled.
FRAME_TEMPLATE_STYLE = 0x00C90000

def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a[:3], b[:3]))


def greenish(p):
    r, g, b = p[:3]
    return g > r + 60 and g > b + 60


class WineLauncherTest(unittest.TestCase):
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
        self.links = {k: f"{self.beacon.url}/link/{k}/0" for k in
                      ("home_url", "recharge_url", "service_url", "forum_url")}
        self.client.write_config(dict(client_web=f"{self.beacon.url}/launcher", **self.links))
        self.shots = wc.artifacts_dir()
        self.before = desktop.screenshot(os.path.join(self.shots, "wine-desktop-before.png"))
        self.client.start()
        self.frame, self.overlay = wc.launcher_windows()
        wc.settle(1.0)

    def origin(self):
        g = desktop.window_geometry(self.frame)
        return g.x, g.y

    def centred_origin(self):
        """Where the frame belongs: the work area's centre for the image enlarged by the frame
        of its captioned template (102), both as Wine gives them; halves cut toward zero."""
        answer = self.client.page_call("frame", f"n:{FRAME_TEMPLATE_STYLE}")
        fields = dict(f.split("=") for f in answer.split())
        wl, wt, wr, wb = map(int, fields["work"].split(","))
        il, it, ir, ib = map(int, fields["insets"].split(","))
        w, h = wc.SIZE[0] + il + ir, wc.SIZE[1] + it + ib
        return wl + int(((wr - wl) - w) / 2), wt + int(((wb - wt) - h) / 2)

    def alive(self):
        return (self.client.proc.poll() is None and desktop.is_mapped(self.frame)
                and desktop.is_mapped(self.overlay))

    def test_launcher_on_screen(self):
        g = desktop.window_geometry(self.frame)
        o = desktop.window_geometry(self.overlay)
        self.assertEqual((g.x, g.y), (o.x, o.y), "overlay lies over the frame")
        # Centred in the work area as if it kept its caption and frame (Wine's own frame).
        self.assertEqual((g.x, g.y), self.centred_origin(), g)
        # The overlay is owned by the frame and stays above it.
        stacking = desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        order = [int(w, 16) for w in stacking.split("#", 1)[1].replace(" ", "").split(",")]
        self.assertLess(order.index(self.frame), order.index(self.overlay), stacking)

        shot = desktop.screenshot(os.path.join(self.shots, "wine-launcher.png"))
        image, before, art = desktop.load_png(shot), desktop.Image(self.before), desktop.load_png(ARTWORK)
        x0, y0 = g.x, g.y
        # Alpha-0 corner: the desktop shows through both windows.
        for (x, y) in [(2, 2), CLEAR_SPOT, (1430, 20)]:
            self.assertEqual(art.pixel(x, y)[3], 0)
            self.assertTrue(near(image.pixel(x0 + x, y0 + y), before.pixel(x0 + x, y0 + y), 3),
                            (x, y, image.pixel(x0 + x, y0 + y)))
        # Opaque artwork inside, and a translucent edge blended over the desktop.
        self.assertTrue(near(image.pixel(x0 + 300, y0 + 400), art.pixel(300, 400), 6))
        edge = next((x, 400) for x in range(0, 200) if 90 < art.pixel(x, 400)[3] < 200)
        a = art.pixel(*edge)
        under = before.pixel(x0 + edge[0], y0 + edge[1])
        # PNG pixels are straight alpha: seen = colour * a + desktop * (1 - a).
        expected = tuple(round(c * a[3] / 255 + u * (255 - a[3]) / 255) for c, u in zip(a[:3], under[:3]))
        self.assertTrue(near(image.pixel(x0 + edge[0], y0 + edge[1]), expected, 10),
                        (edge, image.pixel(x0 + edge[0], y0 + edge[1]), expected))
        # No key colour anywhere, and none fringing the buttons.
        for name, (bx, by, bw, bh) in wc.BUTTONS.items():
            fringe = [(x, y) for y in range(by - 4, by + bh + 4) for x in range(bx - 4, bx + bw + 4)
                      if greenish(image.pixel(x0 + x, y0 + y))]
            self.assertEqual(fringe, [], name)
            # The face is drawn: its middle is not what lies beneath.
            self.assertFalse(near(image.pixel(x0 + bx + bw // 2, y0 + by + bh // 2),
                                  art.pixel(bx + bw // 2, by + bh // 2), 2), name)

    def test_clicks_through_clear_pixels(self):
        x0, y0 = self.origin()
        peer = subprocess.Popen(["/usr/bin/python3", "-c", desktop.PEER_WINDOW,
                                 str(x0 + CLEAR_SPOT[0] - 10), str(y0 + CLEAR_SPOT[1] - 10), "20", "20"],
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(peer.kill)
        self.assertEqual(peer.stdout.readline().strip(), "READY")
        wc.settle(0.8)
        desktop.click(x0 + CLEAR_SPOT[0], y0 + CLEAR_SPOT[1])
        self.assertTrue(peer.stdout.readline().startswith("PRESS 1 "))
        # The launcher stays where it is: the click was not its own.
        self.assertEqual(self.origin(), (x0, y0))

    def test_drag_moves_frame_and_overlay_together(self):
        x0, y0 = self.origin()
        desktop.drag(x0 + PANEL_SPOT[0], y0 + PANEL_SPOT[1],
                     x0 + PANEL_SPOT[0] - 150, y0 + PANEL_SPOT[1] + 90, steps=15)

        def moved():
            f, o = desktop.window_geometry(self.frame), desktop.window_geometry(self.overlay)
            return (f.x, f.y) == (o.x, o.y) == (x0 - 150, y0 + 90)
        desktop.wait_until(moved, 10, message="frame and overlay at the dropped place")

    def test_link_buttons_open_the_address_read_at_the_click(self):
        x0, y0 = self.origin()
        expected = []
        for n, key in enumerate(("home_url", "recharge_url", "service_url", "forum_url"), 1):
            # Changed just before the click: the value read at the click is the one opened.
            self.links[key] = f"{self.beacon.url}/link/{key}/{n}"
            self.client.write_config(dict(client_web=f"{self.beacon.url}/launcher", **self.links))
            bx, by, bw, bh = wc.BUTTONS[key]
            desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
            expected.append(self.links[key])
            desktop.wait_until(lambda: self.client.opened_urls() == expected, 30,
                               message=f"the browser to get {expected[-1]}")

    def test_minimise_restore_and_close(self):
        x0, y0 = self.origin()
        bx, by, bw, bh = wc.BUTTONS["minimize"]
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        desktop.wait_until(lambda: not desktop.is_mapped(self.frame) and
                           not desktop.is_mapped(self.overlay), 10, message="both hidden")
        desktop.run("xdotool", "windowactivate", str(self.frame), check=False)
        desktop.wait_until(lambda: desktop.is_mapped(self.frame) and
                           desktop.is_mapped(self.overlay), 10, message="both back")
        wc.settle(0.5)
        f, o = desktop.window_geometry(self.frame), desktop.window_geometry(self.overlay)
        self.assertEqual(((f.x, f.y), (o.x, o.y)), ((x0, y0), (x0, y0)))
        bx, by, bw, bh = wc.BUTTONS["close"]
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        self.assertEqual(self.client.wait_exit(20), 0)

    def test_enter_on_the_overlay_keeps_the_launcher_and_esc_closes_it(self):
        # Keys reach the overlay as a user's do: through its page, which has the focus.
        desktop.key("Return", window=self.overlay)
        wc.settle(1.5)
        self.assertTrue(self.alive(), "Enter on the overlay ended the launcher")
        desktop.key("Escape", window=self.overlay)
        self.assertEqual(self.client.wait_exit(20), 0)

    def test_clear_face_pixels_are_see_through_and_click_through(self):
        x0, y0 = self.origin()
        for name, (fx, fy) in CLEAR_FACE_SPOTS.items():
            bx, by, bw, bh = wc.BUTTONS[name]
            face = desktop.load_png(os.path.join(desktop.SOURCE_DIR, "resources", "images",
                                                 f"button_{name}.png"))
            self.assertEqual(face.pixel(fx, fy)[3], 0, name)
            # The overlay shows its key there, so the frame's artwork shows through it.
            desktop.run("xdotool", "mousemove", "0", "0")
            wc.settle(0.5)
            shot = desktop.load_png(desktop.screenshot(
                os.path.join(self.shots, f"wine-clear-{name}.png")))
            art = desktop.load_png(ARTWORK)
            self.assertTrue(near(shot.pixel(x0 + bx + fx, y0 + by + fy),
                                 art.pixel(bx + fx, by + fy), 6), name)
            # A press there is the frame's (a drag at most), never the button's.
            desktop.click(x0 + bx + fx, y0 + by + fy)
            wc.settle(1.5)
            self.assertTrue(self.alive(), f"a press on a clear pixel of {name} acted")
            # A quick click drags nothing: the launcher is not left on the pointer.
            desktop.run("xdotool", "mousemove", "0", "0")
            wc.settle(0.5)
            self.assertEqual(self.origin(), (x0, y0), name)
        # The faces' opaque middles are the buttons.
        x0, y0 = self.origin()
        bx, by, bw, bh = wc.BUTTONS["minimize"]
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        desktop.wait_until(lambda: not desktop.is_mapped(self.frame), 10, message="minimised")
        desktop.run("xdotool", "windowactivate", str(self.frame), check=False)
        desktop.wait_until(lambda: desktop.is_mapped(self.overlay), 10, message="back")
        wc.settle(0.5)
        bx, by, bw, bh = wc.BUTTONS["close"]
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        self.assertEqual(self.client.wait_exit(20), 0)

    def test_refused_link_is_logged_to_the_named_file_only(self):
        probe = "www.example.com/log-probe"
        line = f"nebrisk: home_url is not an http, https or mailto address, not opened: {probe}"
        bx, by, bw, bh = wc.BUTTONS["home_url"]
        # Without NEBRISK_LOG no file anywhere gets the line (the client keeps no log).
        self.client.write_config(dict(client_web=f"{self.beacon.url}/launcher", home_url=probe))
        x0, y0 = self.origin()
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        desktop.wait_until(lambda: line.encode() in read(self.client.log_path),
                           20, message="the line on stderr")
        written = [p for root in (wc.prefix(), self.client.dir)
                   for p in files_containing(root, probe.encode())
                   if os.path.basename(p) not in ("config.ini", "client.log")]
        self.assertEqual(written, [])
        self.assertEqual(self.client.opened_urls(), [])
        self.client.close()

        # With it, the line is appended to that file, which starts afresh past 1 MB.
        client = wc.WineClient()
        self.addCleanup(client.close)
        client.write_config(dict(client_web=f"{self.beacon.url}/launcher", home_url=probe))
        log = os.path.join(client.dir, "运行日志.txt")
        with open(log, "wb") as f:
            f.write(b"x" * (1024 * 1024 - 10) + b"\n")
        client.start(NEBRISK_LOG=wc.windows_path(log))
        self.frame, self.overlay = wc.launcher_windows()
        wc.settle(1.0)
        x0, y0 = self.origin()
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)

        # Every line of the client's goes there (also the engine's, said at start).
        def refused():
            return read(log).splitlines().count(line.encode())

        desktop.wait_until(lambda: refused() == 1, 20, message="the line in NEBRISK_LOG's file")
        lines = read(log).splitlines()
        self.assertTrue(all(l.startswith(b"nebrisk: ") for l in lines), lines[:3])
        desktop.click(x0 + bx + bw // 2, y0 + by + bh // 2)
        desktop.wait_until(lambda: refused() == 2, 20, message="the second line appended")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_containing(root, needle):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            try:
                if os.path.isfile(path) and not os.path.islink(path) and needle in read(path):
                    yield path
            except OSError:
                pass


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
