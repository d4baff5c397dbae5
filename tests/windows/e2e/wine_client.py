"""The Windows client (nebrisk.exe, a test build with the page-call hook) under Wine on a
private X desktop, for end-to-end tests. Reuses the Linux end-to-end helpers (tests/e2e).

Each test file gets its own Wine prefix, with a recording default browser (Wine's
HKCU\\Software\\Wine\\WineBrowser "Browsers") and a CJK font linked in for the question box.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import desktop  # noqa: E402

SIZE = (1434, 804)
BUTTONS = {  # overlay rectangles: x, y, w, h
    "home_url": (602, 197, 128, 44),
    "recharge_url": (730, 197, 128, 44),
    "service_url": (1032, 197, 128, 44),
    "forum_url": (1162, 197, 128, 44),
    "minimize": (1258, 153, 49, 33),
    "close": (1295, 142, 49, 49),
}
HINT = "  【F5刷新】【F11全屏】【F12最小托盘】"
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

_prefix = None


def wine_env(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")


def prefix():
    """A fresh Wine prefix for this test process (removed at exit by the caller's cleanup)."""
    global _prefix
    if _prefix:
        return _prefix
    root = tempfile.mkdtemp(prefix="nebrisk-wine-")
    path = os.path.join(root, "prefix")
    env = wine_env(path)
    # No Mono or Gecko here: keep wineboot from offering to download them.
    overrides = ";".join(filter(None, [env.get("WINEDLLOVERRIDES"), "mscoree=", "mshtml="]))
    boot = dict(env, WINEDLLOVERRIDES=overrides)
    subprocess.run(["wineboot", "-i"], env=boot, check=True, timeout=180,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recorder = os.path.join(root, "browser.sh")
    with open(recorder, "w") as f:
        f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "$NEBRISK_URL_RECORD"\n')
    os.chmod(recorder, 0o755)
    fonts = os.path.join(path, "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    if os.path.exists(CJK_FONT):
        os.symlink(CJK_FONT, os.path.join(fonts, os.path.basename(CJK_FONT)))
    reg = os.path.join(root, "setup.reg")
    link = "wqy-zenhei.ttc,WenQuanYi Zen Hei"
    multi = ",".join(f"{b:02x},00" for b in link.encode("ascii")) + ",00,00,00,00"
    with open(reg, "w", encoding="utf-16") as f:
        f.write("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\r\n"
                f"\"Browsers\"=\"{recorder}\"\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n"
                f"\"Tahoma\"=hex(7):{multi}\r\n"
                f"\"MS Shell Dlg\"=hex(7):{multi}\r\n"
                f"\"Microsoft Sans Serif\"=hex(7):{multi}\r\n")
    subprocess.run(["wine", "regedit", "/S", reg], env=env, check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    _prefix = path
    return path


def remove_prefix():
    if _prefix:
        subprocess.run(["wineserver", "-k"], env=wine_env(_prefix), timeout=30)
        shutil.rmtree(os.path.dirname(_prefix), ignore_errors=True)


def client_windows(visible=True):
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--class", "nebrisk.exe"]
    r = subprocess.run(args, capture_output=True, text=True, timeout=10)
    return [int(w) for w in r.stdout.split()]


def windows_named(name, visible=True):
    return [w for w in client_windows(visible) if name in (desktop._safe(desktop.window_name, w) or "")]


class WineClient:
    """nebrisk.exe copied into a temp dir with its config.ini, run under Wine."""

    def __init__(self):
        exe = os.environ.get("NEBRISK_WIN32_EXE")
        if not exe or not os.path.isfile(exe):
            raise RuntimeError(f"NEBRISK_WIN32_EXE does not name a built nebrisk.exe: {exe!r}")
        self.dir = tempfile.mkdtemp(prefix="nebrisk-wine-e2e-")
        self.exe = os.path.join(self.dir, "nebrisk.exe")
        shutil.copy2(exe, self.exe)
        # As installed: the WebView2 loader of a build with the SDK lies beside the executable.
        loader = os.path.join(os.path.dirname(exe), "WebView2Loader.dll")
        if os.path.isfile(loader):
            shutil.copy2(loader, self.dir)
        self.calls = os.path.join(self.dir, "calls.txt")
        self.url_record = os.path.join(self.dir, "opened-urls.txt")
        self.log_path = os.path.join(self.dir, "client.log")
        self.proc = None
        self._lines = 0

    def write_config(self, values):
        with open(os.path.join(self.dir, "config.ini"), "w", encoding="utf-8") as f:
            f.write("[tova]\n" + "".join(f"{k}={v}\n" for k, v in values.items()))

    def start(self, **extra_env):
        env = wine_env(prefix())
        env.update(extra_env)
        env["NEBRISK_URL_RECORD"] = self.url_record
        env["NEBRISK_TEST_PAGE_CALLS"] = windows_path(self.calls)
        open(self.calls, "w").close()
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen(["wine", self.exe], cwd=self.dir, env=env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        return self

    def page_call(self, *fields, timeout=20):
        """Calls the launcher's host object as a page would; returns the hook's answer."""
        with open(self.calls, "a", encoding="utf-8") as f:
            f.write("\t".join(fields) + "\n")
        self._lines += 1
        line = self._lines

        def answered():
            try:
                with open(self.calls + ".out", encoding="utf-8") as f:
                    for entry in f:
                        number, _, text = entry.rstrip("\n").partition(" ")
                        if number == str(line):
                            return text
            except FileNotFoundError:
                return None
        return desktop.wait_until(answered, timeout, message=f"an answer to {fields!r}")

    def opened_urls(self):
        return desktop.read_recorded_urls(self.url_record)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise desktop.WaitTimeout(f"client still running after {timeout}s")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        if _prefix:
            subprocess.run(["wineserver", "-k"], env=wine_env(_prefix), timeout=30)
        shutil.rmtree(self.dir, ignore_errors=True)


def launcher_windows():
    """(frame, overlay) once both launcher windows are shown, by their size and title."""
    def both():
        found = {}
        for w in client_windows():
            g = desktop._safe(desktop.window_geometry, w)
            if g and (g.width, g.height) == SIZE:
                found["frame" if desktop.window_name(w) == "Nebrisk" else "overlay"] = w
        return (found["frame"], found["overlay"]) if len(found) == 2 else None
    return desktop.wait_until(both, 60, 0.2, "the launcher's frame and overlay")


def windows_path(path):
    """A host path as the client under Wine names it (drive Z: is the host's root)."""
    return "Z:" + path.replace("/", "\\")


def artifacts_dir():
    d = os.environ.get("NEBRISK_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "nebrisk-wine-shots")
    os.makedirs(d, exist_ok=True)
    return d


def settle(seconds=0.5):
    time.sleep(seconds)
