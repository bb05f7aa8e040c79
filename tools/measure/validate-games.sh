#!/bin/bash
# Validates Debian's SDL 1.2 games on both runtimes, pixel by pixel: each game
# on the system's SDL, on the same library under a second name (whether the
# game draws the same in two runs) and on sdl12-compat, at frames on its
# title screen and, through scripted input, in play. Prints each verdict line
# and leaves the validations (their pages included) in OUT.
#
#   tools/measure/validate-games.sh BUILD OUT [CORES]
#
# BUILD is a build tree (its spritebench-sweep); CORES (default: all) pins the
# runs with taskset. The games are copied without their set-group-ID bit, which
# keeps the frame probe out, and run with a HOME of their own that one
# validation has used before, so that settings a game writes on its first run
# (lmarbles' profile) do not make the first runtime's frames differ.
set -eu
build=$(cd "$1" && pwd)
out=$2
cores=${3:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

mkdir -p "$out/games" "$out/home" "$out/again"
ln -sf "/usr/lib/$(gcc -print-multiarch)/libSDL-1.2.so.0" "$out/again/libSDL-1.2.so.0"
runtimes="system,again=$out/again"
compat="/usr/lib/$(gcc -print-multiarch)/sdl12-compat"
[ -e "$compat/libSDL-1.2.so.0" ] && runtimes="$runtimes,sdl12-compat=$compat"

# name, game, frames, input ("" for none)
cases=(
    "circus-title circuslinux 50,150 "
    "circus-play circuslinux 50,150,299 60:click=130x296"
    "lmarbles-play lmarbles 50,150,250,399 60:key=RETURN,100:key=RETURN"
    "lbreakout2-title lbreakout2 100,299,399 "
)
for entry in "${cases[@]}"; do
    read -r name game frames input <<<"$entry"
    if [ ! -x "/usr/games/$game" ]; then
        echo "$name: /usr/games/$game is not installed"
        continue
    fi
    cp "/usr/games/$game" "$out/games/$game"
    chmod u-s,g-s "$out/games/$game"
    arguments=(validate --program "$game=$out/games/$game" -r "$runtimes" --frames "$frames")
    [ -n "$input" ] && arguments+=(--input "$input")
    for pass in first measured; do
        rm -rf "$out/$name"
        status=0
        HOME=$out/home SDL_VIDEODRIVER=dummy "${pin[@]}" "$build/spritebench-sweep" "${arguments[@]}" \
            -o "$out/$name" > "$out/$name.$pass.txt" 2> "$out/$name.$pass.err" || status=$?
    done
    echo "== $name (exit $status): spritebench-sweep ${arguments[*]}"
    grep -E "drew the same pixels|first differs|no verdict" "$out/$name.measured.txt" || cat "$out/$name.measured.err"
done
