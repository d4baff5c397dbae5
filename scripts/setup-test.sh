#!/usr/bin/env bash
# Installs what the test command (scripts/test.sh) needs beyond the run command's packages:
# unit-test and benchmark libraries, the end-to-end tests' tools, the fuzzing compiler, the
# source formatter, and for the Windows client the cross toolchain, Wine to run what it builds,
# the installer builder and zip, and npm with a pinned acorn for the ES5 check of the demo
# portal. Safe to repeat.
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
  # the Windows client: cross-built, run under Wine, packed by NSIS and zip
  g++-mingw-w64-x86-64-posix wine wine64 nsis zip
)
# Any npm will do (a Node.js from elsewhere brings its own, which Debian's npm conflicts with).
command -v npm >/dev/null || PACKAGES+=(nodejs npm)

"$root/scripts/install-packages.sh" "${PACKAGES[@]}"

# The ES5 parser, pinned, in a project-local folder.
ACORN_VERSION=8.15.0
tools="$root/build/tools"
installed="$(node -p "require('$tools/node_modules/acorn/package.json').version" 2>/dev/null || true)"
if [ "$installed" != "$ACORN_VERSION" ]; then
  npm install --silent --no-audit --no-fund --prefix "$tools" "acorn@$ACORN_VERSION" >/dev/null
fi

# The WebView2 SDK (headers and loader DLL) for the Windows client's modern engine, from NuGet,
# into build/webview2. Without the .NET SDK the Windows build has the classic control only.
sdk="$root/build/webview2"
if command -v dotnet >/dev/null; then
  mkdir -p "$sdk"
  cp "$root/packaging/windows/webview2-sdk.csproj" "$sdk/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
    dotnet restore --packages "$sdk/packages" "$sdk/webview2-sdk.csproj" >/dev/null ||
    echo "setup-test.sh: the WebView2 SDK could not be restored; the Windows build has the classic browser control only" >&2
else
  echo "setup-test.sh: no dotnet; the Windows build has the classic browser control only" >&2
fi
