#!/usr/bin/env bash
# Packs a Windows build into the installer and the portable zip:
#   OUT/nebrisk-<version>-win64-setup.exe   (NSIS; /S for silent)
#   OUT/nebrisk-<version>-win64.zip          (Nebrisk\nebrisk.exe, config.ini, document-mode.reg)
# With the WebView2 loader beside EXE (a build with the WebView2 SDK), both ship it and its
# licence beside nebrisk.exe.
# Usage: package-windows.sh BUILD_DIR OUT_DIR [EXE]   (EXE defaults to BUILD_DIR/src/nebrisk.exe)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "$1")"
out="$(realpath -m "$2")"
exe="$(realpath -m "${3:-$build/src/nebrisk.exe}")"
if [ ! -f "$exe" ]; then
  echo "package-windows.sh: no $exe (the Windows client is not built yet)" >&2
  exit 1
fi
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "package-windows.sh: no version in $build/CMakeCache.txt" >&2; exit 1; }
windows="$root/packaging/windows"
mkdir -p "$out"
setup="$out/nebrisk-$version-win64-setup.exe"
zip="$out/nebrisk-$version-win64.zip"

loader="$(dirname "$exe")/WebView2Loader.dll"
loader_license="$(dirname "$exe")/WebView2Loader-LICENSE.txt"
loader_args=()
if [ -f "$loader" ]; then
  loader_args=(-DLOADER="$loader" -DLOADER_LICENSE="$loader_license")
fi

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DEXE="$exe" -DCONFIG="$windows/config.ini" \
  -DICON="$root/resources/images/nebrisk.ico" -DOUTFILE="$setup" "${loader_args[@]}" \
  "$windows/nebrisk.nsi" >/dev/null

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
mkdir "$staging/Nebrisk"
cp "$exe" "$staging/Nebrisk/nebrisk.exe"
cp "$windows/config.ini" "$windows/document-mode.reg" "$staging/Nebrisk/"
if [ -f "$loader" ]; then
  cp "$loader" "$loader_license" "$staging/Nebrisk/"
fi
rm -f "$zip"
(cd "$staging" && zip -q -X -r "$zip" Nebrisk)
echo "$setup"
echo "$zip"
