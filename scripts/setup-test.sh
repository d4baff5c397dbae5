#!/usr/bin/env bash
# Installs what the test command (scripts/test.sh) needs beyond the run command's packages:
# unit-test and benchmark libraries, the end-to-end tests' tools, the fuzzing compiler and the
# source formatter. Safe to repeat.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

PACKAGES=(
  # unit tests and benchmarks
  googletest libgtest-dev libbenchmark-dev libspng-dev
  # end-to-end tests: the driver, tray hosts, the package check
  python3 python3-gi gir1.2-gtk-3.0 trayer haskell-gtk-sni-tray-utils desktop-file-utils
  # fuzzing
  clang-14 libclang-rt-14-dev
  # the source format check
  clang-format
)

"$root/scripts/install-packages.sh" "${PACKAGES[@]}"
