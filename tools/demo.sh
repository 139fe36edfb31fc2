#!/usr/bin/env bash
# Opens the bundled sample drawing in the viewer, in a window when there is a display (Q, the
# quit button or closing the window ends it). Without one, the viewer plays a short session
# headlessly (the first view, a zoom window, the information window, a distance) and the
# screens are written as PNG pictures, whose place is said at the end: the directory given as
# the second argument, or "demo" in the build directory.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
sample="$root/samples/house.dxf"
build=$(cd "$build" && pwd)

# "out.rdx" is written in the current directory: a scratch one, so the source tree stays clean.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${ZELK_VIDEO:-}" != headless ]; then
  echo "demo: the sample drawing in the viewer; Q, the quit button or closing the window ends it"
  if (cd "$work" && ZELK_VIDEO=window "$build/zelk" -Q "$sample"); then
    exit 0
  fi
  echo "demo: no window could be opened here; the viewer plays its session headlessly instead"
fi

pictures=${2:-$build/demo}
mkdir -p "$pictures"
pictures=$(cd "$pictures" && pwd)
rm -f "$pictures"/*.png
cat >"$work/session.txt" <<'EOF'
# The first view, then a zoom window dragged over the bedroom.
wait 3
shot 1-opened.png nopointer
key w
wait 3
click left 60 60
move 200 150
wait 2
move 300 250
wait 2
click left 300 250
wait 3
shot 2-zoom-window.png
# The drawing information window, closed by a key.
key i
wait 5
shot 3-information.png
key space
wait 3
# A distance across the bed.
key d
wait 3
click left 100 300
move 200 200
wait 2
move 260 120
wait 3
shot 4-distance.png
click left
wait 3
key q
EOF
(cd "$pictures" && ZELK_VIDEO=headless ZELK_INPUT="$work/session.txt" "$build/zelk" -Q "$sample")
rm -f "$pictures/out.rdx"
echo "demo: no display here, so the viewer played its session headlessly; its screens are in $pictures:"
for p in "$pictures"/*.png; do echo "  $p"; done
