"""The file NEBRISK_LOG names is used only when it is a regular file of its own: a FIFO nobody
reads does not hold the client up, and a link's target is never touched. A page logs a line
(an address of a scheme nothing may open) as soon as it loads."""

import os
import unittest

import desktop
from client_flow import SiteClient

LAUNCHER = """<!doctype html><meta charset="utf-8"><body><script>
new Image().src = '/loaded';
location.href = 'x-custom:logged';
</script>"""
REFUSED = "a page's address is not opened: x-custom:logged"


class LogFileTest(unittest.TestCase):
    def start(self, log_name, make):
        site = SiteClient(LAUNCHER, env={}, start=False)
        self.addCleanup(site.close)
        path = os.path.join(site.client.dir, log_name)
        make(path)
        site.client.env["NEBRISK_LOG"] = path
        site.start()
        site.beacon.wait_for("/loaded", timeout=30)
        desktop.wait_until(lambda: REFUSED in site.client.log(), 20,
                           message="the page's line on stderr")
        return site, path

    def close_and_wait(self, site):
        desktop.key("alt+F4", window=site.launcher_window())
        self.assertEqual(site.client.wait_exit(15), 0)

    def test_a_fifo_nobody_reads_does_not_stop_the_client(self):
        site, path = self.start("fifo", os.mkfifo)
        self.close_and_wait(site)
        self.assertIn(f"the log file {path} is not a regular file", site.client.log())

    def test_a_link_target_is_not_touched(self):
        target = None

        def make(path):
            nonlocal target
            target = path + ".target"
            with open(target, "wb") as f:
                f.write(b"the operator's notes\n" * 130000)  # 2.7 MB, past the log's limit
            os.symlink(target, path)

        site, path = self.start("link", make)
        self.close_and_wait(site)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"the operator's notes\n" * 130000)
        self.assertTrue(os.path.islink(path))
        self.assertFalse(os.path.exists(path + ".1"))
        self.assertIn(f"the log file {path} is a symbolic link", site.client.log())


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
