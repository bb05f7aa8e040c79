#!/bin/sh
# Three SDL 1.2 games from Debian (circuslinux, lmarbles, lbreakout2: 2D
# through SDL, no OpenGL) measured end to end on both runtimes: a timed
# sweep (the frame rate from the probe, CPU time and the kernel's task clock
# a frame), a counted sweep of the main thread, compare --by runtime on
# each, and validate where it takes programs (frames 50 and the last but
# one). Each game runs from a copy without its set-group-ID bit, with a
# HOME of its own that one run made before the measured ones (the games
# keep settings there). Prints the
# README's table and keeps every summary and comparison in OUT.
#   tools/measure/debian-games.sh BUILD [OUT] [CORES]
# Needs: circuslinux lmarbles lbreakout2 libsdl1.2-compat valgrind python3.
set -eu
build=${1:?usage: debian-games.sh BUILD [OUT] [CORES]}
out=${2:-/tmp/debian-games}
cores=${3:-0-1}
sweep=$(realpath "$build/spritebench-sweep")
jobs=$(taskset -c "$cores" nproc)
mkdir -p "$out/bin"
out=$(realpath "$out")
export SDL_VIDEODRIVER=dummy

# NAME, the input that reaches play ("" for none), timed frames, counted
# warm-up frames and counted frames.
games="circuslinux 60:click=130x296 300 150 20
lmarbles 60:key=RETURN,100:key=RETURN 300 150 20
lbreakout2 - 400 350 20"

uptime
echo "$games" | while read -r game input frames warmup counted; do
    cp "/usr/games/$game" "$out/bin/$game"
    chmod g-s,u-s "$out/bin/$game"
    mkdir -p "$out/$game/home"
    set -- --program "$game=$out/bin/$game"
    [ "$input" = - ] || set -- "$@" --input "$input"
    # The run that leaves the game's settings in its HOME.
    HOME=$out/$game/home taskset -c "$cores" "$sweep" "$@" --frames "$frames" --runs 1 --warmups 0 -r system \
        -o "$out/$game/first" --force >/dev/null
    HOME=$out/$game/home taskset -c "$cores" "$sweep" "$@" --frames "$frames" --runs 6 --warmups 1 \
        --frame-times -o "$out/$game/timed" --force >/dev/null
    HOME=$out/$game/home taskset -c "$cores" "$sweep" "$@" --counted --warmup-frames "$warmup" \
        --frames "$counted" --runs 2 --jobs "$jobs" -o "$out/$game/counted" --force >/dev/null
    for measure in fps user_s native_task_clock_ms; do
        "$sweep" compare "$out/$game/timed/summary.json" --by runtime --measure "$measure" \
            --json "$out/$game/compare-$measure.json" >"$out/$game/compare-$measure.txt" || true
    done
    "$sweep" compare "$out/$game/counted/summary.json" --by runtime --json "$out/$game/compare-counted.json" \
        >"$out/$game/compare-counted.txt" || true
    if "$sweep" validate --help 2>/dev/null | grep -q -- --program; then
        set -- --program "$game=$out/bin/$game"
        [ "$input" = - ] || set -- "$@" --input "$input"
        HOME=$out/$game/home taskset -c "$cores" "$sweep" validate "$@" --frames "50,$((frames - 1))" \
            -o "$out/$game/validate" --force >"$out/$game/validate.txt" 2>&1 || true
    fi
done
uptime

python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
games = ["circuslinux", "lmarbles", "lbreakout2"]
def cells(game, kind):
    return {c["runtime"]: c for c in json.load(open(f"{out}/{game}/{kind}/summary.json"))["cells"]}
print("| program | frames (timed; counted after warm-up) | fps classic / compat | CPU s a run classic / compat "
      "| task clock ms a frame classic / compat | counted cycles a frame classic / compat (ratio) "
      "| runs agree (spread %) | where compat's extra cost goes (SDL calls, cycles a frame) | validate |")
print("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
for game in games:
    timed, counted = cells(game, "timed"), cells(game, "counted")
    s, c = timed["system"], timed["sdl12-compat"]
    cs, cc = counted["system"]["counted"], counted["sdl12-compat"]["counted"]
    frames = f'{json.load(open(f"{out}/{game}/timed/summary.json"))["context"]["frames"]}; {cs["frames"]}'
    def med(cell, name):
        value = cell["usage"].get(name, {}).get("median")
        return float("nan") if value is None else value
    # The SDL calls compare --by runtime lists, dearest change first.
    changes = json.load(open(f"{out}/{game}/compare-counted.json"))["cells"][0]["sdl_call_changes"][:3]
    where = ", ".join(f'{c["function"]} {c["baseline"] / 1e6:.4f} M -> {c["candidate"] / 1e6:.2f} M'
                      for c in changes)
    verdict = "not run"
    path = f"{out}/{game}/validate/validation.json"
    if os.path.exists(path):
        lines = open(f"{out}/{game}/validate.txt").read().splitlines()
        verdict = next((line for line in lines if " first differs " in line or "identical" in line), "?")
    spread = max(cs["spread_percent"], cc["spread_percent"])
    print(f'| {game} | {frames} | {s["median"]:.1f} / {c["median"]:.1f} '
          f'| {med(s, "user_s"):.3f} / {med(c, "user_s"):.3f} '
          f'| {med(s, "native_task_clock_ms"):.2f} / {med(c, "native_task_clock_ms"):.2f} '
          f'| {cs["estimated_cycles"] / 1e6:.2f} M / {cc["estimated_cycles"] / 1e6:.2f} M '
          f'({cc["estimated_cycles"] / cs["estimated_cycles"]:.1f}x) '
          f'| {"flagged" if cs["flagged"] or cc["flagged"] else "yes"} ({spread:.4f}) | {where} | {verdict} |')
PY
