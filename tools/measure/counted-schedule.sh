#!/bin/sh
# How well a counted sweep fills its cores: the default matrix counted with
# --jobs JOBS, its wall time against its CPU seconds (the sweep's and its
# runs') over JOBS; then the same plan as four shards started together
# through GNU parallel with the default jobs, against the one sweep. Pin it
# to the cores to measure on: taskset -c 8-10 tools/measure/counted-schedule.sh build
#   tools/measure/counted-schedule.sh BUILD [JOBS]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [JOBS]" >&2; exit 2; }
sweep=$(readlink -f "$1/spritebench-sweep")
jobs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(uptime)"
/usr/bin/time -f "%e %U %S" -o "$work/one.time" "$sweep" --counted --jobs "$jobs" -o "$work/one" >/dev/null 2>"$work/one.err" ||
    { tail -n 5 "$work/one.err" >&2; exit 1; }
read -r wall user system <"$work/one.time"
awk -v w="$wall" -v u="$user" -v s="$system" -v j="$jobs" 'BEGIN {
    printf "one sweep, --jobs %d: %.1f s wall, %.1f CPU s, wall / (CPU / %d) = %.2f\n", j, w, u + s, j, w / ((u + s) / j) }'
start=$(date +%s%N)
parallel "$sweep" --counted --shard {}/4 -o "$work/shard-{}" ">/dev/null" "2>$work/shard-{}.err" ::: 1 2 3 4 ||
    { tail -n 5 "$work"/shard-*.err >&2; exit 1; }
end=$(date +%s%N)
awk -v s="$start" -v e="$end" -v w="$wall" 'BEGIN {
    printf "four shards through parallel: %.1f s wall, %.2f times the one sweep\n", (e - s) / 1e9, (e - s) / 1e9 / w }'
grep -h '"jobs"' "$work"/shard-*/summary.json "$work/one/summary.json" | tr -d ' ,' | sort | uniq -c | sed 's/^/jobs recorded: /'
echo "load: $(uptime)"
