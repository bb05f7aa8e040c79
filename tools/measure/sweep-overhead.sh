#!/bin/sh
# The sweep's overhead per run: wall time of a sweep beyond its runs' own
# time, with a stand-in benchmark that reports at once when told to stop.
# Give one or more spritebench-sweep executables; they take turns, round
# after round, and each round prints milliseconds per run for each.
#   tools/measure/sweep-overhead.sh [-r ROUNDS] [-n RUNS] SWEEP...
set -eu
rounds=5
runs=40
while getopts r:n: option; do
    case $option in
        r) rounds=$OPTARG ;;
        n) runs=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-r ROUNDS] [-n RUNS] SWEEP..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bench"
printf 'BM' > "$work/bench/icon.bmp"
cat > "$work/bench/spritebench" <<'SCRIPT'
#!/bin/sh
trap 'printf "Screen is at 8 bits per pixel\n1000.00 frames per second\n" > stdout.txt; exit 0' TERM
while :; do sleep 0.01; done
SCRIPT
chmod +x "$work/bench/spritebench"

run_seconds=0.05
round=1
while [ "$round" -le "$rounds" ]; do
    for sweep in "$@"; do
        rm -rf "$work/out"
        start=$(date +%s%N)
        "$sweep" --benchmark "$work/bench/spritebench" -d 8 -n 10 -r system -t "$run_seconds" \
            --runs "$runs" --warmups 0 -o "$work/out" > /dev/null 2>&1
        end=$(date +%s%N)
        awk -v s="$start" -v e="$end" -v n="$runs" -v t="$run_seconds" -v name="$sweep" -v r="$round" \
            'BEGIN { printf "round %d  %-50s %6.1f ms per run beyond its time\n", r, name, ((e - s) / 1e6 - n * t * 1000) / n }'
    done
    round=$((round + 1))
done
