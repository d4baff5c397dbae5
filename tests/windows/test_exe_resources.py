#!/usr/bin/env python3
"""nebrisk.exe carries what Windows reads from it: the application icon (155), the version
information and a manifest declaring per-monitor DPI awareness, common controls 6 and the
supported Windows versions. Read under Wine through Windows' own resource API.

Usage: test_exe_resources.py RESOURCE_PROBE_EXE NEBRISK_EXE VERSION   (needs $WINEPREFIX)
"""
import os
import subprocess
import sys
import unittest

PROBE, EXE, VERSION = sys.argv[1:4] if len(sys.argv) > 3 else ("", "", "")
del sys.argv[1:4]


class ExeResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, WINEDEBUG="-all")
        out = subprocess.run(["wine", PROBE, EXE], env=env, capture_output=True, timeout=120,
                             check=True).stdout.decode("utf-8").replace("\r", "")
        head, _, manifest = out.partition("manifest=")
        cls.values = dict(line.split("=", 1) for line in head.splitlines() if "=" in line)
        cls.manifest = manifest

    def test_icon_and_version(self):
        self.assertEqual(self.values.get("icon155"), "1")
        self.assertEqual(self.values.get("FileVersion"), VERSION)
        self.assertEqual(self.values.get("ProductVersion"), VERSION)
        self.assertEqual(self.values.get("OriginalFilename"), "nebrisk.exe")
        self.assertEqual(self.values.get("ProductName"), "Nebrisk")

    def test_manifest(self):
        for needle in [
            "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
            "PerMonitorV2, PerMonitor</dpiAwareness>",
            ">true/pm</dpiAware>",
            "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
            "true</longPathAware>",
            "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
            "level=\"asInvoker\"",
        ]:
            with self.subTest(needle=needle):
                self.assertIn(needle, " ".join(self.manifest.split()))


if __name__ == "__main__":
    unittest.main()
