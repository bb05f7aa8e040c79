#!/bin/sh
# Time and memory of compare on one cell of RUNS runs a side: writes two
# summaries of lognormal runs (the candidate 1 % slower), then runs
# "compare A B" and "compare AB --by benchmark" under /usr/bin/time -v and
# prints the elapsed time and the peak resident memory of each.
# Usage: compare-scale.sh SWEEP_EXECUTABLE RUNS [DIR]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 SWEEP_EXECUTABLE RUNS [DIR]" >&2; exit 2; }
sweep=$1
runs=$2
dir=${3:-$(mktemp -d)}
mkdir -p "$dir"
python3 - "$dir" "$runs" <<'EOF'
import json, random, sys
out, runs = sys.argv[1], int(sys.argv[2])
random.seed(19)
def cell(benchmark, factor):
    values = [round(factor * random.lognormvariate(7.6, 0.1), 2) for _ in range(runs)]
    return {"benchmark": benchmark, "runtime": "system", "driver": "dummy", "width": 640, "height": 480,
            "depth": 16, "flags": "none", "sprites": 1000, "status": "ok", "runs": values,
            "rounds": list(range(runs))}
def summary(cells, benchmarks):
    return {"schema": "spritebench-sweep-summary", "schema_version": 2,
            "context": {"hostname": "scale", "cpu_model": "scale", "started": "2026-01-01T00:00:00.000Z",
                        "runtimes": [{"name": "system", "version": "1.2.15"}]},
            "benchmarks": [{"name": b, "path": "/" + b, "sha256": "0" * 64} for b in benchmarks],
            "cells": cells}
a, b = cell("a", 1.0), cell("b", 0.99)
for name, cells, benchmarks in (("a.json", [a], ["a"]), ("b.json", [dict(b, benchmark="a")], ["a"]),
                                ("ab.json", [a, b], ["a", "b"])):
    with open(out + "/" + name, "w") as f:
        json.dump(summary(cells, benchmarks), f)
EOF
measure() {
    /usr/bin/time -v "$@" >"$dir/out.txt" 2>"$dir/time.txt" || true
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt")
    echo "$*: $elapsed elapsed, $((rss / 1024)) MiB peak resident"
    tail -n 1 "$dir/out.txt"
}
ls -l "$dir"/a.json "$dir"/ab.json | awk '{print $5, $NF}'
measure "$sweep" compare "$dir/a.json" "$dir/b.json"
measure "$sweep" compare "$dir/ab.json" --by benchmark
