#!/bin/bash
# Builds series of history entries that anyone can rebuild: a throwaway git
# repository whose 30 commits each hold a wrapper of the benchmark (the
# stand-in for a change of the program), a sweep of every commit, and
# `history add --check` of each into a store, in commit order.
#
#   tools/measure/history-series.sh wall-clock BUILD OUT   # 30 A/A and 30 A/B sweeps, interleaved
#   tools/measure/history-series.sh paired BUILD OUT       # the same, each sweep also running the real
#                                                  # benchmark as "ref", added with --reference ref
#                                                  # (RUNS=N measured runs per cell, default 9)
#   tools/measure/history-series.sh counted BUILD OUT      # the same, counted under callgrind
#   tools/measure/history-series.sh replay BUILD OUT       # the stores made again from OUT's sweeps
#   tools/measure/history-series.sh store BUILD OUT        # concurrent and killed adds of OUT's sweeps
#
# A/B: wall-clock, 10 % more sprites from entry 20 on (1000 -> 1100);
# counted, steps of about 0.2 % and 1 % in the counted work: 1002 sprites
# from entry 20 and 1014 from entry 25. A frame has a fixed part, so a
# sprite more costs about 0.088 % of the work of 1000 (1002 is +0.176 %,
# 1010 is +0.88 %), and 1014 against 1002 is about +1.06 %.
# A/A: 1000 sprites in every commit.
# Wall-clock sweeps run on cores 12-14 under the shared measuring lock.
# OUT/<series>/ gets the store, checks.csv (entry, exit status of
# `history add --check --fail-if-slower 1` as each entry was added, and of
# `history check --fail-if-slower 0.5` then),
# show.txt, series.json, series.csv and history.html.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 wall-clock|paired|counted|replay|store BUILD OUT" >&2; exit 2; }
kill_at_write=$(readlink -f "$2/tests/sweep/libkill_at_write.so" || true)
mode=$1
out=$(readlink -f -m "$3")
tools=$(cd "$(dirname "$0")/.." && pwd)
entries=30
runs=${RUNS:-9} # measured runs per cell of a paired sweep
# A copy of the build, so that rebuilding meanwhile changes nothing here.
mkdir -p "$out/bin"
cp "$2/spritebench-sweep" "$2/spritebench" "$2/icon.bmp" "$2/libspritebench-probe.so" "$out/bin/"
build="$out/bin"
sweep="$build/spritebench-sweep"
real="$build/spritebench"
export TMPDIR="$out/tmp"
mkdir -p "$TMPDIR"

# The sprite count of entry $2 in series $1.
count_of() {
    local series=$1 entry=$2
    case "$mode/$series" in
        */aa) echo 1000 ;;
        wall-clock/ab | paired/ab) [ "$entry" -ge 20 ] && echo 1100 || echo 1000 ;;
        counted/ab) if [ "$entry" -ge 25 ]; then echo 1014; elif [ "$entry" -ge 20 ]; then echo 1002; else echo 1000; fi ;;
    esac
}

# A repository of 30 commits, each with a wrapper that execs the real
# benchmark with that entry's sprite count in place of the sweep's.
make_repository() {
    local series=$1 repo="$out/$1/repo"
    rm -rf "$out/$series"
    mkdir -p "$repo"
    git -C "$repo" init -q
    for entry in $(seq 1 $entries); do
        cat >"$repo/bench.sh" <<SCRIPT
#!/bin/bash
# Commit $entry of series $series: the benchmark with $(count_of "$series" "$entry") sprites.
args=("\$@")
args[-1]=$(count_of "$series" "$entry")
exec "$real" "\${args[@]}"
SCRIPT
        chmod +x "$repo/bench.sh"
        git -C "$repo" add bench.sh
        # Fixed dates and names: the same commits every time.
        GIT_AUTHOR_DATE="2026-01-01T00:$(printf %02d "$entry"):00Z" GIT_COMMITTER_DATE="2026-01-01T00:$(printf %02d "$entry"):00Z" \
            git -C "$repo" -c user.name=series -c user.email=series@localhost commit -q -m "entry $entry"
    done
    git -C "$repo" rev-list --reverse HEAD >"$out/$series/commits.txt"
    echo "entry,status_at_1_pct,status_at_0.5_pct" >"$out/$series/checks.csv"
    [ "$mode" = paired ] && touch "$out/$series/paired"
    return 0
}

run_entry() {
    local series=$1 entry=$2 repo="$out/$1/repo" dir="$out/$1/sweeps/$(printf %02d "$2")"
    git -C "$repo" checkout -q "$(sed -n "${entry}p" "$out/$series/commits.txt")"
    mkdir -p "$(dirname "$dir")"
    if [ "$mode" = wall-clock ]; then
        flock /tmp/spritebench-measure.lock taskset -c 12-14 "$sweep" -r system -d 8 -n 1000 -t 0.5 --runs 9 \
            --warmups 1 --cpus 12-14 --seed "$entry" --benchmark "bench=$repo/bench.sh" --image "$build/icon.bmp" \
            -o "$dir" >"$dir.log" 2>&1
    elif [ "$mode" = paired ]; then
        # The real benchmark beside the commit's, back to back in every round.
        flock /tmp/spritebench-measure.lock taskset -c 12-14 "$sweep" -r system -d 8 -n 1000 -t 0.3 --runs "$runs" \
            --warmups 1 --cpus 12-14 --seed "$entry" --benchmark "ref=$real" --benchmark "bench=$repo/bench.sh" \
            --image "$build/icon.bmp" -o "$dir" >"$dir.log" 2>&1
    else
        taskset -c 0-11 "$sweep" --counted -r system -d 8 -n 1000 --seed "$entry" \
            --benchmark "bench=$repo/bench.sh" --image "$build/icon.bmp" -o "$dir" >"$dir.log" 2>&1
    fi
    add_entry "$series" "$entry"
}

