#!/bin/sh
# The outputs of one build's sweep on the dummy driver, of two shards and
# their merge, of a counted sweep and of a sweep with native profiles, each
# with what it printed, reduced to their shape (output_shape.py) in
# OUT.shape. Run it for two builds and diff the shapes: what a change
# of the code left of the outputs' keys, columns and tables.
#
#     tools/measure/output-shape.sh BUILD_DIR OUT_DIR [CORES]
#
# BUILD_DIR holds spritebench-sweep and what it finds beside it
# (spritebench, icon.bmp, libspritebench-probe.so).
set -eu
build=$(cd "$1" && pwd)
out=$2
cores=${3:-2-3}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy
sweep() {
    name=$1
    shift
    # A sweep that fails a cell exits 1; its outputs are shaped all the same.
    taskset -c "$cores" "$build/spritebench-sweep" "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" || true
}
common="-d 16,32 -n 100 -t 0.2 --runs 2 --seed 1"
# shellcheck disable=SC2086
sweep plain $common --frame-times -o "$out/plain"
# shellcheck disable=SC2086
sweep shard1 $common --shard 1/2 -o "$out/shard1"
# shellcheck disable=SC2086
sweep shard2 $common --shard 2/2 -o "$out/shard2"
sweep merged merge "$out/shard1" "$out/shard2" -o "$out/merged"
sweep counted -d 32 -n 100 --frames 20 --runs 2 --seed 1 --counted -o "$out/counted"
sweep native -d 32 -n 100 -t 0.2 --runs 2 --seed 1 --native-profile -o "$out/native"
python3 "$here/output_shape.py" "$out" "$build=BUILD" "$out=OUT" >"$out.shape"
wc -l "$out.shape"
