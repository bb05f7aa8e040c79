#!/bin/sh
# The comparison page and the history page of the READMEs' screenshots
# (docs/comparison.png, docs/history.png), drawn from sweep/example/summary.json
# by this tree's spritebench-sweep; make-example.sh calls it after drawing
# sweep/example/. The data are the example's runs with known changes
# (tools/example/vary_summary.py, which reads no clock and no random source):
#   comparison: the example against a copy with the sdl12-compat 16bpp cells
#     25 % slower, system 32bpp 10000 25 % faster, every other cell within 1 %
#     (beyond the noise band of +-10 % that separate sweeps are judged by);
#   history: 20 entries (commits c01 to c20, a day apart), each cell within
#     2 % from entry to entry, the sdl12-compat 16bpp cells 10 % slower from
#     c08 on, system 32bpp 10000 8 % faster from c14 on.
#   tools/example/make-pages.sh [SWEEP [OUT]]    draw the pages (into OUT, default a temporary
#                                            directory removed after) and, with chromium, the
#                                            two screenshots in docs/ (page-screenshot.sh)
#   tools/example/make-pages.sh --check [SWEEP]  draw the pages, take no screenshot, and fail
#                                            unless compare and the history find the known
#                                            changes and nothing else (ctest runs this)
# SWEEP is the program (default build/spritebench-sweep). The pages are
# OUT/comparison.html and OUT/history/history.html. Needs python3 (--check
# exits 77, a skip for ctest, without it).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=draw
[ "${1:-}" = --check ] && { mode=check; shift; }
sweep=$(realpath "${1:-$root/build/spritebench-sweep}")
vary="$root/tools/example/vary_summary.py"
summary="$root/sweep/example/summary.json"
if ! command -v python3 >/dev/null; then
    echo "make-pages: python3 is not installed" >&2
    [ $mode = check ] && exit 77
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kept=${2:-}
out=${kept:-$work/pages}
[ $mode = check ] && kept="" && out=$work/pages
mkdir -p "$out"
out=$(realpath "$out")

# The store is made outside any git work tree, so each --commit is kept as a
# name and the entries go in the order their sweeps started.
cd "$work"

python3 "$vary" "$summary" other.json --jitter 1 --entry 1 \
    --scale "sdl12-compat dummy 640x480 16bpp=0.75" --scale "system dummy 640x480 32bpp none 10000=1.25"
status=0
"$sweep" compare before="$summary" after=other.json --html "$out/comparison.html" >compare.txt 2>compare.err ||
    status=$?
[ $status -le 1 ] || { cat compare.err >&2; exit 1; }

entry=1
while [ $entry -le 20 ]; do
    name=$(printf 'c%02d' $entry)
    set -- --jitter 2 --entry $entry --days $entry
    [ $entry -ge 8 ] && set -- "$@" --scale "sdl12-compat dummy 640x480 16bpp=0.90"
    [ $entry -ge 14 ] && set -- "$@" --scale "system dummy 640x480 32bpp none 10000=1.08"
    python3 "$vary" "$summary" "$name.json" "$@"
    "$sweep" history add "$name.json" --commit "$name" --store history.sqlite >>add.txt
    entry=$((entry + 1))
done
"$sweep" history report --store history.sqlite -o "$out/history" >report.txt

for page in "$out/comparison.html" "$out/history/history.html"; do
    [ -s "$page" ] || { echo "make-pages: $page was not drawn" >&2; exit 1; }
done

if [ $mode = check ]; then
    # The cells compare judges faster or slower, and the history's steps.
    awk '$NF == "faster" || $NF == "slower" { print $1, $4, $6, $NF }' compare.txt >verdicts.txt
    cat >verdicts.expected <<'END'
system 32bpp 10000 faster
sdl12-compat 16bpp 100 slower
sdl12-compat 16bpp 1000 slower
sdl12-compat 16bpp 10000 slower
END
    "$sweep" history show --store history.sqlite --measure fps >show.txt
    grep -o 'change at entry [0-9]* ([^)]*): [-+][0-9.]* %' show.txt >steps.txt || true
    cat >steps.expected <<'END'
change at entry 14 (c14 after c13): +7.0 %
change at entry 8 (c08 after c07): -10.2 %
change at entry 8 (c08 after c07): -10.0 %
change at entry 8 (c08 after c07): -11.3 %
END
    failed=0
    cmp -s verdicts.txt verdicts.expected || {
        echo "make-pages: compare's verdicts are not the known change:" >&2
        diff -u verdicts.expected verdicts.txt >&2 || true
        failed=1
    }
    cmp -s steps.txt steps.expected || {
        echo "make-pages: the history's change points are not the known steps:" >&2
        diff -u steps.expected steps.txt >&2 || true
        failed=1
    }
    [ $failed -eq 0 ] || exit 1
    echo "make-pages: the comparison and the history show their known changes"
    exit 0
fi

if command -v chromium >/dev/null; then
    "$root/tools/example/page-screenshot.sh" "$out/comparison.html" "$root/docs/comparison.png" 1280 1700
    "$root/tools/example/page-screenshot.sh" "$out/history/history.html" "$root/docs/history.png" 1280 1700
else
    echo "make-pages: chromium is not installed; docs/comparison.png and docs/history.png left as they were" >&2
fi
if [ -n "$kept" ] && [ $mode = draw ]; then
    echo "make-pages: drew the comparison and the history pages into $out"
else
    echo "make-pages: drew the comparison and the history pages (give OUT to keep them)"
fi
