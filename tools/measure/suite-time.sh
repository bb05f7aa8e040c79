#!/bin/sh
# Wall time of the whole test suite in two build trees, run alternately so
# that each pair shares the machine's state; prints one line per run and the
# load before each.
#   tools/measure/suite-time.sh BUILD_A BUILD_B [PAIRS [JOBS [CORES [REGEX]]]]
# e.g. tools/measure/suite-time.sh /tmp/before/build build 3 3 12-14; REGEX keeps
# the tests whose names it matches (ctest -R). Run it under
# flock /tmp/spritebench-measure.lock when others measure on the same cores.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD_A BUILD_B [PAIRS [JOBS [CORES [REGEX]]]]" >&2; exit 2; }
a=$1
b=$2
pairs=${3:-3}
jobs=${4:-3}
cores=${5:-12-14}
regex=${6:-.}
export SPRITEBENCH_REQUIRE_DISPLAY=1 SPRITEBENCH_REQUIRE_BROWSER=1
i=1
while [ "$i" -le "$pairs" ]; do
    for build in "$a" "$b"; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        start=$(date +%s.%N)
        if taskset -c "$cores" ctest --test-dir "$build" -j "$jobs" -R "$regex" >/dev/null 2>&1; then verdict=passed; else verdict=FAILED; fi
        end=$(date +%s.%N)
        printf '%s pair %d: %.1f s (%s, load %s)\n' "$build" "$i" "$(awk "BEGIN { print $end - $start }")" "$verdict" "$load"
    done
    i=$((i + 1))
done
