#!/usr/bin/env python3
"""How a reference in the same sweep moves with the benchmark.

Reads summaries of sweeps that ran "ref" and "bench" (the same build under
two names, back to back in every round; reference-spread.sh) and splits the
log frame rate of each run into what its sweep shares (the sweep's median),
what its round shares with the other benchmark's run (the covariance of the
two within a sweep), and its own noise. Then adds every sweep, in order, to
a store with the real `history add --reference ref` and reads back the
fps_ratio of each entry (`history export --csv`): how far the ratios lie
apart between sweeps, and the half-width of each one's own interval.

  reference_spread.py SWEEP OUT/sweeps/*/summary.json
  reference_spread.py --simulate SHARED OWN SWEEPS RUNS   # the split on a known truth
"""
import csv
import json
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile


def log_runs(cell):
    return {r: math.log(v) for r, v in zip(cell["rounds"], cell["runs"]) if v > 0}


def split(sweeps):
    """Per sweep a pair of {round: log rate} of ref and bench; prints the split."""
    shift, shared, own_ref, own_bench, ratio_sd, run_sd = [], [], [], [], [], []
    for ref, bench in sweeps:
        rounds = sorted(set(ref) & set(bench))
        r = [ref[k] for k in rounds]
        b = [bench[k] for k in rounds]
        mr, mb = statistics.mean(r), statistics.mean(b)
        cov = sum((x - mr) * (y - mb) for x, y in zip(r, b)) / (len(r) - 1)
        shared.append(cov)
        own_ref.append(statistics.variance(r) - cov)
        own_bench.append(statistics.variance(b) - cov)
        run_sd.append(statistics.stdev(r))
        ratio_sd.append(statistics.stdev([y - x for x, y in zip(r, b)]))
        shift.append(statistics.median(r))
    sd = lambda v: math.sqrt(max(statistics.mean(v), 0.0))
    print("%d sweeps" % len(sweeps))
    print("log sd of one run about its sweep (ref): median %.4f" % statistics.median(run_sd))
    print("shared by the round: sd %.4f; own: ref %.4f, bench %.4f (root of the mean variances)" % (
        sd(shared), sd(own_ref), sd(own_bench)))
    print("per-round log ratio: sd %.4f at the median over sweeps" % statistics.median(ratio_sd))
    print("sweep medians (ref): log sd %.4f between sweeps" % statistics.stdev(shift))


def simulate(shared, own, sweeps, runs):
    rng = random.Random(28)
    data = []
    for _ in range(sweeps):
        shift = rng.gauss(0.0, 0.03)
        common = [rng.gauss(0.0, shared) for _ in range(runs)]
        data.append(({r: shift + c + rng.gauss(0.0, own) for r, c in enumerate(common)},
                     {r: shift + c + rng.gauss(0.0, own) for r, c in enumerate(common)}))
    print("known truth: shared %.4f, own %.4f, %d sweeps of %d runs" % (shared, own, sweeps, runs))
    split(data)


def main():
    if sys.argv[1] == "--simulate":
        simulate(float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
        return
    sweep, paths = os.path.abspath(sys.argv[1]), sys.argv[2:]
    sweeps = []
    for path in paths:
        cells = {c["benchmark"]: c for c in json.load(open(path))["cells"]}
        sweeps.append((log_runs(cells["ref"]), log_runs(cells["bench"])))
    split(sweeps)
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "store.sqlite")
        for i, path in enumerate(paths):
            subprocess.run([sweep, "history", "add", path, "--store", store, "--commit", "s%03d" % (i + 1),
                            "--reference", "ref"], cwd=work, check=True, capture_output=True)
        subprocess.run([sweep, "history", "export", "--store", store, "--csv", os.path.join(work, "s.csv")],
                       cwd=work, check=True, capture_output=True)
        rows = [row for row in csv.DictReader(open(os.path.join(work, "s.csv"))) if row["measure"] == "fps_ratio"]
    logs = [math.log(float(row["value"])) for row in rows]
    half = sorted((math.log(float(row["high"])) - math.log(float(row["low"]))) / 2 for row in rows)
    print("fps_ratio of %d entries: mean %.4f, log sd between entries %.4f, largest |log| %.4f, "
          "own interval half-width %.4f at the median" % (
              len(logs), math.exp(statistics.mean(logs)), statistics.stdev(logs), max(abs(v) for v in logs),
              statistics.median(half)))


main()
