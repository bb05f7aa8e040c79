#!/usr/bin/env python3
"""The history gate's false alarms and detections on a known truth.

Writes series of summaries (sweep/example/summary.json cut to one cell) on
the noise model sweep/README.md gives for separate sweeps: each sweep off by
a lognormal 3 %, one sweep in 20 a further 12 % slow, each run off by a
lognormal 3 %. Every entry is added with the real
`spritebench-sweep history add --check --fail-if-slower PCT`, in order, and
its exit status and output are tallied.

  history_gate.py SWEEP OUT aa SERIES ENTRIES          # same build throughout
  history_gate.py SWEEP OUT step SERIES ENTRIES PCT AT # PCT % slower from entry AT (1-based)
  --reference: each sweep also runs "ref", the same build, and the series
  are the paired fps_ratio (history add --reference ref); --runs N (9).
  The runs of one round share the machine's moment: each run is off by a
  lognormal SHARED common to its round and OWN of its own (--shared,
  --own; defaults as reference_spread.py measured them on this machine:
  0.0072 and 0.0163). --shared 0 --own 0.03 is two independent 3 % runs.

Prints judged adds, gate failures, and per step series whether the step was
failed at its entry, reported within two entries (failed, or suspect at its
entry and confirmed at the next) and within five.
"""
import argparse
import concurrent.futures
import copy
import json
import math
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "sweep", "example", "summary.json")


