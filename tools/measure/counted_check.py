#!/usr/bin/env python3
"""The checks of tools/measure/counted-check.sh, one per call: reads what the sweeps
and compare wrote and prints what it found; exits 1 when the check fails."""
import csv
import json
import os
import statistics
import sys


def load(path):
    with open(path) as f:
        return json.load(f)


def comparison(prefix):
    with open(prefix + ".status") as f:
        status = int(f.read())
    return load(prefix + ".json"), status


def estimated_cycles(path):
    """Estimated cycles per dump from the summary line of a callgrind file,
    computed here from the nine events: L1 hits + 5 LL hits + 35 RAM."""
    events, values = None, None
    with open(path) as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("summary:"):
                values = [int(v) for v in line.split()[1:]]
    values += [0] * (len(events) - len(values))
    e = dict(zip(events, values))
    accesses = e["Ir"] + e["Dr"] + e["Dw"]
    l1 = e["I1mr"] + e["D1mr"] + e["D1mw"]
    ll = e["ILmr"] + e["DLmr"] + e["DLmw"]
    return (accesses - l1) + 5 * (l1 - ll) + 35 * ll


def by_hand(summary_path, key):
    """The cell's median estimated cycles per frame from its kept files."""
    summary = load(summary_path)
    directory = os.path.dirname(summary_path)
    for cell in summary["cells"]:
        if cell["key"] == key:
            frames = cell["counted"]["frames"]
            return statistics.median(estimated_cycles(os.path.join(directory, f)) / frames
                                     for f in cell["counted"]["files"])
    raise KeyError(key)


def check_same(prefix):
    data, status = comparison(prefix)
    ok = status == 0
    worst = 0.0
    for cell in data["cells"]:
        worst = max(worst, abs(cell["ratio"] - 1.0) if cell["ratio"] is not None else 1.0)
        if cell["state"] != "compared" or cell["verdict"] != "same" or abs(cell["ratio"] - 1.0) > 1e-4:
            ok = False
            print("not the same:", cell["candidate"], cell["configuration"], cell["ratio"], cell["verdict"])
    print(f"{len(data['cells'])} cells, largest |ratio - 1| {worst:.2e}, --fail-if-slower 0.1 exit {status}")
    return ok


def cell_key(data, cell, side):
    label = cell[side]
    if data["by"] == "benchmark":
        return label + " " + cell["configuration"]
    return cell["configuration"]


def check_slower(prefix, _sweep_dir):
    data, _ = comparison(prefix)
    files = {f["label"]: f["path"] for f in data["files"]}
    ok = True
    worst = 0.0
    for cell in data["cells"]:
        sprites = int(cell["configuration"].split()[-1])
        percent = 0.2 if "02" in cell["candidate"] else 1.0
        raised = int(sprites * (100 + percent) / 100 + 0.5)
        if raised == sprites:
            print(f"n/a {cell['candidate']} {cell['configuration']}: {percent} % of {sprites} sprites rounds to "
                  f"none; verdict {cell['verdict']}")
            continue
        if data["by"] == "benchmark":
            base_path = cand_path = files[data["files"][0]["label"]]
        else:
            base_path, cand_path = files[cell["baseline"]], files[cell["candidate"]]
        hand = by_hand(base_path, cell_key(data, cell, "baseline")) / by_hand(cand_path,
                                                                             cell_key(data, cell, "candidate"))
        off = abs(cell["estimate"] / hand - 1.0)
        worst = max(worst, off)
        good = cell["verdict"] == "slower" and off <= 0.0005
        ok = ok and good
        print(f"{'ok ' if good else 'BAD'} {cell['candidate']} {cell['configuration']}: {cell['verdict']}, "
              f"estimate {cell['estimate']:.6f}, by hand {hand:.6f}, {sprites} -> {raised} sprites")
    print(f"largest |estimate / by hand - 1| {worst:.2e}")
    return ok


def check_functions(prefix):
    data, _ = comparison(prefix)
    ok = bool(data["cells"])
    for cell in data["cells"]:
        changes = cell.get("function_changes", [])
        ok = ok and bool(changes)
        print(f"{cell['baseline']} -> {cell['candidate']}: {cell['configuration']}: ratio {cell['ratio']:.4f}")
        for change in changes[:3]:
            print(f"    {change['candidate'] - change['baseline']:+14.0f}  {change['function']} "
                  f"({change['library']})")
    return ok


def check_time(directory, limit):
    summary = load(os.path.join(directory, "summary.json"))
    context = summary["context"]
    from datetime import datetime
    def when(text):
        return datetime.strptime(text.replace("Z", "+0000"), "%Y-%m-%dT%H:%M:%S.%f%z")
    seconds = (when(context["finished"]) - when(context["started"])).total_seconds()
    ok = seconds <= float(limit) and all(cell["status"] == "ok" for cell in summary["cells"])
    print(f"{len(summary['cells'])} cells in {seconds:.0f} s with {context['counted']['jobs']} jobs "
          f"(limit {limit} s)")
    per_cell = {}
    with open(os.path.join(directory, "runs.csv")) as f:
        for row in csv.DictReader(f):
            key = f"{row['runtime']} {row['depth']}bpp {row['sprites']}"
            per_cell[key] = per_cell.get(key, 0.0) + float(row["elapsed_s"])
    total = sum(per_cell.values())
    print(f"run time summed over all runs: {total:.0f} s")
    for key, value in sorted(per_cell.items(), key=lambda item: -item[1])[:6]:
        print(f"  {key}: {value:.1f} s ({100 * value / total:.0f} %)")
    return ok


def check_drivers(directory):
    summary = load(os.path.join(directory, "summary.json"))
    ok = bool(summary["cells"])
    for cell in summary["cells"]:
        counted = cell.get("counted")
        ok = ok and cell["status"] == "ok" and counted is not None
        if counted:
            runs = [r["instructions"] for r in counted["runs"]]
            print(f"{cell['key']}: {counted['instructions']:.0f} instructions/frame, spread "
                  f"{counted['spread_percent']:.4f} %{' (flagged)' if counted['flagged'] else ''}, runs {runs}")
        else:
            print(f"{cell['key']}: {cell['status']}")
    return ok


def check_merged(merged, whole):
    a, b = load(os.path.join(merged, "summary.json")), load(os.path.join(whole, "summary.json"))
    cells_a = {c["key"]: c for c in a["cells"]}
    cells_b = {c["key"]: c for c in b["cells"]}
    ok = set(cells_a) == set(cells_b)
    print(f"{len(cells_a)} merged cells, {len(cells_b)} unsharded, same keys: {ok}")
    worst = 0.0
    for key in sorted(set(cells_a) & set(cells_b)):
        for measure in ("instructions", "estimated_cycles"):
            off = abs(cells_a[key]["counted"][measure] / cells_b[key]["counted"][measure] - 1.0)
            worst = max(worst, off)
            if off > 1e-4:
                ok = False
                print(f"differs: {key} {measure} {cells_a[key]['counted'][measure]} "
                      f"{cells_b[key]['counted'][measure]}")
    print(f"largest relative difference of instructions or estimated cycles: {worst:.2e}")
    return ok


checks = {"same": check_same, "slower": check_slower, "functions": check_functions, "time": check_time,
          "drivers": check_drivers, "merged": check_merged}
sys.exit(0 if checks[sys.argv[1]](*sys.argv[2:]) else 1)
