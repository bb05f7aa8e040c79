#!/bin/sh
# Where the frame goes by the count and by native time, side by side:
# a counted sweep with --native-profile of both runtimes at 16 and 32 bpp,
# 1000 sprites, run twice, so that the native shares of two sampled runs
# of each cell show how far they agree. Prints each cell's SDL calls and
# libraries (counted %, native % of the first sweep, native % of the
# second); keeps both output directories in OUT.
#   tools/measure/native-beside-counted.sh BUILD [OUT] [CORES] [SECONDS]
set -eu
build=${1:?usage: native-beside-counted.sh BUILD [OUT] [CORES] [SECONDS]}
out=${2:-/tmp/native-beside-counted}
cores=${3:-8-9}
seconds=${4:-5}
sweep=$build/spritebench-sweep
mkdir -p "$out"
uptime
for pass in 1 2; do
    taskset -c "$cores" "$sweep" --benchmark "$build/spritebench" --image "$build/icon.bmp" -d 16,32 -n 1000 \
        --counted --native-profile -t "$seconds" -o "$out/sweep-$pass" --force >"$out/terminal-$pass.txt" 2>/dev/null
done
uptime
python3 - "$out/sweep-1/summary.json" "$out/sweep-2/summary.json" <<'PY'
import json, sys
first, second = (json.load(open(path))["cells"] for path in sys.argv[1:3])
def key(cell):
    return "%s %s bpp" % (cell["runtime"], cell["depth"])
def share(rows, name, field):
    for row in rows:
        if (row.get("function") or row.get("library")) == name:
            return 100.0 * row[field]
    return None
def text(value):
    return "–" if value is None else "%.1f" % value
for a, b in zip(first, second):
    frame = a["counted"]["estimated_cycles"]
    pa, pb = a["native_profile"], b["native_profile"]
    print("\n%s, %d and %d samples" % (key(a), pa["samples"], pb["samples"]))
    print("| SDL call or library | counted % | native % (1) | native % (2) |")
    print("| --- | ---: | ---: | ---: |")
    names = [c["function"] for c in pa["sdl_calls"]]
    names += [c["function"] for c in a["sdl_calls"] if c["function"] not in names]
    for name in names:
        counted = next((100.0 * c["inclusive"] / frame for c in a["sdl_calls"] if c["function"] == name), None)
        print("| %s | %s | %s | %s |" % (name, text(counted), text(share(pa["sdl_calls"], name, "inclusive")),
                                         text(share(pb["sdl_calls"], name, "inclusive"))))
    for lib in pa["libraries"]:
        name = lib["library"]
        counted = next((100.0 * l["self"] / frame for l in a["profile_libraries"] if l["library"] == name), None)
        print("| %s | %s | %s | %s |" % (name, text(counted), text(share(pa["libraries"], name, "self")),
                                         text(share(pb["libraries"], name, "self"))))
PY
