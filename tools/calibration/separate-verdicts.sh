#!/bin/sh
# Compares the separate sweeps that separate-sweeps.sh made: each pair of the
# same benchmark (a against b) and each 10 % slower stand-in (a against slow),
# gated at PCT; prints how often the gate passed, the verdicts, and how far
# the medians of the same benchmark drifted apart between sweeps.
# Usage: separate-verdicts.sh OUTPUT_DIR [PCT] [compare options...]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUTPUT_DIR [PCT] [compare options...]" >&2; exit 2; }
out=$1
pct=${2:-3}
[ $# -ge 2 ] && shift 2 || shift 1
here=$(dirname "$(readlink -f "$0")")
# The compare of the build given in SWEEP, or of the one that made the sweeps.
sweep=${SWEEP:-"$out/bin/spritebench-sweep"}
mkdir -p "$out/compared"
for kind in b slow; do
    passed=0
    failed=0
    for a in "$out"/*-a/summary.json; do
        i=$(basename "$(dirname "$a")" -a)
        other="$out/$i-$kind/summary.json"
        [ -f "$other" ] || continue
        status=0
        "$sweep" compare "a=$a" "$kind=$other" --fail-if-slower "$pct" --json "$out/compared/$i-$kind.json" "$@" \
            >"$out/compared/$i-$kind.txt" 2>&1 || status=$?
        if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done
    echo "a against $kind, --fail-if-slower $pct: exit 0 in $passed, non-zero in $failed"
    "$here/tally_verdicts.py" "$out"/compared/*-"$kind".json
done
