#!/usr/bin/env python3
"""The client's executables carry no test support: none of the hooks through which tests replace
the executable's path, dialog templates, resources or system exports, and no part of the headless desktop. Read from each
executable's own symbol table, which must show the real module in their place.

Usage: test_no_test_code.py NM EXE...
"""
import subprocess
import sys
import unittest

NM, EXES = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 2 else ("", [])
del sys.argv[1:]

# Demangled names of test support, as any part of a symbol.
TEST_CODE = ["SetModulePathForTesting", "OverrideDialogTemplateForTesting",
             "ResetDialogTemplatesForTesting", "win::AddResource(", "win::RemoveAddedResources",
             "win::SetExportAvailable", "headless::"]
# Proof that the table is there and the client's own module is in it.
REAL_MODULE = ["FindDialogTemplate(", "win::ModuleFilePath"]


def defined_symbols(exe):
    out = subprocess.run([NM, "--defined-only", "--demangle", exe], capture_output=True,
                         check=True, timeout=120).stdout.decode("utf-8", "replace")
    return [line.split(" ", 2)[-1] for line in out.splitlines() if line.count(" ") >= 2]


class NoTestCode(unittest.TestCase):
    def test_executables(self):
        self.assertTrue(EXES, "no executable given")
        for exe in EXES:
            with self.subTest(exe=exe):
                symbols = defined_symbols(exe)
                for name in REAL_MODULE:
                    self.assertTrue(any(s.startswith(name) for s in symbols),
                                    f"{name} is not in {exe}'s symbol table")
                found = sorted({s for s in symbols for t in TEST_CODE if t in s})
                self.assertEqual(found, [], f"test support linked into {exe}")


if __name__ == "__main__":
    unittest.main()
