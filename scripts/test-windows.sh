#!/usr/bin/env bash
# The Windows client: cross-builds it with mingw-w64, then under Wine (in a fresh prefix) runs
# every unit test and the Windows tests, builds the installer and checks a silent install and
# uninstall; last, checks that the demo portal's scripts are ES5 for the classic browser control.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-test.sh"
jobs="$(nproc)"

echo "== Windows cross-build (mingw-w64)"
build="$("$root/scripts/configure-windows.sh")"
cmake --build "$build" -j"$jobs"

echo "== Windows tests under Wine (fresh prefix)"
wine_root="$build/wine"
rm -rf "$wine_root"
mkdir -p "$wine_root/home"
# Everything Wine makes stays in the build folder: the prefix, and the user folders it would
# otherwise link to $HOME. No menu entries for the host desktop.
export WINEPREFIX="$wine_root/prefix" HOME="$wine_root/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
# One Wine server for every test of this step: a server that ends when its last program does
# refuses a program starting in that moment ("recvmsg: Connection reset by peer"). It is ended
# when the step ends, also when it fails.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start once, now, not inside the first test's time.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" -L "unit|windows" --output-on-failure -j"$jobs"

echo "== Windows installer under Wine"
exe="$build/src/nebrisk.exe"
packages="$build/package-test"
rm -rf "$packages"
setup="$("$root/scripts/package-windows.sh" "$build" "$packages" "$exe" | grep -- '-setup\.exe$')"
python3 "$root/tests/windows/test_installer.py" "$setup" "$exe"
wineserver -k || true
trap - EXIT

echo "== demo portal: ES5 for the classic browser control"
python3 "$root/tests/portal/check_es5.py" "$root/build/tools/node_modules/.bin/acorn" \
  "$root/examples/demo-portal"
echo "== Windows tests passed"
