#!/usr/bin/env python3
"""Cost models fitted to a machine's native seconds a frame from counted
events, and judged by leave-one-out: each candidate (a set of callgrind
events) gets weights by non-negative least squares of the relative error,
a cell's prediction comes from the weights fitted without it, and every
pair of cells a user would compare (one of runtime, depth, image or
sprites differs) gets its native ratio (median of the per-round ratios,
min to max), the fixed formula's and the model's leave-one-out ratio.
    fit_cost_model.py cells.json [EVENT+EVENT ...]   (default: a search)
"""
import itertools
import json
import math
import statistics
import sys

EVENTS = ["Ir", "Dr", "Dw", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw", "Bc", "Bcm", "Bi", "Bim"]
DERIVED = {
    "D": lambda e: e["Dr"] + e["Dw"],
    "L1m": lambda e: e["I1mr"] + e["D1mr"] + e["D1mw"],
    "B": lambda e: e["Bc"] + e["Bi"],
    "Bm": lambda e: e["Bcm"] + e["Bim"],
    "fixed": lambda e: fixed(e),
}


def fixed(e):
    accesses = e["Ir"] + e["Dr"] + e["Dw"]
    l1 = e["I1mr"] + e["D1mr"] + e["D1mw"]
    ll = e["ILmr"] + e["DLmr"] + e["DLmw"]
    return (accesses - l1) + 5 * (l1 - ll) + 35 * ll


def feature(e, name):
    """An event, a derived one, or EVENT@PREFIX: the event in the objects
    whose file name starts with PREFIX (EVENT@-PREFIX: in all others)."""
    if name.startswith("call:"):  # call:FUNCTION#LIBRARY-PREFIX, an SDL call's inclusive cost
        return e.get("calls", {}).get(name[5:], 0.0)
    if "@" in name:
        event, prefix = name.split("@")
        inverse = prefix.startswith("-")
        prefix = prefix.lstrip("-")
        return sum(feature(o, event) for n, o in e["objects"].items() if n.startswith(prefix) != inverse)
    return DERIVED[name](e) if name in DERIVED else e[name]


def nnls(a, b, iterations=3000):
    """Lawson-Hanson non-negative least squares of a (rows) x = b."""
    n = len(a[0])
    x = [0.0] * n
    passive = set()

    def lstsq(columns):
        # normal equations on the passive columns
        k = len(columns)
        m = [[sum(r[i] * r[j] for r in a) for j in columns] for i in columns]
        v = [sum(r[i] * y for r, y in zip(a, b)) for i in columns]
        for c in range(k):  # Gaussian elimination with pivoting
            p = max(range(c, k), key=lambda r: abs(m[r][c]))
            m[c], m[p] = m[p], m[c]
            v[c], v[p] = v[p], v[c]
            if abs(m[c][c]) < 1e-300:
                return None
            for r in range(k):
                if r != c:
                    f = m[r][c] / m[c][c]
                    m[r] = [x1 - f * x2 for x1, x2 in zip(m[r], m[c])]
                    v[r] -= f * v[c]
        return [v[c] / m[c][c] for c in range(k)]

    for _ in range(iterations):
        residual = [y - sum(r[j] * x[j] for j in range(n)) for r, y in zip(a, b)]
        w = [sum(r[j] * e for r, e in zip(a, residual)) for j in range(n)]
        candidates = [j for j in range(n) if j not in passive and w[j] > 1e-12]
        if not candidates:
            break
        passive.add(max(candidates, key=lambda j: w[j]))
        while True:
            cols = sorted(passive)
            z = lstsq(cols)
            if z is None:
                passive.discard(cols[-1])
                break
            if all(v > 0 for v in z):
                x = [0.0] * n
                for c, v in zip(cols, z):
                    x[c] = v
                break
            alpha = min(x[c] / (x[c] - v) for c, v in zip(cols, z) if v <= 0)
            for c, v in zip(cols, z):
                x[c] = x[c] + alpha * (v - x[c])
            passive = {c for c in passive if x[c] > 1e-15}
    return x


def fit(cells, features):
    scale = [max(feature(c["events"], f) for c in cells) or 1.0 for f in features]
    rows = [[feature(c["events"], f) / s / c["native"] for f, s in zip(features, scale)] for c in cells]
    x = nnls(rows, [1.0] * len(cells))
    return [w / s for w, s in zip(x, scale)]


def predict(weights, features, cell):
    return sum(w * feature(cell["events"], f) for w, f in zip(weights, features))


def pairs_of(cells):
    axes = ["runtime", "depth", "image", "sprites"]
    for a, b in itertools.combinations(range(len(cells)), 2):
        differ = [x for x in axes if cells[a][x] != cells[b][x]]
        if len(differ) == 1:
            yield differ[0], a, b


def judge(cells, features, show=False):
    weights = fit(cells, features)
    loo = []
    for i in range(len(cells)):
        rest = cells[:i] + cells[i + 1:]
        loo.append(predict(fit(rest, features), features, cells[i]))
    errors = []
    rank_flips = 0
    lines = []
    for axis, a, b in pairs_of(cells):
        ca, cb = cells[a], cells[b]
        rounds = {r: s for r, s in zip(ca["rounds"], ca["seconds"])}
        per_round = [s / rounds[r] for r, s in zip(cb["rounds"], cb["seconds"]) if r in rounds]
        native = statistics.median(per_round)
        model = loo[b] / loo[a]
        fixed_ratio = fixed(cb["events"]) / fixed(ca["events"])
        error = model / native - 1
        errors.append(abs(error))
        if (native - 1) * (model - 1) < 0 and abs(native - 1) > 0.02:
            rank_flips += 1
        lines.append((axis, ca, cb, native, min(per_round), max(per_round), fixed_ratio, model, error))
    if show:
        print("weights (ns per event):", {f: round(w * 1e9, 4) for f, w in zip(features, weights)})
        print("| pair | native (min-max) | fixed | fixed err | LOO model | model err |")
        print("| --- | ---: | ---: | ---: | ---: | ---: |")
        for axis, ca, cb, native, lo, hi, fr, model, error in lines:
            name = lambda c: f"{c['runtime']} {c['depth']}bpp {c['sprites']} img{c['image']}"
            print(f"| {axis}: {name(cb)} / {name(ca)} | {native:.3f} ({lo:.3f}-{hi:.3f}) | {fr:.3f} "
                  f"| {100 * (fr / native - 1):+.1f} % | {model:.3f} | {100 * error:+.1f} % |")
        cell_err = [p / c["native"] - 1 for p, c in zip(loo, cells)]
        print("cells: LOO error max %.1f %%, rms %.1f %%" % (
            100 * max(map(abs, cell_err)), 100 * math.sqrt(sum(e * e for e in cell_err) / len(cells))))
    return max(errors), math.sqrt(sum(e * e for e in errors) / len(errors)), rank_flips, weights


def main():
    data = json.load(open(sys.argv[1]))["cells"]
    for c in data:
        c["native"] = statistics.median(c["seconds"])
    if len(sys.argv) > 2:
        for terms in sys.argv[2:]:
            features = terms.split("+")
            worst, rms, flips, _ = judge(data, features, show=True)
            print(f"{terms}: worst pair {100 * worst:.1f} %, rms {100 * rms:.1f} %, rank flips {flips}\n")
        return
    pool = ["Ir", "Dr", "Dw", "D1mr", "D1mw", "I1mr", "Bc", "Bcm", "Bi", "Bim", "fixed"]
    results = []
    for k in range(1, 5):
        for features in itertools.combinations(pool, k):
            worst, rms, flips, weights = judge(data, list(features))
            results.append((worst, rms, flips, "+".join(features)))
    for worst, rms, flips, terms in sorted(results)[:25]:
        print(f"{terms:30s} worst {100 * worst:6.1f} %  rms {100 * rms:5.1f} %  flips {flips}")


main()
