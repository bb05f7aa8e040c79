#!/bin/sh
# Material for calibrating comparisons within one sweep: REPEATS times, three
# sweeps of at most three minutes, each compared with --by benchmark:
#   aa   the same benchmark under two names (a copy of it);
#   ab3  the benchmark against a stand-in that does 3 % more work;
#   ab1  the same with 1 % more work.
# Binaries are copied first, so a rebuild while this runs changes nothing.
# Usage: paired-sweeps.sh BUILD_DIR OUTPUT_DIR [REPEATS]
# Afterwards: tally_verdicts.py OUTPUT_DIR/*-aa.json (and so on), or
# recompute the verdicts with another threshold:
#   OUTPUT_DIR/bin/spritebench-sweep compare OUTPUT_DIR/01-aa/summary.json --by benchmark --noise 0.5
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR OUTPUT_DIR [REPEATS]" >&2; exit 2; }
build=$(readlink -f "$1")
out=$2
repeats=${3:-4}
here=$(dirname "$(readlink -f "$0")")
mkdir -p "$out/bin" "$out/tmp"
# Run directories of our own: a sweep elsewhere on the machine that clears
# what it takes for abandoned run directories cannot take ours.
export TMPDIR="$(readlink -f "$out/tmp")"
bin=$(readlink -f "$out/bin")
cp "$build/spritebench" "$build/spritebench-sweep" "$build/icon.bmp" "$bin/"
cp "$bin/spritebench" "$bin/spritebench-copy"
"$here/slower-benchmark.sh" 3 "$bin/spritebench" "$bin/spritebench-3pct"
"$here/slower-benchmark.sh" 1 "$bin/spritebench" "$bin/spritebench-1pct"
# 2 configurations x 2 benchmarks x 81 rounds of 0.5 s: under three minutes.
# The wider matrix of the first calibration, 6 configurations in 25 rounds:
# MATRIX="-r system -d 8,16,32 -n 1000,5000 -t 0.5 --runs 24 --warmups 1 --cpus auto"
matrix=${MATRIX:-"-r system -d 16 -n 1000,5000 -t 0.5 --runs 80 --warmups 1 --cpus auto"}
for i in $(seq -w 1 "$repeats"); do
    for kind in aa ab3 ab1; do
        case $kind in
            aa) candidate="b=$bin/spritebench-copy" ;;
            ab3) candidate="b=$bin/spritebench-3pct" ;;
            ab1) candidate="b=$bin/spritebench-1pct" ;;
        esac
        start=$(date +%s)
        # shellcheck disable=SC2086
        "$bin/spritebench-sweep" $matrix --benchmark "a=$bin/spritebench" --benchmark "$candidate" \
            --image "$bin/icon.bmp" -o "$out/$i-$kind" >"$out/$i-$kind.log" 2>&1 ||
            echo "sweep $i-$kind: exit status $?" >&2
        echo "sweep $i-$kind took $(($(date +%s) - start)) s"
        "$bin/spritebench-sweep" compare "$out/$i-$kind/summary.json" --by benchmark \
            --json "$out/$i-$kind.json" >"$out/$i-$kind.compare.txt" 2>&1 || true
    done
done
