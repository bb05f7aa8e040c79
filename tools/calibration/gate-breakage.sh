#!/bin/sh
# The gate against a broken candidate, with real sweeps: a baseline of two
# depths; a candidate that lacks one of them; a candidate whose every run
# fails (a benchmark that exits 1 at once). Prints compare's exit status for
# each: 1 for the missing cell and for a candidate whose 16 bpp cell fails,
# 2 when nothing at all can be compared.
# Usage: gate-breakage.sh BUILD_DIR OUTPUT_DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUTPUT_DIR" >&2; exit 2; }
build=$(readlink -f "$1")
out=$2
mkdir -p "$out/tmp"
export TMPDIR="$(readlink -f "$out/tmp")"
sweep="$build/spritebench-sweep"
common="-r system -n 1000 -t 0.5 --runs 6 --warmups 0 --image $build/icon.bmp --force"
# shellcheck disable=SC2086
"$sweep" $common -d 8,16 -o "$out/baseline" >"$out/baseline.log" 2>&1
# shellcheck disable=SC2086
"$sweep" $common -d 8 -o "$out/missing" >"$out/missing.log" 2>&1
# A benchmark that fails at 16 bits per pixel and runs the real one otherwise.
cat >"$out/fails-at-16.sh" <<SCRIPT
#!/bin/sh
case " \$* " in *" -bpp 16 "*) echo "no 16 bpp here" >stderr.txt; exit 1 ;; esac
exec "$build/spritebench" "\$@"
SCRIPT
chmod +x "$out/fails-at-16.sh"
# shellcheck disable=SC2086
"$sweep" $common -d 8,16 --benchmark "$out/fails-at-16.sh" -o "$out/one-failed" >"$out/one-failed.log" 2>&1 || true
# shellcheck disable=SC2086
"$sweep" $common -d 8,16 --benchmark /bin/false -o "$out/failed" >"$out/failed.log" 2>&1 || true
for candidate in missing one-failed failed; do
    status=0
    "$sweep" compare "$out/baseline/summary.json" "$candidate=$out/$candidate/summary.json" --fail-if-slower 5 \
        >"$out/$candidate.compare.txt" 2>&1 || status=$?
    echo "candidate $candidate: compare --fail-if-slower 5 exits $status"
    grep -v warning "$out/$candidate.compare.txt" | grep "spritebench-sweep:" || true
done
