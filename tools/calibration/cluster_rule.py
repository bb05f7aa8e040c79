#!/usr/bin/env python3
# How often the sweep's two-cluster rule (sweep/results/noise.cpp: the split
# of the runs' logs furthest apart in pooled standard deviations, each side
# at least 3 runs and a tenth of them, two clusters at 6 or more, from 9
# runs on) fires on one lognormal spread (false alarms) and on runs that
# switch between two speeds (2050 and 3100 fps with 6 % spread, 60/40, as
# this project's machine does; and a smaller switch, 20 % apart with 4 %).
# Usage: tools/calibration/cluster_rule.py [trials]
import math
import random
import sys


def separation(logs):
    logs = sorted(logs)
    n = len(logs)
    least = max(3, (n + 9) // 10)
    best = 0.0
    for k in range(least, n - least + 1):
        low, high = logs[:k], logs[k:]
        ml, mh = sum(low) / len(low), sum(high) / len(high)
        ss = sum((x - ml) ** 2 for x in low) + sum((x - mh) ** 2 for x in high)
        pooled = math.sqrt(ss / (n - 2))
        best = max(best, (mh - ml) / pooled if pooled > 0 else 0.0)
    return best


def rate(draw, n, trials):
    return sum(separation([draw() for _ in range(n)]) >= 6.0 for _ in range(trials)) / trials


trials = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
random.seed(20261225)
print("runs  one-spread  one-spread-heavy-tail  two-speeds-51%  two-speeds-20%")
for n in (9, 20, 40, 80):
    one = rate(lambda: random.gauss(0, 1), n, trials)
    heavy = rate(lambda: random.gauss(0, 1) * (3 if random.random() < 0.1 else 1), n, trials)
    big = rate(lambda: random.gauss(0, 0.06) if random.random() < 0.6 else random.gauss(math.log(3100 / 2050), 0.06),
               n, trials // 4)
    small = rate(lambda: random.gauss(0, 0.04) if random.random() < 0.7 else random.gauss(math.log(1.2), 0.04),
                 n, trials // 4)
    print(f"{n:4d}  {one:10.4f}  {heavy:21.4f}  {big:14.3f}  {small:14.3f}")
