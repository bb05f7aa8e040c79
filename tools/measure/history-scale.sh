#!/bin/sh
# Time and memory of the history's commands on a wall-clock store of
# ENTRIES entries of the example sweep's 18 cells: each entry the example
# with its runs and measures scaled by a lognormal 2 % (the drift between
# sweeps), the cells of 1000 sprites 10 % slower from two thirds of the
# way on. Adds them one by one ("history add --commit eN"), then runs show,
# check, report and export under /usr/bin/time -v and prints the elapsed
# time, CPU seconds and peak resident memory of each, and the size of what
# show and report write.
# Usage: history-scale.sh SWEEP_EXECUTABLE ENTRIES [DIR]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 SWEEP_EXECUTABLE ENTRIES [DIR]" >&2; exit 2; }
sweep=$(readlink -f "$1")
entries=$2
dir=$(readlink -f -m "${3:-$(mktemp -d)}")
tools=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir/summaries"
# Outside a git work tree, so that --commit takes a name as given.
cd "$dir"
rm -f "$dir/store.sqlite"
python3 - "$tools/../../sweep/example/summary.json" "$dir/summaries" "$entries" <<'PY'
import copy, json, random, sys
example, out, entries = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3])
random.seed(27)
stats = ("median", "min", "max", "q1", "q3", "iqr", "mad")
for entry in range(entries):
    summary = copy.deepcopy(example)
    summary["context"]["started"] = "2027-01-01T00:00:00.000Z".replace("00:00:00", "%02d:%02d:%02d" % (
        entry // 3600, entry // 60 % 60, entry % 60))
    drift = random.lognormvariate(0.0, 0.02)
    for cell in summary["cells"]:
        factor = drift * random.lognormvariate(0.0, 0.01)
        if cell["sprites"] == 1000 and entry >= 2 * entries // 3:
            factor *= 0.9
        cell["runs"] = [round(v * factor * random.lognormvariate(0.0, 0.005), 2) for v in cell["runs"]]
        for key in stats:
            if cell.get(key) is not None:
                cell[key] *= factor
        for usage in cell.get("usage", {}).values():
            usage["runs"] = [v * random.lognormvariate(0.0, 0.02) for v in usage["runs"]]
            usage["median"] = sorted(usage["runs"])[len(usage["runs"]) // 2]
    with open("%s/e%04d.json" % (out, entry), "w") as f:
        json.dump(summary, f)
PY
start=$(date +%s%N)
for summary in "$dir"/summaries/e*.json; do
    name=$(basename "$summary" .json)
    "$sweep" history add "$summary" --store "$dir/store.sqlite" --commit "$name" >/dev/null
done
end=$(date +%s%N)
echo "$entries entries added: $(( (end - start) / 1000000 / entries )) ms an add"
measure() {
    /usr/bin/time -v "$@" >"$dir/out.txt" 2>"$dir/time.txt" || true
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time.txt")
    user=$(sed -n 's/.*User time (seconds): //p' "$dir/time.txt")
    system=$(sed -n 's/.*System time (seconds): //p' "$dir/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt")
    echo "history $3: $elapsed elapsed, $user + $system CPU s, $((rss / 1024)) MiB peak resident, $(wc -c <"$dir/out.txt") bytes out"
}
measure "$sweep" history show --store "$dir/store.sqlite"
measure "$sweep" history check --store "$dir/store.sqlite"
rm -rf "$dir/page"
measure "$sweep" history report --store "$dir/store.sqlite" -o "$dir/page"
echo "history.html: $(wc -c <"$dir/page/history.html") bytes"
measure "$sweep" history export --store "$dir/store.sqlite" --json "$dir/series.json"
