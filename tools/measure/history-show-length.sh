#!/bin/sh
# How long `history show` is, against every series in full: a store of
# ENTRIES entries (default 14) of the example sweep's first two cells, the
# first of them 20 % slower with half again its resource usage from entry 9
# on. Prints the lines of `history show`, the lines every series in full
# takes (each measure's `show --measure NAME`, without its first line, plus
# one), and the page's lede.
#   tools/measure/history-show-length.sh SWEEP_EXECUTABLE [ENTRIES]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 SWEEP_EXECUTABLE [ENTRIES]" >&2; exit 2; }
sweep=$(readlink -f "$1")
entries=${2:-14}
tools=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
python3 - "$tools/../../sweep/example/summary.json" "$entries" <<'PY'
import copy, json, os, sys
example, entries = json.load(open(sys.argv[1])), int(sys.argv[2])
example["cells"] = example["cells"][:2]
for entry in range(entries):
    summary = copy.deepcopy(example)
    summary["context"]["started"] = "2026-12-25T03:%02d:28.277Z" % entry
    for index, cell in enumerate(summary["cells"]):
        stepped = index == 0 and entry >= 8
        factor = (0.8 if stepped else 1.0) * (1 + 0.003 * (entry % 3))
        cell["runs"] = [run * factor for run in cell["runs"]]
        for key in ("median", "min", "max", "q1", "q3", "iqr", "mad"):
            cell[key] *= factor
        if stepped:
            for usage in cell["usage"].values():
                usage["runs"] = [value * 1.5 for value in usage["runs"]]
                usage["median"] *= 1.5
    os.makedirs("s%02d" % entry)
    json.dump(summary, open("s%02d/summary.json" % entry, "w"))
PY
for sweep_dir in s*; do
    "$sweep" history add "$sweep_dir" --store h.sqlite >/dev/null
done
echo "show: $("$sweep" history show --store h.sqlite | wc -l) lines"
full=1
for measure in fps user_s system_s max_rss_kib voluntary_switches involuntary_switches; do
    full=$((full + $("$sweep" history show --store h.sqlite --measure "$measure" | tail -n +2 | wc -l)))
done
echo "every series in full: $full lines"
"$sweep" history report --store h.sqlite -o page >/dev/null
sed -n 's/.*<p class="lede">\([^<]*\)<.*/page: \1/p' page/history.html
