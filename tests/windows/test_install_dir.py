#!/usr/bin/env python3
"""A client installed under a non-ASCII folder (C:\\游戏\\Nebrisk\\) finds the config.ini beside it.

Runs a cross-built probe that reads config.ini the way the client does, copied into that folder
of the Wine prefix named by $WINEPREFIX. Usage: test_install_dir.py PROBE_EXE
"""
import os
import shutil
import subprocess
import sys
import unittest

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("CONFIG_PROBE", "")
PREFIX = os.environ.get("WINEPREFIX", "")


class CjkInstallDir(unittest.TestCase):
    def setUp(self):
        self.assertTrue(PREFIX and os.path.isdir(os.path.join(PREFIX, "drive_c")),
                        "WINEPREFIX must name an existing Wine prefix")
        self.root = os.path.join(PREFIX, "drive_c", "游戏")
        self.folder = os.path.join(self.root, "Nebrisk")
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.folder)
        shutil.copy(PROBE, os.path.join(self.folder, "nebrisk-probe.exe"))
        self.addCleanup(shutil.rmtree, self.root, True)

    def run_probe(self):
        env = dict(os.environ, WINEDEBUG="-all")
        out = subprocess.run(["wine", os.path.join(self.folder, "nebrisk-probe.exe")],
                             env=env, capture_output=True, timeout=120, check=True).stdout
        lines = out.decode("utf-8").replace("\r", "").splitlines()
        return dict(line.split("=", 1) for line in lines if "=" in line)

    def test_reads_config_beside_the_executable(self):
        cases = {
            "UTF-8": "\ufeff[tova]\nhome_url=http://例子.测试/首页\n".encode("utf-8"),
            "UTF-16": "\ufeff[tova]\r\nhome_url=http://例子.测试/首页\r\n".encode("utf-16-le"),
        }
        for name, data in cases.items():
            with self.subTest(encoding=name):
                with open(os.path.join(self.folder, "config.ini"), "wb") as f:
                    f.write(data)
                values = self.run_probe()
                self.assertEqual(values["dir"], "C:\\游戏\\Nebrisk\\")
                self.assertEqual(values["home_url"], "http://例子.测试/首页")
                # A key the file lacks still gets its built-in default.
                self.assertTrue(values["forum_url"].startswith("http://"), values)

    def test_without_config_gives_defaults(self):
        values = self.run_probe()
        self.assertEqual(values["dir"], "C:\\游戏\\Nebrisk\\")
        self.assertNotIn("例子", values["home_url"])
        self.assertTrue(values["home_url"].startswith("http://"), values)


if __name__ == "__main__":
    unittest.main()
