#!/usr/bin/env bash
# Shows the bundled sample drawing: always as a PNG picture of the batch view, and, when a
# display is there, in the program's own window (the batch view: two keys end it).
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
sample="$root/samples/house.dxf"
build=$(cd "$build" && pwd)
picture="$build/house.png"

"$build/zelk-render" "$sample" "$picture"
echo "demo: the sample drawing's batch view is in $picture"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${ZELK_VIDEO:-}" != headless ]; then
  # The record files go to a scratch directory, so the source tree stays clean.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  echo "demo: opening it in a window; press two keys (or close the window) to end"
  (cd "$work" && "$build/zelk" -V "$sample") || \
    echo "demo: the window could not be opened here; the picture above shows the same view"
fi
