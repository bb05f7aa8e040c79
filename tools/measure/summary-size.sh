#!/bin/sh
# Bytes a cell adds to summary.json: two sweeps of a stand-in benchmark,
# one cell and CELLS cells of RUNS runs each, and the difference per cell.
# Behind the size limit compare reads summaries with.
#   tools/measure/summary-size.sh [-c CELLS] [-n RUNS] [SWEEP]
set -eu
cells=10
runs=9
while getopts c:n: option; do
    case $option in
        c) cells=$OPTARG ;;
        n) runs=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
sweep=${1:-build/spritebench-sweep}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'BM' > "$work/icon.bmp"
cat > "$work/bench" <<'SCRIPT'
#!/bin/sh
trap 'printf "Screen is at 8 bits per pixel\n1234.56 frames per second\n" > stdout.txt; exit 0' TERM
while :; do sleep 0.01; done
SCRIPT
chmod +x "$work/bench"

counts=$(seq -s, 1 "$cells")
summary_bytes() {
    "$sweep" --benchmark "$work/bench" --image "$work/icon.bmp" -d 8 -n "$1" -r system -t 0.05 \
        --runs "$runs" --warmups 0 -o "$work/$2" >/dev/null 2>&1
    wc -c < "$work/$2/summary.json"
}
one=$(summary_bytes 1 one)
many=$(summary_bytes "$counts" many)
echo "1 cell: $one bytes; $cells cells: $many bytes; $(( (many - one) / (cells - 1) )) bytes per cell of $runs runs"
