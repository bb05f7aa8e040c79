#!/bin/sh
# A PNG of one of the sweep's pages (report.html, compare --html) as headless
# Chromium draws it, e.g. for the README:
#   tools/example/page-screenshot.sh sweep-example/report.html docs/report.png 1280 1700
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PAGE.html OUT.png [WIDTH [HEIGHT]]" >&2; exit 2; }
page=$(realpath "$1")
out=$(realpath -m "$2")
width=${3:-1280}
height=${4:-1700}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run --hide-scrollbars \
    --user-data-dir="$profile" --window-size="$width,$height" --screenshot="$out" "file://$page" 2>/dev/null
echo "$out: ${width}x$height"
