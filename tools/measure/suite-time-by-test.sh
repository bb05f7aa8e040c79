#!/bin/sh
# Where two build trees' suites spend their time: runs each tree's whole
# suite once, alternately, and sums ctest's time of each test over the tests
# both trees have (by name), and over those only one has, so that a change in
# the suite's wall time can be told from tests that were added or removed.
#   tools/measure/suite-time-by-test.sh BUILD_A BUILD_B [PAIRS [JOBS [CORES]]]
# e.g. tools/measure/suite-time-by-test.sh /tmp/before/build build 1 1 0-1
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD_A BUILD_B [PAIRS [JOBS [CORES]]]" >&2; exit 2; }
a=$1
b=$2
pairs=${3:-1}
jobs=${4:-1}
cores=${5:-0-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SPRITEBENCH_REQUIRE_DISPLAY=1 SPRITEBENCH_REQUIRE_BROWSER=1
i=1
while [ "$i" -le "$pairs" ]; do
    for side in a b; do
        if [ "$side" = a ]; then build=$a; else build=$b; fi
        load=$(cut -d' ' -f1 /proc/loadavg)
        start=$(date +%s.%N)
        taskset -c "$cores" ctest --test-dir "$build" -j "$jobs" >"$out/$side-$i.log" 2>&1 || true
        end=$(date +%s.%N)
        printf '%s pair %d: %.1f s wall (load %s)\n' "$build" "$i" "$(awk "BEGIN { print $end - $start }")" "$load"
    done
    i=$((i + 1))
done
python3 - "$out" "$pairs" "$a" "$b" <<'EOF'
import re, sys
out, pairs, a, b = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
line = re.compile(r"Test +#\d+: (.+?) \.+.*?(Passed|Failed|Skipped|\*\*\*\w+|Not Run).*?([0-9.]+) sec")
for i in range(1, pairs + 1):
    times = {}
    for side in "ab":
        found = {}
        for text in open(f"{out}/{side}-{i}.log", errors="replace"):
            m = line.search(text)
            if m:
                found[m.group(1).strip()] = float(m.group(3))
        times[side] = found
    both = times["a"].keys() & times["b"].keys()
    only_a = times["a"].keys() - both
    only_b = times["b"].keys() - both
    def total(side, names):
        return sum(times[side][n] for n in names)
    print(f"pair {i}: {len(times['a'])} tests in {a}, {len(times['b'])} in {b}, {len(both)} in both")
    print(f"  in both: {total('a', both):.1f} s in {a}, {total('b', both):.1f} s in {b}, "
          f"ratio {total('b', both) / max(total('a', both), 1e-9):.3f}")
    print(f"  only in {a}: {len(only_a)} tests, {total('a', only_a):.1f} s")
    print(f"  only in {b}: {len(only_b)} tests, {total('b', only_b):.1f} s")
    slowest = sorted(only_b, key=lambda n: -times["b"][n])[:8]
    for n in slowest:
        print(f"    {times['b'][n]:6.2f} s  {n}")
EOF
