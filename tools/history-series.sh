#!/bin/bash
# Builds series of history entries that anyone can rebuild: a throwaway git
# repository whose 30 commits each hold a wrapper of the benchmark (the
# stand-in for a change of the program), a sweep of every commit, and
# `history add --check` of each into a store, in commit order.
#
#   tools/history-series.sh wall-clock BUILD OUT   # 30 A/A and 30 A/B sweeps, interleaved
#   tools/history-series.sh paired BUILD OUT       # the same, each sweep also running the real
#                                                  # benchmark as "ref", added with --reference ref
#   tools/history-series.sh counted BUILD OUT      # the same, counted under callgrind
#   tools/history-series.sh replay BUILD OUT       # the stores made again from OUT's sweeps
#
# A/B: wall-clock, 10 % more sprites from entry 20 on (1000 -> 1100);
# counted, 0.2 % from entry 20 (1000 -> 1002) and 1 % from entry 25
# (1000 -> 1010). A/A: 1000 sprites in every commit.
# Wall-clock sweeps run on cores 12-14 under the shared measuring lock.
# OUT/<series>/ gets the store, checks.csv (entry, exit status of
# `history add --check --fail-if-slower 1` as each entry was added),
# show.txt, series.json, series.csv and history.html.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 wall-clock|paired|counted|replay BUILD OUT" >&2; exit 2; }
mode=$1
out=$(readlink -f -m "$3")
entries=30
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
        counted/ab) if [ "$entry" -ge 25 ]; then echo 1010; elif [ "$entry" -ge 20 ]; then echo 1002; else echo 1000; fi ;;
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
    echo "entry,status" >"$out/$series/checks.csv"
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
        flock /tmp/spritebench-measure.lock taskset -c 12-14 "$sweep" -r system -d 8 -n 1000 -t 0.3 --runs 9 \
            --warmups 1 --cpus 12-14 --seed "$entry" --benchmark "ref=$real" --benchmark "bench=$repo/bench.sh" \
            --image "$build/icon.bmp" -o "$dir" >"$dir.log" 2>&1
    else
        "$sweep" --counted -r system -d 8 -n 1000 --runs 2 --warmups 0 --seed "$entry" \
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
    local status=0
    (cd "$repo" && "$sweep" history add "$dir" --store "$out/$series/store.sqlite" --label "entry $entry" \
        "${reference[@]}" --check --fail-if-slower 1) >>"$out/$series/add.log" 2>&1 || status=$?
    echo "$entry,$status" >>"$out/$series/checks.csv"
}

finish() {
    local series=$1 store="$out/$1/store.sqlite"
    "$sweep" history show --store "$store" >"$out/$series/show.txt"
    "$sweep" history export --store "$store" --json "$out/$series/series.json" --csv "$out/$series/series.csv"
    "$sweep" history report --store "$store" -o "$out/$series" >/dev/null
    echo "== $series: checks after each entry (entry,status)"
    tr '\n' ' ' <"$out/$series/checks.csv"
    echo
    grep -E "change at|no change points" "$out/$series/show.txt" || true
}

uptime
if [ "$mode" = replay ]; then
    for series in aa ab; do
        rm -f "$out/$series/store.sqlite" "$out/$series/add.log"
        echo "entry,status" >"$out/$series/checks.csv"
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
