#!/usr/bin/env python3
"""The table of a calibration's pairs of cells under several models: per
pair the native ratio with its interval, the fixed formula's ratio, and
each model's leave-one-out ratio with its error, from calibration.json
files refitted from the same two sweeps (calibrate --refit --model NAME);
then per model and axis the rms and worst error, the pairs within 10 %,
the pairs put the other way round where the native interval excludes 1,
and the groups (cells alike but in that axis) whose order by the model is
the native order.
    cost_model_table.py CALIBRATION.json... > table.md
"""
import itertools
import json
import math
import sys


def key_parts(key):
    # "IMAGE RUNTIME DRIVER SIZE DEPTHbpp FLAGS SPRITES" (IMAGE only in sweeps of several)
    return key.split()


def main():
    files = [json.load(open(path)) for path in sys.argv[1:]]
    models = [f["model"]["name"] for f in files]
    first = files[0]
    cells = {c["key"]: c for c in first["cells"]}
    left_out = [{c["key"]: c["left_out_seconds"] for c in f["cells"]} for f in files]
    print("| axis | candidate | baseline | native (interval) | fixed | error | "
          + " | ".join(f"{m} | error" for m in models) + " |")
    print("| --- | --- | --- | ---: | ---: | ---: | " + " | ".join("---: | ---:" for _ in models) + " |")
    errors = {}
    for pair in first["pairs"]:
        native = pair["native_ratio"]
        row = [pair["axis"], pair["candidate"], pair["baseline"],
               f"{native:.3f} ({pair['native_low']:.3f} to {pair['native_high']:.3f})",
               f"{pair['fixed_ratio']:.3f}", f"{100 * (pair['fixed_ratio'] / native - 1):+.1f} %"]
        excludes_one = pair["native_low"] > 1 or pair["native_high"] < 1
        for name, ratio in [("fixed", pair["fixed_ratio"])] + [
                (m, lo[pair["candidate"]] / lo[pair["baseline"]]) for m, lo in zip(models, left_out)]:
            error = 100 * (ratio / native - 1)
            inverted = excludes_one and (ratio - 1) * (native - 1) < 0
            for axis in (pair["axis"], "all"):
                errors.setdefault((name, axis), []).append((error, inverted))
            if name != "fixed":
                row += [f"{ratio:.3f}", f"{error:+.1f} %"]
        print("| " + " | ".join(row) + " |")
    print()
    print("| model | axis | pairs | rms | worst | within 10 % | put the other way round | groups in native order |")
    print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    for name in ["fixed"] + models:
        costs = ({k: c["estimated_cycles"] for k, c in cells.items()} if name == "fixed"
                 else left_out[models.index(name)])
        for axis in ["runtime", "depth", "image", "sprites", "all"]:
            found = errors.get((name, axis))
            if not found:
                continue
            values = [e for e, _ in found]
            rms = math.sqrt(sum(e * e for e in values) / len(values))
            worst = max(abs(e) for e in values)
            within = sum(1 for e in values if abs(e) <= 10)
            inverted = sum(1 for _, i in found if i)
            groups = ordered = ""
            if axis != "all":
                groups, ordered = order_groups(first, cells, costs, axis)
            print(f"| {name} | {axis} | {len(values)} | {rms:.1f} % | {worst:.1f} % | {within} | {inverted} | "
                  f"{ordered} of {groups} |" if groups != "" else
                  f"| {name} | {axis} | {len(values)} | {rms:.1f} % | {worst:.1f} % | {within} | {inverted} | |")


def order_groups(first, cells, costs, axis):
    """Groups of cells alike but in the axis: how many the costs put in the
    native order (ties, where a pair's native interval holds 1, either way)."""
    pairs = {(p["baseline"], p["candidate"]): p for p in first["pairs"] if p["axis"] == axis}
    # the cells of the axis' pairs, joined into groups
    parent = {}

    def find(x):
        parent.setdefault(x, x)
        while parent[x] != x:
            x = parent[x]
        return x
    for a, b in pairs:
        parent[find(a)] = find(b)
    members = {}
    for a, b in pairs:
        for x in (a, b):
            members.setdefault(find(x), set()).add(x)
    total = good = 0
    for group in members.values():
        total += 1
        right = True
        for a, b in itertools.combinations(sorted(group), 2):
            p = pairs.get((a, b)) or pairs.get((b, a))
            if not p or not (p["native_low"] > 1 or p["native_high"] < 1):
                continue
            native_dearer = p["native_ratio"] > 1  # candidate dearer
            model_dearer = costs[p["candidate"]] > costs[p["baseline"]]
            if native_dearer != model_dearer:
                right = False
        good += right
    return total, good


main()
