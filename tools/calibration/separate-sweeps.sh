#!/bin/sh
# Material for calibrating comparisons between separate sweeps: PAIRS times,
# the same benchmark swept twice back to back (a, b), then a stand-in that
# does 10 % more work (slow). Binaries are copied first, so a rebuild while
# this runs changes nothing.
# Usage: separate-sweeps.sh BUILD_DIR OUTPUT_DIR [PAIRS]
# Afterwards: separate-verdicts.sh OUTPUT_DIR
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR OUTPUT_DIR [PAIRS]" >&2; exit 2; }
build=$(readlink -f "$1")
out=$2
pairs=${3:-20}
here=$(dirname "$(readlink -f "$0")")
mkdir -p "$out/bin" "$out/tmp"
# Run directories of our own: a sweep elsewhere on the machine that clears
# what it takes for abandoned run directories cannot take ours.
export TMPDIR="$(readlink -f "$out/tmp")"
cp "$build/spritebench" "$build/spritebench-sweep" "$build/icon.bmp" "$out/bin/"
"$here/slower-benchmark.sh" 10 "$out/bin/spritebench" "$out/bin/spritebench-10pct"
matrix=${MATRIX:-"-r system -d 8,16,32 -n 1000 -t 0.5 --runs 15 --warmups 1"}
for i in $(seq -w 1 "$pairs"); do
    for kind in a b slow; do
        benchmark="$out/bin/spritebench"
        [ "$kind" = slow ] && benchmark="$out/bin/spritebench-10pct"
        # shellcheck disable=SC2086
        "$out/bin/spritebench-sweep" $matrix --benchmark "$benchmark" --image "$out/bin/icon.bmp" \
            -o "$out/$i-$kind" >"$out/$i-$kind.log" 2>&1 || echo "sweep $i-$kind: exit status $?" >&2
    done
    echo "pair $i done at $(date -u +%H:%M:%S)"
done
