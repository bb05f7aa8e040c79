#!/usr/bin/env python3
"""From A/A comparisons of separate sweeps made with --drift 0: for each cell
the widening the interval needs to hold a ratio of 1, and the share of cells
each drift covers. The default drift is the smallest that covers 95 %.
Usage: drift_needed.py COMPARISON.json...
"""
import json
import sys


def main(paths):
    needed = []
    for path in paths:
        with open(path) as f:
            for cell in json.load(f)["cells"]:
                if cell["state"] != "compared" or cell["ratio"] is None:
                    continue
                low, high = cell["ci_low"], cell["ci_high"]
                needed.append(max(0.0, low - 1.0, 1.0 / high - 1.0))
    needed.sort()
    print(f"{len(needed)} A/A cells; interval already holds 1 in "
          f"{sum(1 for n in needed if n == 0.0)}")
    for drift in (0.0, 0.01, 0.02, 0.03, 0.04, 0.05):
        covered = sum(1 for n in needed if n <= drift)
        print(f"  drift {100 * drift:.0f} %: covers {covered} of {len(needed)} ({100.0 * covered / len(needed):.0f} %)")
    print(f"  95 % covered from a drift of {100 * needed[int(0.95 * (len(needed) - 1))]:.2f} %")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
