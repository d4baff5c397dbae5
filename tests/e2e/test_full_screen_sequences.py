"""Full screen switched in quick succession: each key follows the window manager's report of the
previous change at once, and the game window still ends in exactly the geometry and state the
client holds (maximised with its frame over the work area, or full screen over the screen)."""

import shutil
import time
import unittest

import desktop
import test_tray_restore as tray

FULL = "_NET_WM_STATE_FULLSCREEN"


def screen_size():
    w, h = desktop.run("xdotool", "getdisplaygeometry").split()
    return int(w), int(h)


def work_area():
    """The first desktop's work area (x, y, width, height): the screen less the panels."""
    values = desktop.run("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1].split(",")
    return tuple(int(v) for v in values[:4])


class FullScreenSequenceTest(tray.TrayHostCase):
    def full(self, wid):
        return desktop.is_mapped(wid) and FULL in desktop.net_wm_state(wid)

    def windowed(self, wid):
        state = desktop.net_wm_state(wid)
        return (desktop.is_mapped(wid) and FULL not in state and tray.MAXIMISED <= state
                and desktop.window_geometry(wid).y > 0)

    def press(self, wid, step):
        """One step, then (without a pause) wait for the window manager's report of it."""
        if step == "tray":
            self.activate_item(self.item)
        else:
            desktop.run("xdotool", "key", step)  # the game window has the focus already
        if step == "F12":
            desktop.wait_until(lambda: not desktop.is_mapped(wid), 10, interval=0.01,
                               message="the window hidden")
            return
        expect_full = not self.is_full if step == "F11" else (False if step == "Escape" else self.is_full)
        self.is_full = expect_full
        desktop.wait_until(lambda: self.full(wid) if expect_full else self.windowed(wid), 10,
                           interval=0.01, message=f"the window manager's report of {step}")

    def test_fast_sequences_end_in_the_clients_geometry(self):
        self.start_sni_host()
        width, height = screen_size()
        # (keys, full screen at the end)
        cases = [
            (["F11", "F11"], False),
            (["F11", "F11", "F11"], True),
            (["F11", "F11", "F11", "F11"], False),
            (["F11", "Escape"], False),
            (["F11", "F12", "tray"], True),
        ]
        wid = self.start_game()
        self.item = self.wait_item_registered()
        for keys, full in cases:
            with self.subTest(" ".join(keys)):
                desktop.activate(wid)
                self.is_full = False
                for step in keys:
                    self.press(wid, step)
                def ends_right():
                    g = desktop.window_geometry(wid)
                    state = desktop.net_wm_state(wid)
                    if full:
                        return FULL in state and (g.x, g.y, g.width, g.height) == (0, 0, width, height)
                    return (FULL not in state and tray.MAXIMISED <= state and g.y > 0
                            and (g.frame_x, g.frame_y, g.frame_width, g.frame_height) == work_area())

                desktop.wait_until(ends_right, 10, message="the client's geometry")
                # And stays so, past anything still on its way from the window manager.
                time.sleep(1.0)
                self.assertTrue(ends_right(), (desktop.net_wm_state(wid), desktop.window_geometry(wid)))
                state = desktop.net_wm_state(wid)
                # Back to the maximised window for the next case.
                if FULL in state:
                    desktop.key("F11", window=wid)
                    desktop.wait_until(lambda: self.windowed(wid), 10)
                    time.sleep(1.0)

    def test_a_panel_that_comes_later_is_left_free(self):
        if not shutil.which("trayer"):
            self.skipTest("trayer is not installed")
        wid = self.start_game()
        before = work_area()
        # A panel that reserves a strip at the bottom of the screen: the work area shrinks while
        # the game window is up, and a window maximised afterwards leaves the panel free.
        self.spawn("trayer", ["trayer", "--edge", "bottom", "--SetDockType", "true",
                              "--SetPartialStrut", "true", "--widthtype", "pixel", "--width", "200",
                              "--heighttype", "pixel", "--height", "40"])
        desktop.wait_until(lambda: work_area() != before, 10, message="the panel's strut")
        desktop.activate(wid)
        self.is_full = False
        for step in ["F11", "F11"]:
            self.press(wid, step)

        def frame():
            g = desktop.window_geometry(wid)
            return g.frame_x, g.frame_y, g.frame_width, g.frame_height

        desktop.wait_until(lambda: frame() == work_area(), 10, message="the frame over the work area")
        time.sleep(1.0)  # and it stays there
        self.assertEqual(frame(), work_area())


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
