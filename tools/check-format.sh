#!/bin/sh
# Fails when clang-format (with the tree's .clang-format) would change any
# tracked C or C++ source, naming the files; with --fix, formats them instead.
#   tools/check-format.sh [--fix]          CLANG_FORMAT=clang-format-14 to choose one
set -eu
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"
command -v "$clang_format" >/dev/null || { echo "check-format: $clang_format is not installed" >&2; exit 2; }

if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 "$clang_format" -i
    exit 0
fi

unformatted=""
for file in $(git ls-files '*.c' '*.cpp' '*.h'); do
    "$clang_format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted="$unformatted $file"
done
if [ -n "$unformatted" ]; then
    echo "check-format: not formatted by $("$clang_format" --version):" >&2
    for file in $unformatted; do echo "  $file" >&2; done
    echo "run tools/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: every C++ source is formatted"
