#!/bin/sh
# How often sdl12-compat presents natively and in a counted run: uprobes on
# its SDL_UpdateRects (a frame of the benchmark) and on SDL2's
# SDL_RenderPresent, counted by `perf stat` over timed sweeps of 1 and 3
# seconds (the difference over 2 s is the presents a second, start-up
# aside), then the presents a frame of a counted run, from its callgrind
# dump. Needs root (perf probe) and a mounted tracefs; removes its probes.
#   tools/measure/paced-presents.sh BUILD [OUT] [CORE]
set -eu
build=${1:?usage: paced-presents.sh BUILD [OUT] [CORE]}
out=${2:-/tmp/paced-presents}
core=${3:-3}
sweep=$build/spritebench-sweep
compat=$(ls -d /usr/lib/*/sdl12-compat | head -1)
compat_lib=$(readlink -f "$compat/libSDL-1.2.so.0")
sdl2=$(readlink -f "$(ls /usr/lib/*/libSDL2-2.0.so.0 | head -1)")
mkdir -p "$out"
[ -e /sys/kernel/tracing/uprobe_events ] || mount -t tracefs nodev /sys/kernel/tracing
perf probe -q -x "$compat_lib" -a SDL_UpdateRects
perf probe -q -x "$sdl2" -a SDL_RenderPresent
trap 'perf probe -q -d "probe_libSDL:*" -d "probe_libSDL2:*" || true' EXIT
echo "load: $(uptime)"
for depth in 8 16 32; do
    for seconds in 1 3; do
        perf stat -x, -e probe_libSDL:SDL_UpdateRects -e probe_libSDL2:SDL_RenderPresent \
            -o "$out/stat-$depth-$seconds.csv" -- \
            "$sweep" --image "16=$build/icon-16.bmp" -d "$depth" -n 100 -r "sdl12-compat=$compat" \
            -t "$seconds" --runs 1 --warmups 0 --cpus "$core" -o "$out/timed-$depth-$seconds" --force \
            >"$out/timed-$depth-$seconds.log" 2>&1
    done
    count() { grep "$2" "$out/stat-$depth-$1.csv" | head -1 | cut -d, -f1; }
    frames1=$(count 1 UpdateRects) frames3=$(count 3 UpdateRects)
    presents1=$(count 1 RenderPresent) presents3=$(count 3 RenderPresent)
    echo "native, 16 px, $depth bpp, 100 sprites: 1 s run $frames1 frames $presents1 presents;" \
        "3 s run $frames3 frames $presents3 presents;" \
        "$(echo "($presents3 - $presents1) / 2" | bc -l | cut -c1-6) presents a second"
done
"$sweep" --counted --image "16=$build/icon-16.bmp" -d 8,16,32 -n 100 -r "sdl12-compat=$compat" \
    -o "$out/counted" --force >"$out/counted.log" 2>&1
for dump in "$out"/counted/callgrind/*/callgrind.out.run-1; do
    # The dump covers the counted frames; each call line's count follows cfn=.
    presents=$(awk '/^cfn=.*SDL_RenderPresent/ {want = 1; next} want && /^calls=/ {split($1, c, "="); n += c[2]; want = 0} END {print n + 0}' "$dump")
    frames=$(grep -o '"frames": [0-9]*' "$out/counted/summary.json" | head -1 | grep -o '[0-9]*$')
    echo "counted, $(basename "$(dirname "$dump")"): $presents presents in $frames counted frames"
done
