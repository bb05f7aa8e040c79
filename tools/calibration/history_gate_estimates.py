#!/usr/bin/env python3
"""What estimating the level and the spread from a segment costs the gate.

On the README's noise model (each sweep off by a lognormal 3 %, one in 20 a
further 12 % slow, the median of 9 runs off by a lognormal 3 % each): a
segment of 19 same-build entries, then two entries of the same build (false
failures) or two 10 % slower (detections), judged by the history gate's
two-entry rule (failed at once beyond a slow sweep and 2.33 spreads;
suspect beyond A spreads, confirmed when the next lies beyond B and their
mean beyond C spreads of a mean), with the level and spread estimated as:

  median_mad     the median, the MAD (at least the 3 % drift)
  median_fixed   the median, the model's own spread (0.0325), known
  trim_fixed     the mean within 2.5 spreads of the median, the spread known
  trim_shrinkK   that mean, the MAD shrunk toward the drift and the runs'
                 noise as if K entries more had shown them (the gate: K 20)

  history_gate_estimates.py [TRIALS] [WAYS]   # 20000, all of them
"""
import math
import random
import statistics
import sys

rng = random.Random(28)
THRESHOLD = 0.01
OWN = 0.0125  # the median of 9 runs of 3 %, as the entries' intervals give it


def entry(step=0.0):
    value = rng.gauss(0, 0.03) + math.log(sorted(rng.lognormvariate(0, 0.03) for _ in range(9))[4])
    if rng.random() < 0.05:
        value += math.log(0.88)
    return value + step


def level_spread(segment, way):
    median = statistics.median(segment)
    mad = 1.4826 * statistics.median(sorted(abs(x - median) for x in segment))
    floor = max(math.log(1.03), mad)
    trimmed = statistics.mean([x for x in segment if abs(x - median) <= 2.5 * floor])
    if way == "median_mad":
        return median, floor
    if way == "median_fixed":
        return median, 0.0325
    if way == "trim_fixed":
        return trimmed, 0.0325
    prior = float(way[len("trim_shrink"):])
    expected = math.hypot(math.log(1.03), OWN)
    return trimmed, math.sqrt((prior * expected ** 2 + len(segment) * mad ** 2) / (prior + len(segment)))


def fails(x, y, level, spread, a, b, c):
    dx, dy = x - level, y - level
    if dx < -(THRESHOLD + math.log(1 / 0.88) + 2.33 * spread):
        return True
    return (dx < -(THRESHOLD + a * spread) and dy < -(THRESHOLD + b * spread) and
            (dx + dy) / 2 < -(THRESHOLD + c * spread / math.sqrt(2)))


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    ways = sys.argv[2].split(",") if len(sys.argv) > 2 else [
        "median_mad", "median_fixed", "trim_fixed", "trim_shrink20", "trim_shrink40"]
    data = []
    for _ in range(trials):
        segment = [entry() for _ in range(19)]
        data.append((segment, entry(), entry(), entry(math.log(0.9)), entry(math.log(0.9))))
    for way in ways:
        for a, b, c in [(1.28, 1.28, 2.33), (1.2, 1.2, 2.33), (1.15, 1.15, 2.33)]:
            false = found = 0
            for segment, x, y, sx, sy in data:
                level, spread = level_spread(segment, way)
                false += fails(x, y, level, spread, a, b, c)
                found += fails(sx, sy, level, spread, a, b, c)
            print("%-14s %.2f %.2f %.2f: false failures %.2f %%, 10 %% step %.1f %%" % (
                way, a, b, c, 100.0 * false / trials, 100.0 * found / trials))


main()
