#!/bin/sh
# Where native time goes, instruction by instruction, in sdl12-compat's
# small frames (16 px sprites, 100 of them, at 8, 16 and 32 bpp): perf's
# CPU-clock samples of a timed run by object and address (stripped SDL2
# shows as addresses), and the disassembly around the hottest SDL2 one
# (at 8 and 16 bpp, SDL2's fill's non-temporal stores, movntps).
#   tools/measure/native-hot-instructions.sh BUILD [OUT] [CORE]
set -eu
build=${1:?usage: native-hot-instructions.sh BUILD [OUT] [CORE]}
out=${2:-/tmp/native-hot-instructions}
core=${3:-3}
compat=$(ls -d /usr/lib/*/sdl12-compat | head -1)
sdl2=$(readlink -f "$(ls /usr/lib/*/libSDL2-2.0.so.0 | head -1)")
mkdir -p "$out"
echo "load: $(uptime)"
for depth in 8 16 32; do
    perf record -q -e cpu-clock -F 2000 -o "$out/perf-$depth.data" -- \
        "$build/spritebench-sweep" --image "16=$build/icon-16.bmp" -d "$depth" -n 100 -r "sdl12-compat=$compat" \
        -t 2 --runs 1 --warmups 0 --cpus "$core" -o "$out/timed-$depth" --force >"$out/timed-$depth.log" 2>&1
    echo "== $depth bpp: the hottest addresses"
    perf report -i "$out/perf-$depth.data" --sort dso,sym --stdio 2>/dev/null | grep -v '^#' | grep . | head -8 |
        tee "$out/hot-$depth.txt"
    hottest=$(grep -m1 libSDL2 "$out/hot-$depth.txt" | grep -o '0x[0-9a-f]*' || true)
    if [ -n "$hottest" ]; then
        echo "== $depth bpp: SDL2 around $hottest"
        start=$(printf '0x%x' $((hottest - 24)))
        stop=$(printf '0x%x' $((hottest + 24)))
        objdump -d --no-show-raw-insn --start-address="$start" --stop-address="$stop" "$sdl2" | grep '^ '
    fi
done
