#!/usr/bin/env bash
# `make bench`: the speed and memory benchmarks, one after another, on a drawing generated once.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== generating a 100 MB drawing"
"$build/bench/convert/zelk-gendxf" "$work/big.dxf" 100
echo "== conversion"
(cd "$work" && "$build/bench/convert/zelk-bench-convert" "$work/big.dxf")
echo "== redraws"
(cd "$work" && "$build/zelk-bench-render" "$work/big.dxf")
echo "== 10 000 pattern hatches beside the same plan's lines"
"$build/bench/convert/zelk-gendxf" --hatches 10000 "$work/hatches.dxf"
"$build/bench/convert/zelk-gendxf" --lines 10000 "$work/lines.dxf"
for f in lines hatches; do
  (cd "$work" && "$build/bench/convert/zelk-bench-convert" "$work/$f.dxf")
  (cd "$work" && "$build/zelk-bench-render" "$work/$f.dxf")
done
echo "== display"
"$build/bench/devices/bench_devices"
