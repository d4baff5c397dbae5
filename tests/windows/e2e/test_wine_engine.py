"""The web engine choice with the real WebView2 loader under Wine, where no WebView2 runtime can
be installed: the launcher comes up on the classic browser control and the client says why in
one line; an operator's web_engine=classic does not consult the loader at all."""

import os
import unittest

import wine_client as wc
from wine_client import desktop

NO_RUNTIME = "no WebView2 runtime is installed"


class WineEngineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wc.prefix()

    @classmethod
    def tearDownClass(cls):
        wc.remove_prefix()

    def start(self, expect=None, **config):
        """The client's diagnostic lines once the launcher is up (and a line with `expect` came),
        and a moment later, when no more of them are on their way."""
        exe = os.environ.get("NEBRISK_WIN32_EXE", "")
        if not os.path.isfile(os.path.join(os.path.dirname(exe), "WebView2Loader.dll")):
            self.skipTest("built without the WebView2 SDK: no loader to try")
        self.beacon = desktop.BeaconServer()
        self.addCleanup(self.beacon.close)
        client = wc.WineClient()
        self.addCleanup(client.close)
        client.write_config(dict(client_web=f"{self.beacon.url}/launcher", **config))
        client.start()
        wc.launcher_windows()  # the launcher and its page's view are up

        def lines():
            with open(client.log_path, encoding="utf-8", errors="replace") as f:
                return [line for line in f if line.startswith("nebrisk:")]
        if expect:
            desktop.wait_until(lambda: any(expect in line for line in lines()), 30,
                               message=f"a line saying {expect!r}")
        wc.settle(1.0)
        return lines()

    def test_no_runtime_means_classic_control_and_one_line(self):
        for setting in ({}, {"web_engine": "WebView2"}, {"web_engine": "error"}):
            with self.subTest(config=setting):
                lines = self.start(NO_RUNTIME, **setting)
                said = [line for line in lines if NO_RUNTIME in line]
                self.assertEqual(len(said), 1, lines)
                self.assertIn("classic browser control", said[0])
                self.doCleanups()

    def test_classic_setting_does_not_consult_the_loader(self):
        lines = self.start(web_engine="Classic")
        self.assertFalse([line for line in lines if "WebView2" in line], lines)


if __name__ == "__main__":
    desktop.ensure_desktop()
    unittest.main()
