#!/usr/bin/env bash
# Configures the one Windows build folder, build/windows (cross-built with mingw-w64, with its
# tests), that the test and the packaging commands share, and prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DNEBRISK_DESKTOP=ON -DNEBRISK_TESTS=ON >/dev/null
echo "$build"
