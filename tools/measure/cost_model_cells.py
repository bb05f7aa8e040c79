#!/usr/bin/env python3
"""The cells of a cost model's fit as one JSON document: per cell (runtime,
depth, sprites, image) the native seconds a frame of each timed run with its
round, and the counted events a frame (callgrind's summary line of the kept
dump over the counted frames). The counted cells are found by the names of
their folders under COUNTED_DIR/callgrind (IMAGE-RUNTIME-DRIVER-SIZE-DEPTHbpp-
FLAGS-SPRITES, as a sweep of several images names them), so the dumps of
an unfinished sweep count too; several counted sweeps may be given. Each
cell also keeps, under "calls", the inclusive events of every call to a
function by its callee's name and library ("SDL_RenderPresent#libSDL2-2.0.so.0"),
summed over its call sites, and how many calls ("calls"). A dump written with callgrind's
--dump-instr=yes gives each object's instructions by their kind too (its
events "Ir_nt", "Ir_rep": the executions of non-temporal stores, which the
machine writes past its caches, and of rep-prefixed string instructions,
which callgrind counts once per element), read from objdump's
disassembly of the object.
    cost_model_cells.py TIMED/summary.json COUNTED_DIR... > cells.json
"""
import functools
import json
import os
import subprocess
import sys


def identity(cell):
    return (cell["runtime"], cell["depth"], cell["sprites"], cell["image"])


@functools.lru_cache(maxsize=None)
def instruction_kinds(path):
    """Address -> "nt" or "rep" for the object's instructions of those kinds."""
    kinds = {}
    try:
        text = subprocess.run(["objdump", "-d", "--no-show-raw-insn", path], capture_output=True,
                              text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return kinds
    for line in text.splitlines():
        address, colon, rest = line.partition(":")
        if not colon or not rest.startswith("\t"):
            continue
        mnemonic = rest.split()[0] if rest.split() else ""
        if mnemonic.startswith("movnt") or mnemonic.startswith("vmovnt"):
            kinds[int(address.strip(), 16)] = "nt"
        elif mnemonic in ("rep", "repz", "repe", "repnz", "repne"):
            kinds[int(address.strip(), 16)] = "rep"
    return kinds


def events_of(path):
    """The dump's summary line by event, each object's own events, and the
    inclusive events of the calls to each callee."""
    names, values, positions = None, None, 1
    objects, object_names = {}, {}
    calls, function_names, instructions, counts = {}, {}, {}, {}
    current, skip_next, callee, callee_object = None, False, None, None
    paths, address = {}, 0
    with open(path) as dump:
        for line in dump:
            if line.startswith("positions:"):
                positions = len(line.split()) - 1
            elif line.startswith("events:"):
                names = line.split()[1:]
            elif line.startswith("summary:"):
                values = [int(v) for v in line.split()[1:]]
            elif line.startswith("ob=") or line.startswith("cob="):
                object_field = line.partition("=")[2].strip()
                if object_field.startswith("("):
                    number, _, name = object_field.partition(")")
                    if name.strip():
                        object_names[number] = os.path.basename(name.strip())
                        paths[object_names[number]] = name.strip()
                    name = object_names[number]
                else:
                    name = os.path.basename(object_field)
                if line.startswith("ob="):
                    current = name
                callee_object = name
            elif line.startswith("fn=") or line.startswith("cfn="):
                field = line.partition("=")[2].strip()
                number, _, name = field.partition(")")
                if name.strip():
                    function_names[number] = name.strip()
                if line.startswith("fn="):
                    callee_object = current
                else:
                    callee = function_names[number] + "#" + callee_object
            elif line.startswith("calls="):
                skip_next = True
                call_count = int(line.partition("=")[2].split()[0])
            elif line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    # the first column(s) are positions: as many as "positions:" names
                    inclusive = [int(v) for v in line.split()[positions:]]
                    total = calls.setdefault(callee, [0] * len(names))
                    for i, v in enumerate(inclusive):
                        total[i] += v
                    counts[callee] = counts.get(callee, 0) + call_count
                    callee_object = current
                    continue
                fields = line.split()
                costs = [int(v) for v in fields[positions:]]
                total = objects.setdefault(current, [0] * len(names))
                for i, v in enumerate(costs):
                    total[i] += v
                if positions == 2:  # instr line: the first is the address, absolute or relative
                    first = fields[0]
                    if first.startswith("+"):
                        address += int(first[1:], 0)
                    elif first.startswith("-"):
                        address -= int(first[1:], 0)
                    elif first != "*":
                        address = int(first, 0)
                    kind = instruction_kinds(paths.get(current, "")).get(address)
                    if kind:
                        kinds = instructions.setdefault(current, {"Ir_nt": 0, "Ir_rep": 0})
                        kinds["Ir_" + kind] += costs[0] if costs else 0
    events = dict(zip(names, values))
    events["objects"] = {name: dict(zip(names, costs)) for name, costs in objects.items()}
    events["calls"] = {name: dict(zip(names, costs), calls=counts[name]) for name, costs in calls.items()}
    for name, kinds in instructions.items():
        events["objects"][name].update(kinds)
    for kind in ("Ir_nt", "Ir_rep"):
        events[kind] = sum(k[kind] for k in instructions.values())
    return events


FRAMES = 10  # the counted frames of a run, the sweep's default


def main():
    timed = json.load(open(sys.argv[1]))["cells"]
    counts = {}
    for counted_dir in sys.argv[2:]:
        root = os.path.join(counted_dir, "callgrind")
        for name in os.listdir(root):
            dump = os.path.join(root, name, "callgrind.out.run-1")
            if not os.path.exists(dump):
                continue
            parts = name.split("-")
            image, sprites, depth = parts[0], int(parts[-1]), int(parts[-3].rstrip("bp"))
            runtime = "-".join(parts[1:-5])
            events = events_of(dump)
            per_object = events.pop("objects")
            per_call = events.pop("calls")
            counts[(runtime, depth, sprites, image)] = {k: v / FRAMES for k, v in events.items()}
            counts[(runtime, depth, sprites, image)]["objects"] = {
                o: {k: v / FRAMES for k, v in e.items()} for o, e in per_object.items()}
            counts[(runtime, depth, sprites, image)]["calls"] = {
                c: {k: v / FRAMES for k, v in e.items()} for c, e in per_call.items()}
    cells = []
    for cell in timed:
        if cell["status"] != "ok" or identity(cell) not in counts:
            continue
        cells.append({
            "runtime": cell["runtime"], "depth": cell["depth"], "sprites": cell["sprites"],
            "image": cell["image"],
            "seconds": [1.0 / fps for fps in cell["runs"]],
            "rounds": cell["rounds"],
            "events": counts[identity(cell)],
        })
    json.dump({"cells": cells}, sys.stdout, indent=1)


main()
