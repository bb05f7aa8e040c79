#!/bin/bash
# Measures how the kept callgrind files of a counted sweep of the default
# matrix add up: per file, callgrind's summary line against its totals line
# (the sum of the functions' own costs, which KCachegrind shows), in
# instructions and in estimated cycles, and the open calls left as calls=0
# (which callgrind_annotate reads as their caller's own cost).
#
# Usage: tools/measure/callgrind-totals.sh [BUILD_DIR] [OUTPUT_DIR] [SWEEP OPTIONS...]
# (defaults build and callgrind-totals-DATE); a --probe FILE among the
# options counts with another build of the frame probe. Prints one line per
# file and the largest differences.
set -euo pipefail
build=$(readlink -f "${1:-build}")
out=${2:-callgrind-totals-$(date +%Y%m%d-%H%M%S)}
shift $(($# < 2 ? $# : 2))
"$build/spritebench-sweep" --counted --image "$build/icon.bmp" --benchmark "$build/spritebench" \
    -o "$out" "$@" >"$out.log" 2>&1 || true
# Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw, as counted.cpp weighs them.
echo "file Ir_more Ir_percent cycles_percent calls0_lines" >"$out/totals.txt"
find "$out/callgrind" -name 'callgrind.out.run-*' | sort | while read -r file; do
    awk -v file="${file#"$out"/callgrind/}" '
        function cycles(v) {
            accesses = v[1] + v[2] + v[3]; l1 = v[4] + v[5] + v[6]; ll = v[7] + v[8] + v[9]
            return (accesses - l1) + 5 * (l1 - ll) + 35 * ll
        }
        /^summary:/ { for (i = 2; i <= NF; ++i) s[i - 1] = $i }
        /^totals:/ { for (i = 2; i <= NF; ++i) t[i - 1] = $i }
        /^calls=0 / { open_calls++ }
        END {
            printf "%s %d %.4f %.6f %d\n", file, t[1] - s[1], 100 * (t[1] - s[1]) / s[1],
                100 * (cycles(t) - cycles(s)) / cycles(s), open_calls
        }' "$file"
done >>"$out/totals.txt"
column -t "$out/totals.txt"
awk 'NR > 1 { ir = $3 < 0 ? -$3 : $3; c = $4 < 0 ? -$4 : $4
       if (ir > max_ir) max_ir = ir; if (c > max_c) max_c = c; calls += $5 }
     END { printf "largest: Ir %.4f %%, estimated cycles %.6f %%; calls=0 lines in all %d files: %d\n",
           max_ir, max_c, NR - 1, calls }' "$out/totals.txt"
