#!/bin/sh
# The cells a cost model is fitted to and judged on: every combination of
# the sprite images (16, 32, 64, 128 px), depths 8, 16 and 32, 100, 1000
# and 10000 sprites and both runtimes, timed on one pinned core (runs
# paired by round) while the same plan is counted on another (callgrind
# with its cache and branch simulation). Leaves OUT/timed and OUT/counted,
# then writes OUT/cells.json with tools/measure/cost_model_cells.py: per
# cell its native seconds a frame per round and its events a frame.
#   tools/measure/cost-model-cells.sh BUILD [OUT] [TIME_CORE] [COUNT_CORE] [RUNS]
set -eu
build=${1:?usage: cost-model-cells.sh BUILD [OUT] [TIME_CORE] [COUNT_CORE] [RUNS]}
out=${2:-/tmp/cost-model-cells}
time_core=${3:-3}
count_core=${4:-4}
runs=${5:-5}
here=$(dirname "$0")
sweep=$build/spritebench-sweep
images="--image 16=$build/icon-16.bmp --image 32=$build/icon.bmp --image 64=$build/icon-64.bmp --image 128=$build/icon-128.bmp"
plan="-d 8,16,32 -n 100,1000,10000"
mkdir -p "$out"
echo "start: $(date -u +%FT%TZ) $(uptime)"
# shellcheck disable=SC2086
taskset -c "$count_core" "$sweep" $images $plan --counted --jobs 1 -o "$out/counted" --force \
    >"$out/counted.log" 2>&1 &
counted=$!
# shellcheck disable=SC2086
taskset -c "$time_core" "$sweep" $images $plan -t 1 --runs "$runs" --warmups 1 -o "$out/timed" --force \
    >"$out/timed.log" 2>&1
echo "timed done: $(date -u +%FT%TZ) $(uptime)"
wait "$counted"
echo "counted done: $(date -u +%FT%TZ) $(uptime)"
python3 "$here/cost_model_cells.py" "$out/timed/summary.json" "$out/counted" >"$out/cells.json"
echo "wrote $out/cells.json"
