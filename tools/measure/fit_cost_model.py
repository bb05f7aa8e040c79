#!/usr/bin/env python3
"""Cost models fitted to a machine's native seconds a frame from counted
events, and judged by leave-one-out: each candidate (a set of callgrind
events) gets weights by non-negative least squares of the relative error,
a cell's prediction comes from the weights fitted without it, and every
pair of cells a user would compare (one of runtime, depth, image or
sprites differs) gets its native ratio (median of the per-round ratios,
min to max), the fixed formula's and the model's leave-one-out ratio.
    fit_cost_model.py [--clocked FUNCTION#LIBRARY=RATE] cells.json [EVENT+EVENT ...]
(default: a search). "libraries" stands for the fixed formula of each
library with 1 % or more of some cell's frame, and of the rest. --clocked
names a call the native run makes RATE times a second whatever its frame
rate (a present the runtime paces by the clock), while a counted run, on
its virtual clock, makes it every frame: its inclusive events leave its
library's, and it becomes a term of its own, charged natively at RATE
calls a second, so that a frame of t seconds takes S + w*P*RATE*t, that is
t = S / (1 - w*P*RATE), or S + w*P once RATE*t reaches 1.
--rep-apart FUNCTION#LIBRARY takes the rep-prefixed string instructions'
elements of LIBRARY ("Ir_rep" of cost_model_cells.py, from dumps of
--dump-instr=yes) out of that call's inclusive events (an instruction, a
read and a write each) and makes them a call of their own,
"rep#LIBRARY", for terms such as call:rep#LIBRARY/16.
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


CLOCKED = {}  # FUNCTION#LIBRARY -> calls a second natively, from --clocked


REP_APART = []  # FUNCTION#LIBRARY, from --rep-apart


def with_rep_apart(e):
    """The events with each --rep-apart call's rep elements made a call of their own."""
    for call in REP_APART:
        library = call.split("#", 1)[1]
        inclusive = e.get("calls", {}).get(call)
        rep = e["objects"].get(library, {}).get("Ir_rep", 0.0)
        if not inclusive:
            continue
        apart = dict(inclusive)
        for event in ("Ir", "Dr", "Dw"):
            apart[event] -= rep
        zero = {event: 0.0 for event in inclusive}
        e["calls"][call] = apart
        e["calls"]["rep#" + library] = dict(zero, Ir=rep, Dr=rep, Dw=rep)
    return e


def without_clocked(e):
    """The events with each clocked call's inclusive events taken out of its
    library's own and from the totals, and the clocked calls' fixed formula
    as e["clocked"]."""
    if not CLOCKED or "clocked" in e:
        return e
    e = dict(e, objects={n: dict(o) for n, o in e["objects"].items()})
    e["clocked"] = 0.0
    for call in CLOCKED:
        inclusive = e.get("calls", {}).get(call)
        if not inclusive:
            continue
        library = e["objects"][call.split("#", 1)[1]]
        for event, value in inclusive.items():
            if event == "calls":
                continue
            library[event] -= value
            e[event] -= value
        e["clocked"] += fixed(inclusive)
    return e


def library_terms(cells):
    """The fixed formula of every library with 1 % or more of some cell's
    frame, then of the rest ("fixed@-A|B|..." is every other object)."""
    big = set()
    for c in cells:
        for n, o in c["events"]["objects"].items():
            if fixed(o) >= 0.01 * fixed(c["events"]):
                big.add(n)
    big = sorted(big)
    return ["fixed@=" + n for n in big] + ["fixed@-=" + "|".join(big)]


def sdl_call_terms(cells):
    """The inclusive fixed formula of each SDL call the program's own code
    makes (its callee in a libSDL-1.2 library), the clocked calls left out,
    and the program's own cost."""
    calls = set()
    for c in cells:
        for name in c["events"].get("calls", {}):
            function, _, library = name.partition("#")
            if library.startswith("libSDL-1.2") and function.startswith("SDL_") and function not in (
                    "SDL_PollEvent", "SDL_PumpEvents", "SDL_PeepEvents", "SDL_PushEvent", "SDL_LowerBlit",
                    "SDL_LockSurface", "SDL_UnlockSurface", "SDL_mutexP", "SDL_mutexV"):
                calls.add(name)
    return ["call:" + n for n in sorted(calls)] + ["fixed@=spritebench"]


def feature(e, name):
    """An event, a derived one, or EVENT@PREFIX: the event in the objects
    whose file name starts with PREFIX (EVENT@-PREFIX: in all others);
    TERM/DEPTH is TERM in the cells of that depth and 0 in the others."""
    if "/" in name:
        term, _, depth = name.rpartition("/")
        return feature(e, term) if e["depth"] == int(depth) else 0.0
    if name.startswith("count:"):  # count:FUNCTION#LIBRARY, the calls to it a frame
        return e.get("calls", {}).get(name[6:], {}).get("calls", 0.0)
    if name.startswith("call:"):  # call:FUNCTION#LIBRARY, the fixed formula of all calls to it
        inclusive = e.get("calls", {}).get(name[5:])
        return fixed(inclusive) if inclusive else 0.0
    if "@" in name:
        event, prefix = name.split("@")
        inverse = prefix.startswith("-")
        prefix = prefix.lstrip("-")
        if prefix.startswith("="):  # @=A|B: exactly these objects
            chosen = prefix[1:].split("|")
            return sum(feature(o, event) for n, o in e["objects"].items() if (n in chosen) != inverse)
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


def value(c, f):
    """A term's value for the fit: a clocked call's at the native rate."""
    v = feature(c["events"], f)
    if f == "clocked":
        v *= min(1.0, sum(CLOCKED.values()) * c["native"])
    return v


def fit(cells, features):
    scale = [max(value(c, f) for c in cells) or 1.0 for f in features]
    rows = [[value(c, f) / s / c["native"] for f, s in zip(features, scale)] for c in cells]
    x = nnls(rows, [1.0] * len(cells))
    return [w / s for w, s in zip(x, scale)]


def predict(weights, features, cell):
    rest = sum(w * feature(cell["events"], f) for w, f in zip(weights, features) if f != "clocked")
    clocked = sum(w * feature(cell["events"], f) for w, f in zip(weights, features) if f == "clocked")
    rate = sum(CLOCKED.values())
    if clocked * rate < 1 and rest / (1 - clocked * rate) * rate < 1:
        return rest / (1 - clocked * rate)
    return rest + clocked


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
    args = sys.argv[1:]
    while args and args[0] in ("--clocked", "--rep-apart"):
        if args[0] == "--clocked":
            call, _, rate = args[1].rpartition("=")
            CLOCKED[call] = float(rate)
        else:
            REP_APART.append(args[1])
        args = args[2:]
    data = json.load(open(args[0]))["cells"]
    for c in data:
        c["native"] = statistics.median(c["seconds"])
        c["events"] = dict(without_clocked(with_rep_apart(c["events"])), depth=c["depth"])
    if len(args) > 1:
        for terms in args[1:]:
            features = []
            for term in terms.split("+"):
                if term.startswith("libraries"):  # libraries or libraries/DEPTH
                    depth = term[len("libraries"):]
                    features += [t + depth for t in library_terms(data)]
                elif term.startswith("calls"):  # calls or calls/DEPTH: the program's SDL calls
                    depth = term[len("calls"):]
                    features += [t + depth for t in sdl_call_terms(data)]
                else:
                    features.append(term)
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