# history add --check of entry $2 into series $1's store, from its commit.

add_entry() {
    local series=$1 entry=$2 repo="$out/$1/repo" dir="$out/$1/sweeps/$(printf %02d "$2")"
    local reference=()
    [ -f "$out/$series/paired" ] && reference=(--reference ref)
    git -C "$repo" checkout -q "$(sed -n "${entry}p" "$out/$series/commits.txt")"
    local status=0 half=0
    (cd "$repo" && "$sweep" history add "$dir" --store "$out/$series/store.sqlite" --label "entry $entry" \
        "${reference[@]}" --check --fail-if-slower 1) >>"$out/$series/add.log" 2>&1 || status=$?
    "$sweep" history check --store "$out/$series/store.sqlite" --fail-if-slower 0.5 >>"$out/$series/add.log" 2>&1 ||
        half=$?
    echo "$entry,$status,$half" >>"$out/$series/checks.csv"
}

# What a reader meets on the page at a desktop's and a phone's width, as the
# tests' check page finds it (page-check.json), and screenshots of both.
check_page() {
    local page=$1 dir=$2 profile
    command -v chromium >/dev/null || { echo "chromium is missing: page not checked"; return 0; }
    profile=$(mktemp -d)
    chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run \
        --disable-quic --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" --allow-file-access-from-files --dump-dom \
        "file://$tools/../tests/support/page_check.html?table=change-points&page=file://$page" 2>/dev/null |
        sed -n 's/.*<pre id="result">\(.*\)<\/pre>.*/\1/p' | sed 's/&quot;/"/g' >"$dir/page-check.json"
    rm -rf "$profile"
    "$tools/example/page-screenshot.sh" "$page" "$dir/history-1280.png" 1280 2000 >/dev/null
    "$tools/example/page-screenshot.sh" "$page" "$dir/history-375.png" 375 2000 >/dev/null
}

finish() {
    local series=$1 store="$out/$1/store.sqlite"
    "$sweep" history show --store "$store" >"$out/$series/show.txt"
    "$sweep" history export --store "$store" --json "$out/$series/series.json" --csv "$out/$series/series.csv"
    "$sweep" history report --store "$store" -o "$out/$series" >/dev/null
    check_page "$out/$series/history.html" "$out/$series"
    echo "== $series: checks after each entry (entry,status)"
    tr '\n' ' ' <"$out/$series/checks.csv"
    echo
    grep -E "change at|no change points" "$out/$series/show.txt" || true
}

# Two adders started together on a new store both land; an add killed
# (SIGKILL) after its second write to the store leaves it as it was.
store_checks() {
    local dir="$out/store-checks" series=aa
    rm -rf "$dir" && mkdir -p "$dir"
    local first="$out/$series/sweeps/01" second="$out/$series/sweeps/02"
    "$sweep" history add "$first" --store "$dir/together.sqlite" >"$dir/first.log" 2>&1 &
    local one=$!
    "$sweep" history add "$second" --store "$dir/together.sqlite" >"$dir/second.log" 2>&1 &
    local two=$! status_one=0 status_two=0
    wait "$one" || status_one=$?
    wait "$two" || status_two=$?
    "$sweep" history export --store "$dir/together.sqlite" --csv "$dir/together.csv"
    echo "== two adders together: exit $status_one and $status_two, $(($(wc -l <"$dir/together.csv") - 1)) rows in its export (a row per entry and series)"

    local rest=()
    for entry in $(seq 3 $entries); do rest+=("$out/$series/sweeps/$(printf %02d "$entry")"); done
    "$sweep" history add "${rest[@]}" --store "$dir/together.sqlite" >/dev/null
    "$sweep" history export --store "$dir/together.sqlite" --csv "$dir/before.csv"
    local status=0
    KILL_AT_WRITE_PATH="$dir/together.sqlite" KILL_AT_WRITE_COUNT=2 LD_PRELOAD="$kill_at_write" \
        "$sweep" history add "$out/ab/sweeps/01" "$out/ab/sweeps/02" --store "$dir/together.sqlite" \
        >/dev/null 2>&1 || status=$?
    "$sweep" history export --store "$dir/together.sqlite" --csv "$dir/after.csv"
    if cmp -s "$dir/before.csv" "$dir/after.csv"; then same="the store as it was"; else same="THE STORE CHANGED"; fi
    echo "== add killed at its second write to the store: exit $status, $same ($(($(wc -l <"$dir/after.csv") - 1)) rows)"
}

# The whole script is read before any of it runs, so that editing it
# meanwhile cannot change a run under way.
main() {
uptime
if [ "$mode" = store ]; then
    store_checks
    exit 0
fi
if [ "$mode" = replay ]; then
    for series in aa ab; do
        rm -f "$out/$series/store.sqlite" "$out/$series/add.log"
        echo "entry,status_at_1_pct,status_at_0.5_pct" >"$out/$series/checks.csv"
        for entry in $(seq 1 $entries); do add_entry "$series" "$entry"; done
        finish "$series"
    done
    exit 0
fi
for series in aa ab; do make_repository "$series"; done
for entry in $(seq 1 $entries); do
    # The two series take turns, so that both see the machine's moments alike.
    for series in aa ab; do run_entry "$series" "$entry"; done
done
for series in aa ab; do finish "$series"; done
uptime
}

main
exit
