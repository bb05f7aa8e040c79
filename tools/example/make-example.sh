#!/bin/sh
# sweep/example/: a real sweep's outputs as this tree's code draws them, and
# the README's screenshot of its page. The sweep's measurements are kept in
# sweep/example/summary.json; everything else there is drawn from that file
# by build/tools/redraw_summary, which writes the outputs with the sweep's own
# writers (summary.json included, so a format change carries the record
# along). The drawing is deterministic: no clock, no machine, no run is read.
#   tools/example/make-example.sh [REDRAW]           redraw sweep/example/ and docs/report.png, then
#                                            docs/comparison.png and docs/history.png (make-pages.sh)
#   tools/example/make-example.sh --check [REDRAW]   fail, naming the files, where sweep/example/
#                                            differs from what the code draws now (ctest runs this)
#   tools/example/make-example.sh --record [BUILD]   measure the sweep again (three minutes on the
#                                            dummy driver) and keep its summary, then redraw
# REDRAW is the redraw_summary program (default build/tools/redraw_summary),
# BUILD the build directory (default build). --record measures: run it on
# quiet cores (flock /tmp/spritebench-measure.lock taskset -c 12-14 ...).
# Needs gnuplot (--check exits 77, a skip for ctest, without it); the
# screenshot needs chromium.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
example="$root/sweep/example"
drawn="summary.json summary.md report.html plot.svg"

mode=draw
case "${1:-}" in
--check) mode=check; shift ;;
--record) mode=record; shift ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Draws every output from sweep/example/summary.json into $1.
redraw() {
    mkdir -p "$1"
    "$redraw_program" "$example/summary.json" "$1"
    for file in $drawn; do
        [ -s "$1/$file" ] || { echo "make-example: $file was not drawn" >&2; exit 1; }
    done
}

if [ "$mode" = record ]; then
    build=$(cd "${1:-$root/build}" && pwd)
    redraw_program="$build/tools/redraw_summary"
    # The command line the page shows is this one, as the README gives it.
    (cd "$work" && mkdir build && ln -s "$build/spritebench-sweep" "$build/spritebench" "$build/icon.bmp" \
        "$build/libspritebench-probe.so" build/ &&
        build/spritebench-sweep -d 8,16,32 -n 100,1000,10000 -t 1 --seed 20261222 -o sweep-example)
    cp "$work/sweep-example/summary.json" "$example/summary.json"
    mode=draw
else
    redraw_program=${1:-$root/build/tools/redraw_summary}
fi

if [ "$mode" = check ]; then
    command -v gnuplot >/dev/null || { echo "make-example: gnuplot is not installed" >&2; exit 77; }
    redraw "$work/drawn"
    differ=""
    for file in $drawn; do
        cmp -s "$work/drawn/$file" "$example/$file" || differ="$differ $file"
    done
    if [ -n "$differ" ]; then
        echo "make-example: sweep/example/ is not what the code draws now:$differ" >&2
        for file in $differ; do diff -u "$example/$file" "$work/drawn/$file" | head -n 20 >&2 || true; done
        echo "run tools/example/make-example.sh (and check the README's figures) to draw it again" >&2
        exit 1
    fi
    echo "make-example: sweep/example/ is what the code draws"
    exit 0
fi

redraw "$work/drawn"
for file in $drawn; do cp "$work/drawn/$file" "$example/$file"; done
if command -v chromium >/dev/null; then
    "$root/tools/example/page-screenshot.sh" "$example/report.html" "$root/docs/report.png" 1280 1700
else
    echo "make-example: chromium is not installed; docs/report.png left as it was" >&2
fi
# The comparison and history pages of the same summary, by the spritebench-sweep
# built beside REDRAW.
"$root/tools/example/make-pages.sh" "$(dirname "$redraw_program")/../spritebench-sweep"
echo "make-example: drew sweep/example/ ($drawn) from its summary.json; the table for the READMEs:"
sed -n '/^| Runtime |/,/^$/p' "$example/summary.md"
