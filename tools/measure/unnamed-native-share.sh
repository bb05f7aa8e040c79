#!/bin/sh
# How much of a sampled run's native time perf leaves unnamed, before and
# after naming [unknown] frames by the unwind range holding them: a counted
# sweep with --native-profile of classic SDL at 32 bpp and of sdl12-compat
# at 16 bpp, 1000 sprites, every function kept. The grouping only renames
# [unknown] frames, so "before" is the same samples' [unknown] and
# range-named shares together. Also gives how much of the range-named time
# lies in functions the counted profile names the same (function and
# library), i.e. rows that line up.
#   tools/measure/unnamed-native-share.sh BUILD [OUT] [CORES] [SECONDS]
set -eu
build=${1:?usage: unnamed-native-share.sh BUILD [OUT] [CORES] [SECONDS]}
out=${2:-/tmp/unnamed-native-share}
cores=${3:-6-7}
seconds=${4:-5}
mkdir -p "$out"
uptime
compat=sdl12-compat=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sdl12-compat
for cell in "system 32 system" "sdl12-compat 16 $compat"; do
    set -- $cell
    taskset -c "$cores" "$build/spritebench-sweep" --benchmark "$build/spritebench" --image "$build/icon.bmp" \
        -r "$3" -d "$2" -n 1000 --counted --native-profile --profile-functions 1000 -t "$seconds" \
        -o "$out/$1-$2" --force >"$out/$1-$2.txt" 2>"$out/$1-$2.err"
done
uptime
python3 - "$out/system-32/summary.json" "$out/sdl12-compat-16/summary.json" <<'PY'
import json, re, sys
ranged = re.compile(r"0x[0-9a-f]{16}$")
for path in sys.argv[1:]:
    cell = json.load(open(path))["cells"][0]
    native = cell["native_profile"]
    counted = {(f["function"], f["library"]) for f in cell["profile"]}
    print("\n%s %s bpp: %d samples, %.1f %% unwound to main" %
          (cell["runtime"], cell["depth"], native["samples"], 100.0 * native["whole_chains"]))
    print("| library | [unknown] before % | [unknown] after % | named by range % | of which in counted rows % | functions named by range (in counted) |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    libraries = sorted({f["library"] for f in native["functions"]})
    for library in libraries:
        rows = [f for f in native["functions"] if f["library"] == library]
        unknown = sum(f["self"] for f in rows if f["function"] == "[unknown]")
        named = [f for f in rows if ranged.match(f["function"])]
        share = sum(f["self"] for f in named)
        lined = sum(f["self"] for f in named if (f["function"], library) in counted)
        if unknown + share == 0.0:
            continue
        print("| %s | %.1f | %.1f | %.1f | %.1f | %d (%d) |" %
              (library, 100.0 * (unknown + share), 100.0 * unknown, 100.0 * share, 100.0 * lined, len(named),
               sum(1 for f in named if (f["function"], library) in counted)))
PY
