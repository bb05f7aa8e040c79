#!/bin/sh
# What one `history add` costs on a store of ENTRIES entries of the example
# sweep's 18 cells, for two builds of spritebench-sweep in turn: each build
# makes its own store of the same summaries, then PAIRS times, alternately,
# adds one more summary to a fresh copy of its store. Prints each pair's
# elapsed milliseconds and their ratio (B / A); compare only the ratios, as
# the machine's speed swings.
#   tools/measure/history-add-cost.sh SWEEP_A SWEEP_B [ENTRIES] [PAIRS]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 SWEEP_A SWEEP_B [ENTRIES] [PAIRS]" >&2; exit 2; }
a=$(readlink -f "$1")
b=$(readlink -f "$2")
entries=${3:-200}
pairs=${4:-10}
tools=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
python3 - "$tools/../../sweep/example/summary.json" "$entries" <<'PY'
import copy, json, random, sys
example, entries = json.load(open(sys.argv[1])), int(sys.argv[2])
random.seed(26)
for entry in range(entries + 1):
    summary = copy.deepcopy(example)
    summary["context"]["started"] = "2027-01-01T%02d:%02d:%02d.000Z" % (entry // 3600, entry // 60 % 60, entry % 60)
    for cell in summary["cells"]:
        factor = random.lognormvariate(0.0, 0.02)
        cell["runs"] = [round(v * factor, 2) for v in cell["runs"]]
        for key in ("median", "min", "max", "q1", "q3", "iqr", "mad"):
            if cell.get(key) is not None:
                cell[key] *= factor
    json.dump(summary, open("e%04d.json" % entry, "w"))
PY
last=$(printf 'e%04d.json' "$entries")
for build in a b; do
    eval sweep=\$$build
    for summary in e*.json; do
        [ "$summary" = "$last" ] || "$sweep" history add "$summary" --store "$build.sqlite" --commit "${summary%.json}" >/dev/null
    done
done
elapsed_ms() {
    cp "$2.sqlite" copy.sqlite
    start=$(date +%s%N)
    "$1" history add "$last" --store copy.sqlite --commit last >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}
for pair in $(seq "$pairs"); do
    ta=$(elapsed_ms "$a" a)
    tb=$(elapsed_ms "$b" b)
    echo "pair $pair: A $ta ms, B $tb ms, B/A $(echo "scale=2; $tb / $ta" | bc)"
done
