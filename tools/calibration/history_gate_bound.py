#!/usr/bin/env python3
"""What a two-entry rule on raw wall-clock series can reach at best.

On the README's noise model (each sweep off by a lognormal 3 %, one in 20 a
further 12 % slow, the median of 9 runs off by a lognormal 3 % each), with
the level and the spread known (0.0325 in logs), the history gate's kind of
rule: suspect when the first entry lies beyond the threshold and A spreads,
confirmed when the next lies beyond it and B spreads and their mean beyond
it and C spreads of a mean. Prints, for a grid of A, B and C, the share of
same-build pairs confirmed (false failures) and of pairs after a 10 % step,
best detection first, among those with false failures at most LIMIT.

  history_gate_bound.py [PAIRS] [LIMIT]     # defaults 60000 and 0.01
"""
import itertools
import math
import random
import sys

pairs = int(sys.argv[1]) if len(sys.argv) > 1 else 60000
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 0.01
rng = random.Random(28)
threshold, spread = 0.01, 0.0325


def entry(step):
    value = rng.gauss(0, 0.03) + math.log(sorted(rng.lognormvariate(0, 0.03) for _ in range(9))[4])
    if rng.random() < 0.05:
        value += math.log(0.88)
    return value + step


same = [(entry(0.0), entry(0.0)) for _ in range(pairs)]
stepped = [(entry(math.log(0.9)), entry(math.log(0.9))) for _ in range(pairs)]


def share(data, a, b, c):
    return sum(1 for x, y in data if x < -(threshold + a * spread) and y < -(threshold + b * spread) and
               (x + y) / 2 < -(threshold + c * spread / math.sqrt(2))) / len(data)


rows = []
for a, b, c in itertools.product([1.0, 1.15, 1.28, 1.4], [0.8, 1.0, 1.15, 1.28, 1.4], [1.8, 2.0, 2.33, 2.6]):
    rows.append((share(same, a, b, c), share(stepped, a, b, c), a, b, c))
for false, found, a, b, c in sorted(rows, key=lambda r: -r[1]):
    if false <= limit:
        print("suspect %.2f, next %.2f, mean %.2f: false failures %.2f %%, 10 %% step confirmed %.1f %%" % (
            a, b, c, 100 * false, 100 * found))
