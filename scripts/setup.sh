#!/usr/bin/env bash
# Installs the Debian packages the client needs to build and run (scripts/run.sh), including the
# private X desktop the run command uses when there is no display. The test command's extra
# packages are in scripts/setup-test.sh. Safe to repeat: packages already present are not
# downloaded again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

PACKAGES=(
  # build
  cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libpng-dev
  # run: the client's captions, question box and button art are Chinese
  fonts-wqy-zenhei libglib2.0-bin
  # a private X desktop: X server, window manager, compositor, D-Bus, input and screenshots
  xvfb xauth x11-utils xdotool openbox picom imagemagick dbus dbus-x11
)

"$root/scripts/install-packages.sh" "${PACKAGES[@]}"
