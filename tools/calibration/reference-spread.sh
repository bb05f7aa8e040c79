#!/bin/bash
# Separate sweeps of one build run beside itself under another name, as
# `history add --reference` sees them: the reference "ref" and "bench" (a
# copy of the same benchmark) back to back in every round. Then
# reference_spread.py splits each run's noise into what the round shares
# and what is its own, and measures how far the fps_ratio lies apart between
# sweeps.
#
#   tools/calibration/reference-spread.sh BUILD OUT [SWEEPS] [CORES]   # defaults 30 and 6-7
#   tools/calibration/reference_spread.py OUT/sweeps/*/summary.json
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD OUT [SWEEPS] [CORES]" >&2; exit 2; }
build=$(readlink -f "$1")
out=$(readlink -f -m "$2")
sweeps=${3:-30}
cores=${4:-6-7}
runs=${RUNS:-15}
mkdir -p "$out/bin" "$out/sweeps" "$out/tmp"
# Copies, so that rebuilding meanwhile changes nothing; bench is the same bytes under another name.
cp "$build/spritebench-sweep" "$build/spritebench" "$build/icon.bmp" "$build/libspritebench-probe.so" "$out/bin/"
cp "$out/bin/spritebench" "$out/bin/spritebench-copy"
export TMPDIR="$out/tmp"
for i in $(seq -w 1 "$sweeps"); do
    dir="$out/sweeps/$i"
    rm -rf "$dir"
    taskset -c "$cores" "$out/bin/spritebench-sweep" -r system -d 8 -n 1000 -t 0.3 --runs "$runs" --warmups 1 \
        --cpus "$cores" --seed "$i" --benchmark "ref=$out/bin/spritebench" --benchmark "bench=$out/bin/spritebench-copy" \
        --image "$out/bin/icon.bmp" -o "$dir" >"$dir.log" 2>&1
    echo "sweep $i done"
done
