#!/bin/sh
# Reliability checks for CI: every fuzz target for a bounded time, the whole
# test suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# program under valgrind's memcheck (one whole run, then the hostile-input
# table on each SDL runtime). Needs, beyond the ordinary build: clang,
# libclang-rt-14-dev, valgrind and libsdl1.2-compat.
set -eu
cd "$(dirname "$0")/../.."
. tools/ci/stop-after-report.sh
root=$(pwd)
jobs="${JOBS:-2}"
fuzz_seconds="${FUZZ_SECONDS:-60}"
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat
export SDL_VIDEODRIVER=dummy
# SPRITEBENCH_WERROR=ON in the environment (CI sets it) makes warnings errors
# in these builds too.
werror=${SPRITEBENCH_WERROR:+-DSPRITEBENCH_WERROR=$SPRITEBENCH_WERROR}

step() { printf '\n=== %s\n' "$*"; }

step "fuzz targets, ${fuzz_seconds} s each"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITEBENCH_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $werror
cmake --build build-fuzz -j "$jobs" --target split_command_line_fuzz read_options_fuzz sprite_image_fuzz
mkdir -p build-fuzz/artifacts
for pair in split_command_line_fuzz:split read_options_fuzz:options sprite_image_fuzz:sprite_image; do
    target=${pair%%:*}
    corpus=build-fuzz/corpus/${pair##*:}
    mkdir -p "$corpus"
    cp fuzz/corpus/"${pair##*:}"/* "$corpus"/
    # The loader's complaints about broken images go to the target's own
    # standard error, which -close_fd_mask=2 silences; libFuzzer keeps its.
    # An image may declare a surface too large to allocate: SDL then gets
    # NULL and refuses the image, as it would outside the sanitizer.
    ASAN_OPTIONS=allocator_may_return_null=1 build-fuzz/fuzz/"$target" -max_total_time="$fuzz_seconds" -close_fd_mask=2 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/"$target"- "$corpus" 2>build-fuzz/"$target".log ||
        { tail -n 60 build-fuzz/"$target".log; echo "$target found a fault" >&2; exit 1; }
    printf '%s: %s\n' "$target" "$(grep -E '^Done [0-9]+ runs' build-fuzz/"$target".log)"
done

step "test suite under ASan and UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITEBENCH_SANITIZE=ON $werror
cmake --build build-asan -j "$jobs"
# The suite asks for allocations that cannot be had; SDL's own leaks are not
# ours; the frame probe is preloaded ahead of the sanitizer runtime.
ASAN_OPTIONS=allocator_may_return_null=1:verify_asan_link_order=0 LSAN_OPTIONS=suppressions="$root"/tools/suppressions/lsan-sdl.supp \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

step "whole program under memcheck"
cmake -S . -B build $werror
cmake --build build -j "$jobs"
run_dir=$(mktemp -d)
cp build/icon.bmp "$run_dir"/
log="$run_dir.memcheck"
(cd "$run_dir" && exec valgrind --error-exitcode=99 --log-file="$log" \
    --suppressions="$root"/tools/suppressions/valgrind-sdl.supp "$root"/build/spritebench -bpp 32 100) &
stop_after_report $! "$run_dir" "memcheck run" 2
status=$run_status
cat "$run_dir"/stdout.txt
grep "ERROR SUMMARY" "$log"
if [ "$status" -ne 0 ] || ! grep -q "ERROR SUMMARY: 0 errors" "$log"; then
    cat "$log"
    echo "memcheck run ended with status $status" >&2
    exit 1
fi
rm -rf "$run_dir" "$log"

step "hostile input under memcheck, on each runtime"
SPRITEBENCH_VALGRIND=$(command -v valgrind) ctest --test-dir build -j "$jobs" --output-on-failure -R 'HostileInput'
[ -e "$compat_dir"/libSDL-1.2.so.0 ] || echo "note: sdl12-compat is not installed; classic SDL only"
echo "reliability checks passed"
