#!/bin/sh
# Whether a fixed sprite placement (--placement-seed) narrows the spread of a
# cell: small sweeps with and without it, alternating in a shuffled order
# round after round so that both see the same machine, then per cell the
# median absolute deviation (as % of the median) and the range (max - min,
# as % of the median) of each sweep, and their medians over the rounds.
#
#   tools/measure/placement-spread.sh [BUILD_DIR]   (ROUNDS, RUNS, SECONDS_PER_RUN, COUNTS, RUNTIMES from the environment)
#
# Needs jq.
set -eu
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-5}
runs=${RUNS:-9}
seconds=${SECONDS_PER_RUN:-1}
counts=${COUNTS:-100,1000}
runtimes=${RUNTIMES:-system}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

round=1
while [ "$round" -le "$rounds" ]; do
    for condition in $(printf 'fixed\nfree\n' | shuf); do
        placement=""
        [ "$condition" = fixed ] && placement="--placement-seed 1"
        # shellcheck disable=SC2086
        SDL_VIDEODRIVER=dummy "$build/spritebench-sweep" -r "$runtimes" -d 8 -n "$counts" -t "$seconds" \
            --runs "$runs" --warmups 1 $placement -o "$work/$round-$condition" >/dev/null 2>&1 || true
    done
    round=$((round + 1))
done

for condition in fixed free; do
    for summary in "$work"/*-"$condition"/summary.json; do
        jq -r --arg c "$condition" '.cells[] | select(.median > 0) |
            "\(.key)\t\($c)\t\(.mad_percent)\t\(100 * (.max - .min) / .median)"' "$summary"
    done
done | sort | awk -F '\t' '
    function median(list, n,    sorted, i, j, t) {
        for (i = 1; i <= n; i++) sorted[i] = list[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
        return (n % 2) ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    }
    { key = $1 "\t" $2; n[key]++; mad[key, n[key]] = $3; range[key, n[key]] = $4; keys[key] = 1 }
    END {
        for (key in keys) {
            for (i = 1; i <= n[key]; i++) { m[i] = mad[key, i]; r[i] = range[key, i] }
            split(key, part, "\t")
            printf "%-40s %-5s sweeps %d: median MAD %.2f %%, median range %.2f %%\n", part[1], part[2], n[key], median(m, n[key]), median(r, n[key])
        }
    }' | sort
