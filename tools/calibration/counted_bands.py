#!/usr/bin/env python3
"""Per counted measure, how far from 1 the A/A cells' counts lie.

Usage: SWEEP=spritebench-sweep counted_bands.py OUT NAME=COMPARE-ARGS...
Each NAME is an A/A comparison (compare's arguments, its JSON kept in
OUT/NAME-MEASURE.json); prints per measure and comparison the largest
distance from 1 of any end of a cell's interval, in percent, and the
largest over all.
"""
import json
import os
import shlex
import subprocess
import sys

MEASURES = ["instructions", "data_reads", "data_writes", "l1_misses", "ll_misses", "estimated_cycles"]


def main():
    sweep = os.environ.get("SWEEP", "spritebench-sweep")
    out = sys.argv[1]
    comparisons = [arg.split("=", 1) for arg in sys.argv[2:]]
    print(f"{'measure':18}" + "".join(f"{name:>14}" for name, _ in comparisons) + f"{'largest':>14}  cells")
    for measure in MEASURES:
        row = []
        cells = 0
        for name, args in comparisons:
            path = os.path.join(out, f"{name}-{measure}.json")
            subprocess.run([sweep, "compare", *shlex.split(args), "--measure", measure, "--noise", "50",
                            "--json", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            with open(path) as f:
                compared = [c for c in json.load(f)["cells"] if c.get("ci_low") is not None]
            cells += len(compared)
            row.append(max((max(abs(c["ci_low"] - 1), abs(c["ci_high"] - 1)) * 100 for c in compared),
                           default=float("nan")))
        print(f"{measure:18}" + "".join(f"{v:13.4f}%" for v in row) + f"{max(row):13.4f}%  {cells}")


if __name__ == "__main__":
    main()
