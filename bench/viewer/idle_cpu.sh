#!/usr/bin/env bash
# How much of a core the viewer uses while it waits for the user: opens a drawing in a window
# on a private Xvfb, lets it settle, then reads the process's CPU time (utime + stime from
# /proc/PID/stat) over SECONDS of doing nothing.
#   bench/viewer/idle_cpu.sh [ZELK] [DRAWING.dxf] [SECONDS] [DISPLAY_NUMBER]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
zelk=$(realpath "${1:-$here/build/zelk}")
drawing=$(realpath "${2:-$here/samples/house.dxf}")
seconds=${3:-10}
display=:${4:-48}
work=$(mktemp -d)
trap 'kill "$zpid" "$xpid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xpid=$!
sleep 1
cd "$work"
DISPLAY=$display ZELK_VIDEO=window exec "$zelk" -Q "$drawing" </dev/null >/dev/null 2>&1 &
zpid=$!
ticks() { awk '{print $14 + $15}' "/proc/$zpid/stat"; }
# Settled once converted, laid out and drawn: a whole second without CPU time (30 s at most).
last=-1
for _ in $(seq 30); do
  sleep 1
  now=$(ticks)
  [ "$now" = "$last" ] && break
  last=$now
done
echo "measuring $(cat /proc/$zpid/comm) (pid $zpid), settled after $(ticks) ticks"
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle for %d s: %.2f s of CPU, %.2f%% of one core\n", s, d / hz, 100 * d / hz / s }'
