#!/bin/sh
# The Debian package, end to end, as CI checks it (as root, on a Debian
# machine that has the build dependencies): build it, lintian, install it
# with apt, run the installed benchmark and sweep, read the man pages, load
# the bash completion, then purge it and check that nothing of it is left.
# Also runs the sweep from the package unpacked under another prefix.
#   tools/ci/package.sh [BUILD_DIR]      (default build-package)
set -eu
cd "$(dirname "$0")/../.."
. tools/ci/stop-after-report.sh
build="${1:-build-package}"
jobs="${JOBS:-2}"
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step() { printf '\n=== %s\n' "$*"; }
fail() { echo "ci-package: $*" >&2; exit 1; }

step "build and package"
cmake -S . -B "$build" -DSPRITEBENCH_WERROR="${SPRITEBENCH_WERROR:-ON}"
cmake --build "$build" -j "$jobs"
rm -f "$build"/spritebench_*.deb
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build"/CMakeCache.txt)
deb="$build/spritebench_${version}_amd64.deb"
dbgsym="$build/spritebench-dbgsym_${version}_amd64.ddeb"
[ -f "$deb" ] || fail "cpack made no $deb"
[ -f "$dbgsym" ] || fail "cpack made no $dbgsym"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
dpkg-deb --contents "$dbgsym"

step "lintian"
# Errors fail the job; warnings and notes are shown.
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
lintian --fail-on error --display-info "$dbgsym" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$dbgsym" >/dev/null 2>&1 || fail "lintian reports errors in the debug symbols"
echo "lintian: no errors"

step "unpacked under another prefix"
# No installation: the sweep finds the benchmark and image relative to itself.
dpkg-deb -x "$deb" "$scratch/unpacked"
mkdir "$scratch/relocated-run"
(cd "$scratch/relocated-run" &&
    SDL_VIDEODRIVER=dummy "$scratch"/unpacked/usr/bin/spritebench-sweep -d 8 -n 10 -t 0.3 \
        --runs 1 --warmups 0 -r system --seed 1 -o out >sweep.log 2>&1) ||
    { cat "$scratch/relocated-run/sweep.log"; fail "the unpacked sweep failed"; }
[ -s "$scratch/relocated-run/out/summary.json" ] || fail "the unpacked sweep wrote no summary"
echo "unpacked sweep ran"

step "install"
for package in spritebench-dbgsym spritebench; do
    if dpkg-query -W "$package" >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$package"
    fi
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$(realpath "$deb")"
# apt takes no .ddeb by its name; dpkg does, and its one dependency is there.
dpkg -i "$dbgsym"
dpkg-query -W -f='${Package} ${Version} ${Status}\n' spritebench spritebench-dbgsym
dpkg -L spritebench spritebench-dbgsym >"$scratch/files"
[ "$(command -v spritebench)" = /usr/bin/spritebench ] || fail "spritebench is not on PATH"
[ "$(command -v spritebench-sweep)" = /usr/bin/spritebench-sweep ] || fail "spritebench-sweep is not on PATH"

# One run of the installed benchmark in an empty directory holding only the
# installed image, ended with SIGTERM once it has reported its surfaces.
run_installed_benchmark() {
    dir="$scratch/run-$1"
    mkdir "$dir"
    cp /usr/share/spritebench/icon.bmp "$dir"/
    (cd "$dir" && SDL_VIDEODRIVER=dummy exec spritebench -bpp 32 100) &
    stop_after_report $! "$dir" "the installed benchmark ($1)"
    cat "$dir"/stdout.txt
    [ "$run_status" -eq 0 ] || fail "the installed benchmark ($1) ended with status $run_status"
    grep -q "frames per second" "$dir"/stdout.txt || fail "the installed benchmark ($1) reported no frame rate"
    [ "$(ls "$dir")" = "$(printf 'icon.bmp\nstdout.txt')" ] || fail "the run ($1) left $(ls "$dir")"
}

step "the installed sprites"
for size in 16 64 128; do
    [ -f /usr/share/spritebench/icon-$size.bmp ] || fail "the package installs no icon-$size.bmp beside icon.bmp"
done

step "the installed benchmark"
run_installed_benchmark system
if [ -e "$compat_dir"/libSDL-1.2.so.0 ]; then
    LD_LIBRARY_PATH="$compat_dir" run_installed_benchmark sdl12-compat
