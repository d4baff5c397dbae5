#!/usr/bin/env python3
"""The Windows installer under Wine: a silent install puts nebrisk.exe and config.ini (and the
WebView2 loader with its licence, when the build has them) under Program Files\\Nebrisk, the
Start-menu and desktop shortcuts, the browser control's document mode for nebrisk.exe and the
Apps & features entry in place; a reinstall keeps an edited config.ini; the silent uninstall
leaves none of it behind.

Usage: test_installer.py SETUP_EXE NEBRISK_EXE   (in the Wine prefix named by $WINEPREFIX)
"""
import os
import subprocess
import time
import sys
import unittest

SETUP, EXE = (sys.argv.pop(1), sys.argv.pop(1)) if len(sys.argv) > 2 else ("", "")
PREFIX = os.environ.get("WINEPREFIX", "")
DRIVE_C = os.path.join(PREFIX, "drive_c")
INSTALL_DIR = os.path.join(DRIVE_C, "Program Files", "Nebrisk")
START_MENU = os.path.join(DRIVE_C, "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "Nebrisk")
SHORTCUTS = [os.path.join(START_MENU, "Nebrisk.lnk"),
             os.path.join(DRIVE_C, "users", "Public", "Desktop", "Nebrisk.lnk")]
EMULATION_KEY = ("HKLM\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                 "FEATURE_BROWSER_EMULATION")
# A build with the WebView2 SDK has its loader beside the exe: the installer ships it.
LOADER_FILES = (["WebView2Loader.dll", "WebView2Loader-LICENSE.txt"]
                if os.path.isfile(os.path.join(os.path.dirname(EXE), "WebView2Loader.dll")) else [])
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nebrisk"


def wine(*args, check=True):
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
    result = subprocess.run(["wine", *args], env=env, capture_output=True, timeout=300)
    if check and result.returncode != 0:
        raise AssertionError(f"wine {args} failed: {result.returncode} {result.stderr[-400:]!r}")
    return result


def reg_values(key):
    """The values of a key in the 64-bit registry view, or None when the key is missing."""
    run = wine("reg", "query", key, "/reg:64", check=False)
    if run.returncode != 0:
        return None
    values = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


class Installer(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isdir(DRIVE_C), "WINEPREFIX must name an existing Wine prefix")
        self.assertTrue(os.path.isfile(SETUP) and os.path.isfile(EXE), (SETUP, EXE))
        self.assertFalse(os.path.exists(INSTALL_DIR), "the prefix already has an installation")

    def test_silent_install_then_uninstall(self):
        wine(SETUP, "/S")

        with open(os.path.join(INSTALL_DIR, "nebrisk.exe"), "rb") as f, open(EXE, "rb") as g:
            self.assertEqual(f.read(), g.read(), "installed nebrisk.exe differs from the build")
        with open(os.path.join(INSTALL_DIR, "config.ini"), "rb") as f:
            self.assertIn(b"[tova]", f.read())
        for name in LOADER_FILES:
            with open(os.path.join(INSTALL_DIR, name), "rb") as f, \
                    open(os.path.join(os.path.dirname(EXE), name), "rb") as g:
                self.assertEqual(f.read(), g.read(), f"installed {name} differs from the build")
        self.assertTrue(os.path.isfile(os.path.join(INSTALL_DIR, "uninstall.exe")))
        for link in SHORTCUTS:
            with self.subTest(shortcut=link):
                with open(link, "rb") as f:
                    data = f.read()
                self.assertEqual(data[:4], b"\x4c\x00\x00\x00", "not a shell link")
                target = "Program Files\\Nebrisk\\nebrisk.exe"
                self.assertTrue(target.encode("ascii") in data or
                                target.encode("utf-16-le") in data, "link does not name the exe")

        self.assertEqual(reg_values(EMULATION_KEY).get("nebrisk.exe"), "0x2af9")  # 11001
        entry = reg_values(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayName"], "Nebrisk")
        self.assertRegex(entry["DisplayVersion"], r"^\d+\.\d+\.\d+$")
        self.assertEqual(entry["UninstallString"], '"C:\\Program Files\\Nebrisk\\uninstall.exe"')
        self.assertEqual(entry["QuietUninstallString"],
                         '"C:\\Program Files\\Nebrisk\\uninstall.exe" /S')

        # Installing again (an upgrade) keeps the operator's config.ini.
        edited = b"[tova]\r\nhome_url=http://operator.example/\r\n"
        with open(os.path.join(INSTALL_DIR, "config.ini"), "wb") as f:
            f.write(edited)
        wine(SETUP, "/S")
        with open(os.path.join(INSTALL_DIR, "config.ini"), "rb") as f:
            self.assertEqual(f.read(), edited)

        wine(entry["UninstallString"].strip('"'), "/S")
        # The uninstaller works from a copy of itself, which outlives the command (the Wine
        # server stays up for the whole test step, so waiting for it to end says nothing); its
        # last step removes the folder.
        deadline = time.monotonic() + 120
        while os.path.exists(INSTALL_DIR) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertFalse(os.path.exists(INSTALL_DIR), os.listdir(INSTALL_DIR)
                         if os.path.isdir(INSTALL_DIR) else "")
        self.assertFalse(os.path.exists(START_MENU))
        for link in SHORTCUTS:
            self.assertFalse(os.path.exists(link), link)
        self.assertNotIn("nebrisk.exe", reg_values(EMULATION_KEY) or {})
        self.assertIsNone(reg_values(UNINSTALL_KEY))


if __name__ == "__main__":
    unittest.main()
