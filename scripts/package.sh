#!/usr/bin/env bash
# Builds the packages in build/package:
#   nebrisk_<version>_<arch>.deb          the Debian package (installs to /usr, /etc)
#   nebrisk-<version>-win64-setup.exe     the Windows installer (cross-built; /S for silent)
#   nebrisk-<version>-win64.zip           the portable Windows client
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/package"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DNEBRISK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target nebrisk
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/nebrisk_*.deb

# The Windows client needs the cross toolchain, nsis and zip (the test command's set-up).
"$root/scripts/setup-test.sh"
# The same Windows build folder as the test command's: nebrisk.exe carries no test support.
windows="$("$root/scripts/configure-windows.sh")"
cmake --build "$windows" -j"$(nproc)" --target nebrisk
"$root/scripts/package-windows.sh" "$windows" "$build"
