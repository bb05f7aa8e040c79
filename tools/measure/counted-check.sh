#!/bin/bash
# Measures what counted sweeps promise, on this machine, with the built
# benchmark: the same binary under two names is the same in every cell (in
# one sweep and between two, at --jobs 1 and at all cores); 1 % and 0.2 %
# more sprites are slower, with compare's estimate checked against the
# ratio of counts computed here from the kept callgrind files; compare --by
# runtime names functions; the time of a counted sweep of the default
# matrix; the dummy and xvfb drivers on both runtimes with the spread of
# their runs; four shards run through GNU parallel and merged give the
# cells and counts of one unsharded sweep.
#
# Usage: tools/measure/counted-check.sh [BUILD_DIR] [OUTPUT_DIR]
# (defaults build and counted-check-DATE). Prints one line per check, PASS
# or FAIL, and exits 1 when any fails. Counts do not depend on the load, so
# it may run on any cores; under taskset it uses the cores it is given.
set -euo pipefail
build=$(readlink -f "${1:-build}")
out=${2:-counted-check-$(date +%Y%m%d-%H%M%S)}
here=$(dirname "$(readlink -f "$0")")
sweep=$build/spritebench-sweep
bench=$build/spritebench
image=$build/icon.bmp
mkdir -p "$out/bin"
out=$(readlink -f "$out")
failed=0

check() { # NAME COMMAND...: runs a check, prints PASS or FAIL
    local name=$1
    shift
    if "$@" >"$out/$name.log" 2>&1; then
        echo "PASS $name"
    else
        echo "FAIL $name (see $out/$name.log)"
        failed=1
    fi
}

# The same binary under another name, and stand-ins with more sprites.
cp "$bench" "$out/bin/spritebench-copy"
"$here/../calibration/slower-benchmark.sh" 1 "$bench" "$out/bin/plus1"
"$here/../calibration/slower-benchmark.sh" 0.2 "$bench" "$out/bin/plus02"

counted() { # NAME ARGS...: a counted sweep into $out/NAME, timed
    local name=$1
    shift
    local start=$SECONDS
    "$sweep" --counted --image "$image" -o "$out/$name" "$@" >"$out/$name.sweep.log" 2>&1 || true
    echo "$name: $((SECONDS - start)) s" >>"$out/times.txt"
}

: >"$out/times.txt"
counted default --benchmark "$bench"
counted copy --benchmark "$out/bin/spritebench-copy"
counted aa-all --benchmark "a=$bench" --benchmark "b=$out/bin/spritebench-copy"
counted aa-one-job --jobs 1 -n 100,1000 --benchmark "a=$bench" --benchmark "b=$out/bin/spritebench-copy"
counted ab --benchmark "a=$bench" --benchmark "plus1=$out/bin/plus1" --benchmark "plus02=$out/bin/plus02"
counted plus1 --benchmark "$out/bin/plus1"
counted plus02 --benchmark "$out/bin/plus02"
counted drivers --drivers dummy,xvfb -d 16 -n 100,1000 --runs 3 --benchmark "$bench"

compare() { # OUTPUT ARGS...: compare, its JSON into OUTPUT; status kept in OUTPUT.status
    local json=$1
    shift
    set +e
    "$sweep" compare "$@" --json "$out/$json.json" >"$out/$json.txt" 2>&1
    echo $? >"$out/$json.status"
    set -e
}

compare aa-all --by benchmark "$out/aa-all/summary.json" --fail-if-slower 0.1
compare aa-one-job --by benchmark "$out/aa-one-job/summary.json" --fail-if-slower 0.1
compare aa-separate "$out/default/summary.json" "$out/copy/summary.json" --fail-if-slower 0.1
compare ab "$out/ab/summary.json" --by benchmark
compare ab-separate-1 "$out/default/summary.json" "$out/plus1/summary.json"
compare ab-separate-02 "$out/default/summary.json" "$out/plus02/summary.json"
compare runtimes --by runtime "$out/default/summary.json"

python="python3 $here/counted_check.py"
check aa-one-sweep-all-cores $python same "$out/aa-all"
check aa-one-sweep-one-job $python same "$out/aa-one-job"
check aa-separate-sweeps $python same "$out/aa-separate"
check ab-one-sweep $python slower "$out/ab" "$out/ab"
check ab-separate-1pct $python slower "$out/ab-separate-1" "$out/plus1"
check ab-separate-02pct $python slower "$out/ab-separate-02" "$out/plus02"
check runtimes-name-functions $python functions "$out/runtimes"
check default-matrix-time $python time "$out/default" 300
check drivers-and-runtimes $python drivers "$out/drivers"

# Four shards through GNU parallel, merged, against the unsharded sweep.
if command -v parallel >/dev/null; then
    parallel --will-cite "$sweep" --counted --image "$image" --benchmark "$bench" --shard {}/4 \
        -o "$out/shard-{}" ::: 1 2 3 4 >"$out/shards.log" 2>&1 || true
    "$sweep" merge "$out"/shard-1 "$out"/shard-2 "$out"/shard-3 "$out"/shard-4 -o "$out/merged" \
        >>"$out/shards.log" 2>&1 || true
    check shards-merged $python merged "$out/merged" "$out/default"
else
    echo "FAIL shards-merged (GNU parallel is not installed)"
    failed=1
fi
cat "$out/times.txt"
exit $failed
