#!/usr/bin/env python3
"""Counts the verdicts in comparison JSON files (compare --json) and sums up
their ratios and intervals: what the calibration claims rest on.
Usage: tally_verdicts.py COMPARISON.json...
"""
import json
import statistics
import sys
from collections import Counter


def main(paths):
    verdicts = Counter()
    ratios, half_widths, estimates, off_one = [], [], [], []
    noise = set()
    for path in paths:
        with open(path) as f:
            comparison = json.load(f)
        noise.add(comparison["noise_pct"])
        for cell in comparison["cells"]:
            if cell["state"] != "compared" or cell["ratio"] is None:
                verdicts[cell["state"]] += 1
                continue
            verdicts[cell["verdict"]] += 1
            ratios.append(cell["ratio"])
            estimates.append(cell.get("estimate") or cell["ratio"])
            half_widths.append((cell["ci_high"] - cell["ci_low"]) / 2)
            # How far the interval lies from a ratio of 1: a noise threshold
            # below this turns the cell faster or slower.
            off_one.append(max(0.0, 1.0 - cell["ci_high"], cell["ci_low"] - 1.0))
    cells = sum(verdicts.values())
    print(f"{len(paths)} comparison(s), {cells} cell(s), noise threshold {sorted(noise)} %")
    for verdict in ("same", "inconclusive", "faster", "slower", "failed", "incomplete", "missing"):
        if verdicts[verdict]:
            print(f"  {verdict:12} {verdicts[verdict]:4}  ({100.0 * verdicts[verdict] / cells:.0f} %)")
    if ratios:
        print(f"  ratio of medians: {min(ratios):.4f} to {max(ratios):.4f}, median {statistics.median(ratios):.4f}")
        print(f"  estimate: median {statistics.median(estimates):.4f}")
        print(f"  interval half-width: median {100 * statistics.median(half_widths):.2f} %, "
              f"largest {100 * max(half_widths):.2f} %")
        print(f"  interval beyond a ratio of 1 by up to {100 * max(off_one):.2f} % "
              f"(a noise threshold at or above it gives no faster or slower)")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
