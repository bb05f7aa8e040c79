#!/bin/sh
# The counted model against the machine's time: the same cells timed
# (paired by round, pinned to one core) and counted, and for each pair of
# cells a user would compare (runtime against runtime, depth against
# depth) the native ratio of costs beside the counted one and their
# disagreement. Prints a Markdown table; keeps both summaries in OUT.
#   tools/measure/count-vs-time.sh BUILD [OUT] [CORE]
set -eu
build=${1:?usage: count-vs-time.sh BUILD [OUT] [CORE]}
out=${2:-/tmp/count-vs-time}
core=${3:-3}
sweep=$build/spritebench-sweep
bench=$build/spritebench
mkdir -p "$out"
uptime
taskset -c "$core" "$sweep" --benchmark "$bench" -d 8,32 -n 1000 -t 1 --runs 6 --warmups 1 \
    -o "$out/timed" --force >/dev/null
taskset -c "$core" "$sweep" --benchmark "$bench" -d 8,32 -n 1000 --counted --frames 4 --runs 2 --warmups 0 \
    -o "$out/counted" --force >/dev/null
uptime
python3 - "$out/timed/summary.json" "$out/counted/summary.json" <<'PY'
import json, sys, itertools
timed = json.load(open(sys.argv[1]))["cells"]
counted = json.load(open(sys.argv[2]))["cells"]
key = lambda c: (c["runtime"], c["depth"])
fps = {key(c): c["median"] for c in timed}
lo = {key(c): c["min"] for c in timed}
hi = {key(c): c["max"] for c in timed}
cyc = {key(c): c["counted"]["estimated_cycles"] for c in counted}
print("| pair | native cost ratio (min-max) | counted ratio | counted / native |")
print("| --- | ---: | ---: | ---: |")
for a, b in itertools.combinations(sorted(fps), 2):
    if a[0] != b[0] and a[1] != b[1]:
        continue
    native = fps[a] / fps[b]            # cost of b over cost of a
    span = (lo[a] / hi[b], hi[a] / lo[b])
    model = cyc[b] / cyc[a]
    print(f"| {b[0]} {b[1]} bpp / {a[0]} {a[1]} bpp | {native:.2f} ({span[0]:.2f}-{span[1]:.2f}) "
          f"| {model:.2f} | {model / native:.2f} |")
PY
