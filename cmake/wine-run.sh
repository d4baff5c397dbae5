#!/bin/sh
# The emulator ctest runs cross-built Windows programs with. It wants an explicit Wine prefix,
# so tests never create or change the user's own ~/.wine (scripts/test-windows.sh makes a fresh
# one per run).
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: set WINEPREFIX to a prefix for the tests (scripts/test-windows.sh does)" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
