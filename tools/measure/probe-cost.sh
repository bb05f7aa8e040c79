#!/bin/sh
# What the frame probe costs in frame rate: the benchmark without the probe,
# with it recording frame times (as a sweep with --frame-times runs it) and
# with it loaded but idle (no variable set), in interleaved rounds of a
# shuffled order, against an A/A pair (the same benchmark under two names,
# neither probed) that shows how far two equal things drift apart here. Per
# configuration it prints the ratios of median frame rates to the plain
# runs': a ratio of 0.99 is a cost of 1 %.
#
#   tools/measure/probe-cost.sh [BUILD_DIR]      (ROUNDS, SECONDS, RUNTIME_DIR from the environment)
#
# RUNTIME_DIR=/usr/lib/x86_64-linux-gnu/sdl12-compat measures on sdl12-compat.
# Last it times the probe's own work per frame, which the frame rates of a
# noisy machine cannot resolve: two million frames of a 16x8 screen from the
# test suite's probe_present_client, with and without the probe recording,
# in alternation.
set -eu
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-15}
seconds=${SECONDS_PER_RUN:-2}
runtime_dir=${RUNTIME_DIR:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/spritebench" "$work/plain-a"
cp "$build/spritebench" "$work/plain-b"
cp "$build/icon.bmp" "$work/icon.bmp"

# One run: prints its frame rate.
run() { # variant arguments...
    variant=$1
    shift
    dir=$work/run
    rm -rf "$dir"
    mkdir "$dir"
    cp "$work/icon.bmp" "$dir/"
    case $variant in
    idle)
        (cd "$dir" && SDL_VIDEODRIVER=dummy LD_LIBRARY_PATH=$runtime_dir LD_PRELOAD="$build/libspritebench-probe.so" \
            timeout -s TERM "$seconds" "$work/plain-a" "$@") || true ;;
    probe)
        (cd "$dir" && SDL_VIDEODRIVER=dummy LD_LIBRARY_PATH=$runtime_dir LD_PRELOAD="$build/libspritebench-probe.so" \
            SPRITEBENCH_PROBE_FRAME_TIMES="$dir/frames.sbf" timeout -s TERM "$seconds" "$work/plain-a" "$@") || true ;;
    *)
        (cd "$dir" && SDL_VIDEODRIVER=dummy LD_LIBRARY_PATH=$runtime_dir \
            timeout -s TERM "$seconds" "$work/$variant" "$@") || true ;;
    esac
    sed -n 's/^\([0-9.]*\) frames per second$/\1/p' "$dir/stdout.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for configuration in "1000" "100"; do
    : >"$work/plain-a.txt"
    : >"$work/plain-b.txt"
    : >"$work/probe.txt"
    : >"$work/idle.txt"
    round=1
    while [ "$round" -le "$rounds" ]; do
        for variant in $(printf 'plain-a\nplain-b\nprobe\nidle\n' | shuf); do
            run "$variant" "$configuration" >>"$work/$variant.txt"
        done
        round=$((round + 1))
    done
    a=$(median <"$work/plain-a.txt")
    b=$(median <"$work/plain-b.txt")
    p=$(median <"$work/probe.txt")
    i=$(median <"$work/idle.txt")
    awk -v c="$configuration" -v a="$a" -v b="$b" -v p="$p" -v i="$i" -v n="$rounds" 'BEGIN {
        printf "%5s sprites, %d rounds: median fps plain %.1f, plain copy %.1f, probe %.1f, idle probe %.1f; ", c, n, a, b, p, i
        printf "probe/plain %.4f (cost %+.2f %%), idle/plain %.4f, A/A %.4f\n", p / a, 100 * (1 - p / a), i / a, b / a }'
done

client=$build/tests/probe_present_client
if [ -x "$client" ]; then
    frames=2000000
    : >"$work/client-plain.txt"
    : >"$work/client-probe.txt"
    round=1
    while [ "$round" -le 7 ]; do
        for variant in plain probe; do
            start=$(date +%s%N)
            if [ "$variant" = plain ]; then
                SDL_VIDEODRIVER=dummy LD_LIBRARY_PATH=$runtime_dir "$client" 0 "$frames"
            else
                SDL_VIDEODRIVER=dummy LD_LIBRARY_PATH=$runtime_dir LD_PRELOAD="$build/libspritebench-probe.so" \
                    SPRITEBENCH_PROBE_FRAME_TIMES="$work/client.sbf" "$client" 0 "$frames"
            fi
            end=$(date +%s%N)
            echo $(((end - start) / (frames / 1000))) >>"$work/client-$variant.txt"
        done
        round=$((round + 1))
    done
    plain=$(median <"$work/client-plain.txt")
    probe=$(median <"$work/client-probe.txt")
    awk -v a="$plain" -v p="$probe" 'BEGIN {
        printf "per frame, 7 alternating runs of 2,000,000 frames: %.1f ns plain, %.1f ns with the probe: %.1f ns of probe work a frame\n", a / 1000, p / 1000, (p - a) / 1000 }'
fi
