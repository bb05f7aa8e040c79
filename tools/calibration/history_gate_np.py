#!/usr/bin/env python3
"""The most any rule on two raw entries can catch of a 10 % step.

On the README's noise model with every parameter known (normal spread
sqrt(0.03^2 + (0.03 * 1.2533 / 3)^2) in logs, one sweep in 20 a further
12 % slow), the Neyman-Pearson rule for a pair of entries after a step
against a pair without: the sum of log(f(x - step) / f(x)) over the two,
f the two-part mixture, beyond k. k is set from same-build pairs drawn
here, for each false-alarm rate asked; detection is the share of stepped
pairs beyond it. With --threshold PCT the step is weighed beyond PCT, as
the gate's --fail-if-slower asks: the same-build pairs sit PCT above the
least favourable level, the alternative a step of 10 % less PCT beyond it.

  history_gate_np.py [PAIRS] [--threshold PCT] [--seed N]
"""
import argparse
import math
import random

parser = argparse.ArgumentParser()
parser.add_argument("pairs", type=int, nargs="?", default=400000)
parser.add_argument("--threshold", type=float, default=0.0)
parser.add_argument("--seed", type=int, default=1)
args = parser.parse_args()

rng = random.Random(args.seed)
sd = math.sqrt(0.03 ** 2 + (0.03 * 1.2533 / 3) ** 2)
rate, depth, step = 0.05, math.log(0.88), math.log(0.90)
shift = -math.log(1.0 - args.threshold / 100.0)  # log distance of the least favourable level
alternative = step + shift


def density(x):
    return ((1 - rate) * math.exp(-0.5 * (x / sd) ** 2) + rate * math.exp(-0.5 * ((x - depth) / sd) ** 2))


def ratio(x):
    return math.log(density(x - alternative) / density(x))


def entry(offset):
    return rng.gauss(0.0, sd) + (depth if rng.random() < rate else 0.0) + offset


same = sorted(ratio(entry(shift)) + ratio(entry(shift)) for _ in range(args.pairs))
stepped = [ratio(entry(step + shift)) + ratio(entry(step + shift)) for _ in range(args.pairs)]
print("%d pairs a side, step %.0f %%, threshold %g %%" % (args.pairs, 100 * (1 - math.exp(step)), args.threshold))
for false_alarm in (0.005, 0.008, 0.01):
    k = same[int(len(same) * (1 - false_alarm))]
    print("false alarms %.1f %%: k %.3f, step caught %.1f %%" % (
        100 * false_alarm, k, 100.0 * sum(1 for s in stepped if s > k) / len(stepped)))