def cell_of(template, benchmark, rates):
    cell = copy.deepcopy(template)
    cell["benchmark"] = benchmark
    cell["runs"] = [round(r, 3) for r in rates]
    cell["rounds"] = list(range(len(rates)))
    cell["planned_runs"] = len(rates)
    s = sorted(cell["runs"])
    n = len(s)
    q = lambda p: s[min(n - 1, max(0, int(round(p * (n - 1)))))]
    cell["median"] = s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2
    cell["min"], cell["max"], cell["q1"], cell["q3"] = s[0], s[-1], q(0.25), q(0.75)
    cell["iqr"] = cell["q3"] - cell["q1"]
    dev = sorted(abs(v - cell["median"]) for v in s)
    cell["mad"] = dev[n // 2]
    cell["mad_percent"] = 100 * cell["mad"] / cell["median"]
    cell["outliers"] = []
    for usage in cell.get("usage", {}).values():
        usage["runs"] = (usage["runs"] * n)[:n]
    return cell


def summary_of(example, entry, rates_by_benchmark):
    summary = copy.deepcopy(example)
    template = example["cells"][0]
    summary["context"]["started"] = "2027-01-01T%02d:%02d:00.000Z" % (entry // 60, entry % 60)
    summary["context"]["runs"] = len(next(iter(rates_by_benchmark.values())))
    summary["cells"] = []
    summary["benchmarks"] = []
    for index, (name, rates) in enumerate(rates_by_benchmark.items()):
        cell = cell_of(template, name, rates)
        cell["cell"] = index + 1
        if len(rates_by_benchmark) > 1:
            cell["key"] = template["key"] + " " + name
        summary["cells"].append(cell)
        summary["benchmarks"].append({"name": name, "path": "/bin/" + name,
                                      "sha256": ("%02d" % index) * 32})
    summary["context"]["benchmark"] = ",".join(rates_by_benchmark)
    return summary


def sweep_factor(rng):
    factor = rng.lognormvariate(0.0, 0.03)
    if rng.random() < 0.05:
        factor *= 0.88
    return factor


def run_series(args, index, step, at):
    rng = random.Random(args.seed * 100003 + index)
    example = json.load(open(EXAMPLE))
    directory = os.path.join(args.out, "%s-%04d" % (args.mode, index))
    os.makedirs(directory, exist_ok=True)
    store = os.path.join(directory, "store.sqlite")
    if os.path.exists(store):
        os.remove(store)
    results = []
    for entry in range(1, args.entries + 1):
        factor = sweep_factor(rng)
        slower = (1.0 - step / 100.0) if step and entry >= at else 1.0
        rates = {}
        if args.reference:
            shared = [rng.gauss(0.0, args.shared) for _ in range(args.runs)]
            rates["ref"] = [1000.0 * factor * math.exp(s + rng.gauss(0.0, args.own)) for s in shared]
            rates["bench"] = [1000.0 * factor * slower * math.exp(s + rng.gauss(0.0, args.own)) for s in shared]
        else:
            rates["bench"] = [1000.0 * factor * slower * rng.lognormvariate(0.0, 0.03) for _ in range(args.runs)]
        path = os.path.join(directory, "e%03d.json" % entry)
        with open(path, "w") as f:
            json.dump(summary_of(example, entry, rates), f)
        command = [args.sweep, "history", "add", path, "--store", store, "--commit", "e%03d" % entry,
                   "--check", "--fail-if-slower", str(args.fail_if_slower)]
        if args.reference:
            command += ["--reference", "ref"]
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        if run.returncode not in (0, 1, 2):
            sys.exit("%s: exit %d\n%s" % (" ".join(command), run.returncode, run.stderr))
        text = run.stdout + run.stderr
        results.append((entry, run.returncode, "suspect:" in text,
                        "the step is at commit e%03d," % at in text))
        if args.keep_output:
            with open(os.path.join(directory, "e%03d.out" % entry), "w") as f:
                f.write(text)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sweep")
    parser.add_argument("out")
    parser.add_argument("mode", choices=["aa", "step"])
    parser.add_argument("series", type=int)
    parser.add_argument("entries", type=int)
    parser.add_argument("step", type=float, nargs="?", default=0.0)
    parser.add_argument("at", type=int, nargs="?", default=20)
    parser.add_argument("--reference", action="store_true")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--shared", type=float, default=0.0072)
    parser.add_argument("--own", type=float, default=0.0163)
    parser.add_argument("--fail-if-slower", type=float, default=1.0)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=28)
    parser.add_argument("--keep-output", action="store_true")
    args = parser.parse_args()
    args.sweep = os.path.abspath(args.sweep)
    args.out = os.path.abspath(args.out)
    step = args.step if args.mode == "step" else 0.0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        series = list(pool.map(lambda i: run_series(args, i, step, args.at), range(args.series)))
    judged = sum(1 for s in series for r in s if r[1] in (0, 1))
    print("%s%s, %d series of %d entries, %d runs, --fail-if-slower %g" % (
        args.mode, " --reference (shared %g, own %g)" % (args.shared, args.own) if args.reference else "",
        args.series, args.entries, args.runs, args.fail_if_slower))
    if args.mode == "aa":
        failed = sum(1 for s in series for r in s if r[1] == 1)
        suspect = sum(1 for s in series for r in s if r[2])
        print("judged adds %d, failed %d (%.2f %%), suspect %d; series failing at least once %d of %d" % (
            judged, failed, 100.0 * failed / max(judged, 1), suspect,
            sum(1 for s in series if any(r[1] == 1 for r in s)), len(series)))
        return
    before = [r for s in series for r in s if r[0] < args.at]
    false = sum(1 for r in before if r[1] == 1)
    at_entry = sum(1 for s in series if s[args.at - 1][1] == 1)
    # Reported within two entries: failed at the step or at the next one.
    within2 = sum(1 for s in series if any(r[1] == 1 for r in s[args.at - 1:args.at + 1]))
    within5 = sum(1 for s in series if any(r[1] == 1 for r in s[args.at - 1:args.at + 4]))
    suspect_at = sum(1 for s in series if s[args.at - 1][2])
    named = sum(1 for s in series if s[args.at][3])
    later = sum(1 for s in series if any(r[1] == 1 for r in s[args.at + 1:]))
    print("before the step: %d judged adds, %d failed" % (sum(1 for r in before if r[1] in (0, 1)), false))
    print("%g %% step at entry %d: failed at its entry %d of %d, suspect there %d, reported within 2 entries "
          "%d (confirmed at the next, naming the step's commit: %d), within 5 %d; series failing after those "
          "2 entries %d" % (step, args.at, at_entry, len(series), suspect_at, within2, named, within5, later))


main()
