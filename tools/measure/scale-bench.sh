#!/bin/sh
# The wall figures of the tool's own work at scale, beside the growth test
# that counts it (tests/sweep/growth_test.cpp): compare of RUNS runs a side
# (compare-scale.sh), the history's commands on a store of ENTRIES entries
# (history-scale.sh) and the sweep's overhead per run at 100 and at
# SWEEP_RUNS runs, taking turns (sweep-overhead.sh). Prints the load before
# and after. Pin it to quiet cores: taskset -c 8 tools/measure/scale-bench.sh build
#   tools/measure/scale-bench.sh BUILD [RUNS [ENTRIES [SWEEP_RUNS]]]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [RUNS [ENTRIES [SWEEP_RUNS]]]" >&2; exit 2; }
sweep=$(readlink -f "$1/spritebench-sweep")
runs=${2:-200000}
entries=${3:-1000}
sweep_runs=${4:-3000}
tools=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(uptime)"
echo "== compare, $runs runs a side"
"$tools/compare-scale.sh" "$sweep" "$runs" "$work/compare"
echo "== history, $entries entries of 18 cells"
"$tools/history-scale.sh" "$sweep" "$entries" "$work/history"
echo "== sweep overhead per run, 100 and $sweep_runs runs"
for n in 100 "$sweep_runs" 100; do
    "$tools/sweep-overhead.sh" -r 1 -n "$n" "$sweep" | sed "s/^round 1/$n runs:/"
done
echo "load: $(uptime)"
