#!/bin/sh
# The wall-clock checks of issue 20, on this machine's measuring cores:
#  1. slow start-ups: a wrapper that sleeps 1 s before it execs the
#     benchmark, with -t 0.2: no run lost, no signal reported;
#  2. a plain sweep of one cell on one pinned core, whose runs this machine
#     splits into two clusters (2050 and 3100 fps have been seen): the
#     sweep's noisy-machine line;
#  3. an A/B of 3 % more sprites (tools/measure/more-sprites-wrapper.sh) with
#     --until 2 --max-time 300: it ends with "slower" or says it ran out of
#     time.
# Usage: tools/measure/first-hour-checks.sh [BUILD_DIR] [OUT_DIR]; the runs take the
# measurement lock and cores 12-14 (the sweep's runs on core 13).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
out=${2:-$(mktemp -d)}
lock=/tmp/spritebench-measure.lock
sweep() { flock "$lock" taskset -c 12-14 "$build/spritebench-sweep" "$@"; }
export SDL_VIDEODRIVER=dummy
echo "output in $out; load: $(uptime)"

mkdir -p "$out/bench"
cat > "$out/bench/slow-start" <<WRAPPER
#!/bin/sh
sleep 1
exec "$build/spritebench" "\$@"
WRAPPER
chmod +x "$out/bench/slow-start"
cp "$build/icon.bmp" "$out/bench/icon.bmp"

echo "== 1. slow start-ups"
sweep --benchmark "$out/bench/slow-start" -r system -d 16 -n 1000 -t 0.2 --runs 20 --warmups 1 --cpus 13 \
    -o "$out/slow-start" >"$out/slow-start.out" 2>"$out/slow-start.err" || true
echo "runs ok: $(grep -c ',ok,' "$out/slow-start/runs.csv" || true) of $(($(wc -l <"$out/slow-start/runs.csv") - 1))"
echo "lines naming a signal: $(grep -ci 'signal' "$out/slow-start.err" || true)"

echo "== 2. two clusters"
sweep -r system -d 16 -n 1000 -t 0.5 --runs 40 --warmups 1 --cpus 13 -o "$out/clusters" \
    >"$out/clusters.out" 2>"$out/clusters.err" || true
grep 'noisy machine' "$out/clusters.err" || echo "(no noisy-machine line)"
python3 - "$out/clusters/summary.json" <<'PY'
import json, sys
cell = json.load(open(sys.argv[1]))["cells"][0]
print("runs:", " ".join(f"{r:.0f}" for r in sorted(cell["runs"])))
PY

echo "== 3. --until 2 --max-time 300 on 3 % more sprites"
SPRITEBENCH="$build/spritebench" MORE_SPRITES_PERCENT=3 sweep --benchmark base="$build/spritebench" \
    --benchmark more="$here/tools/measure/more-sprites-wrapper.sh" --image "$build/icon.bmp" -r system -d 16 -n 1000 \
    -t 0.5 --runs 10 --warmups 1 --cpus 13 --until 2 --max-time 300 -o "$out/until" \
    >"$out/until.out" 2>"$out/until.err" || true
grep -- '--until' "$out/until.err" || true
"$build/spritebench-sweep" compare "$out/until/summary.json" --by benchmark 2>&1 | tail -n +1
echo "load: $(uptime)"
