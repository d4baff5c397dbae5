#!/usr/bin/env bash
# What only the test command needs on top of scripts/setup.sh: the Windows cross toolchain, Wine
# to run what it builds, the installer builder and zip, and npm for the ES5 check of the demo
# portal's scripts. Safe to repeat: packages already present are not downloaded again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 nsis zip)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Any npm will do (a Node.js from elsewhere brings its own, which Debian's npm conflicts with).
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The ES5 parser, pinned, in a project-local folder.
ACORN_VERSION=8.15.0
tools="$root/build/tools"
installed="$(node -p "require('$tools/node_modules/acorn/package.json').version" 2>/dev/null || true)"
if [ "$installed" != "$ACORN_VERSION" ]; then
  npm install --silent --no-audit --no-fund --prefix "$tools" "acorn@$ACORN_VERSION" >/dev/null
fi
