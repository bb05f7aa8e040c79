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
printf "Screen is at 8 bits per pixel\n" > stdout.txt
trap 'printf "1000.00 frames per second\n" >> stdout.txt; exit 0' TERM
while :; do sleep 0.01; done
SCRIPT
chmod +x "$work/bench/spritebench"

run_seconds=0.05
round=1
while [ "$round" -le "$rounds" ]; do
    for sweep in "$@"; do
        rm -rf "$work/out"
        start=$(date +%s%N)
        status=0
        "$sweep" --benchmark "$work/bench/spritebench" -d 8 -n 10 -r system -t "$run_seconds" \
            --runs "$runs" --warmups 0 -o "$work/out" > "$work/sweep.out" 2>&1 || status=$?
        end=$(date +%s%N)
        ok=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "status") c = i; next } $c == "ok" { ++n } END { print n + 0 }' \
            "$work/out/runs.csv" 2>/dev/null || echo 0)
        if [ "$status" -ne 0 ] || [ "$ok" -ne "$runs" ]; then
            echo "$sweep: exit status $status, $ok of $runs runs ok:" >&2
            tail -n 5 "$work/sweep.out" >&2
            exit 1
        fi
        awk -v s="$start" -v e="$end" -v n="$runs" -v t="$run_seconds" -v name="$sweep" -v r="$round" \
            'BEGIN { printf "round %d  %-50s %6.1f ms per run beyond its time\n", r, name, ((e - s) / 1e6 - n * t * 1000) / n }'
    done
    round=$((round + 1))
done