fi

step "the installed sweep"
spritebench-sweep --version
[ "$(spritebench-sweep --version)" = "spritebench-sweep $version" ] || fail "--version does not say $version"
mkdir "$scratch/sweep"
(cd "$scratch/sweep" && SDL_VIDEODRIVER=dummy spritebench-sweep -d 8,32 -n 10,100 -t 0.5 --runs 2 --warmups 0 \
    --seed 7 -o out) || fail "the installed sweep failed"
cat "$scratch/sweep/out/summary.md"
grep -q "\"version\": \"$version\"" "$scratch/sweep/out/summary.json" || fail "the summary does not record $version"
# With the frame probe in the package, the installed sweep finds it by itself.
if [ -e /usr/lib/spritebench/libspritebench-probe.so ]; then
    (cd "$scratch/sweep" && SDL_VIDEODRIVER=dummy spritebench-sweep -d 8 -n 100 -t 0.5 --runs 1 --warmups 0 \
        -r system --seed 7 --frame-times -o frames) || fail "the installed sweep failed with --frame-times"
    grep -q '"frame_times"' "$scratch/sweep/frames/summary.json" || fail "the installed sweep recorded no frame times"
    echo "installed sweep recorded frame times through the installed probe"
fi

step "the installed debug symbols"
# The installed programs are stripped; their symbols are found by build id.
for program in /usr/bin/spritebench /usr/bin/spritebench-sweep /usr/lib/spritebench/libspritebench-probe.so; do
    id=$(LC_ALL=C readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
    [ -n "$id" ] || fail "$program has no build id"
    debug="/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
    [ -f "$debug" ] || fail "no debug symbols for $program at $debug"
    ! LC_ALL=C readelf -S "$program" | grep -q '\.symtab' || fail "$program is not stripped"
done
echo "each installed program's debug symbols are at its build id"
# An installed counted profile names the benchmark's own frame step.
if command -v valgrind >/dev/null 2>&1; then
    (cd "$scratch/sweep" && SDL_VIDEODRIVER=dummy spritebench-sweep --counted -d 16 -n 10 -s 64x48 --frames 2 \
        -r system -o counted) || fail "the installed counted sweep failed"
    grep -q '"function": "advance_frame' "$scratch/sweep/counted/summary.json" ||
        fail "the installed counted profile does not name advance_frame"
    echo "the installed counted profile names advance_frame"
fi

step "man pages"
for page in spritebench spritebench-sweep; do
    MANWIDTH=80 man --warnings "$page" >"$scratch/$page.man" 2>"$scratch/$page.warnings" ||
        fail "man $page failed"
    [ ! -s "$scratch/$page.warnings" ] || { cat "$scratch/$page.warnings"; fail "man $page warns"; }
    grep -q "^NAME" "$scratch/$page.man" || fail "man $page shows no NAME section"
done
sed -n '1,12p' "$scratch/spritebench.man"

step "bash completion"
# Found by bash-completion's own loader, where it looks for spritebench-sweep.
bash --norc -c '
    . /usr/share/bash-completion/bash_completion
    _completion_loader spritebench-sweep
    complete -p spritebench-sweep
    COMP_WORDS=(spritebench-sweep --dep); COMP_CWORD=1; _spritebench_sweep
    [ "${COMPREPLY[*]}" = --depths ] || { echo "--dep completes to: ${COMPREPLY[*]}"; exit 1; }
    COMP_WORDS=(spritebench-sweep --drivers x); COMP_CWORD=2; _spritebench_sweep
    [ "${COMPREPLY[*]}" = "x11 xvfb" ] || { echo "--drivers x completes to: ${COMPREPLY[*]}"; exit 1; }
    echo "completion loads and completes"
' || fail "bash completion"

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q spritebench-dbgsym spritebench
for package in spritebench spritebench-dbgsym; do
    ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q installed || fail "$package is still installed"
done
left=0
while read -r path; do
    # Shared directories (/usr, /usr/bin, ...) stay; everything of ours goes.
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        echo "left behind: $path"
        left=1
    fi
done <"$scratch/files"
for dir in /usr/share/spritebench /usr/share/doc/spritebench /usr/lib/spritebench; do
    [ ! -e "$dir" ] || { echo "left behind: $dir"; left=1; }
done
[ "$left" -eq 0 ] || fail "the purged package left files behind"
echo "package checks passed"
