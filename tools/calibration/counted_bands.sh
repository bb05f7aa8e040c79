#!/bin/bash
# The A/A counts that set each counted measure's noise band: counted
# sweeps of the default matrix where the benchmark is the same binary under
# a wrapper script (which execs it, so that it runs by its own path), under
# another name in another directory, and with HOME, TMPDIR and PATH changed;
# and through the wrapper on a 64x48 screen, where a few cache misses weigh
# most;
# then, per counted measure, the largest distance from 1 of a cell's ratio
# over those sweeps (counted_bands.py).
#
# Usage: tools/calibration/counted_bands.sh BUILD OUT [SWEEP OPTIONS...]
# Counts do not depend on the load; under taskset it uses the cores given.
set -euo pipefail
build=$(readlink -f "$1")
out=$2
shift 2
here=$(dirname "$(readlink -f "$0")")
sweep=$build/spritebench-sweep
bench=$build/spritebench
mkdir -p "$out/bin" "$out/elsewhere/deeper" "$out/home" "$out/tmp"
out=$(readlink -f "$out")
cp "$bench" "$out/elsewhere/deeper/spritebench-renamed"
printf '#!/bin/sh\nexec %s "$@"\n' "$bench" >"$out/bin/wrapped"
chmod +x "$out/bin/wrapped"

counted() { # NAME ARGS...
    local name=$1
    shift
    "$sweep" --counted --image "$build/icon.bmp" -o "$out/$name" "$@" >"$out/$name.log" 2>&1 || true
}
counted wrapper --benchmark "a=$bench" --benchmark "b=$out/bin/wrapped" "$@"
counted renamed --benchmark "a=$bench" --benchmark "b=$out/elsewhere/deeper/spritebench-renamed" "$@"
counted small --benchmark "a=$bench" --benchmark "b=$out/bin/wrapped" -s 64x48 -n 10,100 "$@"
counted base --benchmark "$bench" "$@"
HOME=$out/home TMPDIR=$out/tmp PATH=/usr/local/bin:/usr/bin:/bin:$out/bin counted environment --benchmark "$bench" "$@"

SWEEP=$sweep python3 "$here/counted_bands.py" "$out" \
    "wrapper=--by benchmark $out/wrapper/summary.json" \
    "small=--by benchmark $out/small/summary.json" \
    "renamed=--by benchmark $out/renamed/summary.json" \
    "environment=$out/base/summary.json $out/environment/summary.json"
