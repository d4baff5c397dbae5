#!/usr/bin/env bash
# Builds the client and runs it on the offline demo portal, served over http from 127.0.0.1.
# Uses $DISPLAY when there is one; otherwise starts a private desktop, runs the client for a
# while and saves a screenshot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# A folder of its own: the test command configures build/release with its tests.
build="$root/build/run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNEBRISK_DESKTOP=ON -DNEBRISK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target nebrisk

# The portal is a web site: a small server on the loopback address, stopped when this script ends.
port_file="$(mktemp)"
/usr/bin/python3 "$root/scripts/serve_dir.py" "$root/examples/demo-portal" >"$port_file" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$server" 2>/dev/null || { echo "the portal server did not start" >&2; exit 1; }
  sleep 0.05
done
portal="http://127.0.0.1:$(head -n1 "$port_file")"

# config.ini lives beside the executable: point the launcher page and the four links at the demo portal.
cat > "$build/src/config.ini" <<INI
[tova]
client_web=$portal/launcher.html
home_url=$portal/README.md
recharge_url=$portal/README.md#recharge
service_url=$portal/README.md#service
forum_url=$portal/README.md#forum
INI

if [ -n "${DISPLAY:-}" ]; then
  "$build/src/nebrisk"
  exit
fi
echo "No display: running on a private desktop for ${NEBRISK_DEMO_SECONDS:-15} s; screenshot in $build/screenshot.png"
"$root/scripts/with-desktop.sh" bash -c '
  "$1/src/nebrisk" & pid=$!
  sleep "${NEBRISK_DEMO_SECONDS:-15}"
  import -window root "$1/screenshot.png"
  kill $pid; wait $pid 2>/dev/null || true' _ "$build"
