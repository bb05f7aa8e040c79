#!/usr/bin/env python3
"""The cells of a cost model's fit as one JSON document: per cell (runtime,
depth, sprites, image) the native seconds a frame of each timed run with its
round, and the counted events a frame (callgrind's summary line of the kept
dump over the counted frames). The counted cells are found by the names of
their folders under COUNTED_DIR/callgrind (IMAGE-RUNTIME-DRIVER-SIZE-DEPTHbpp-
FLAGS-SPRITES, as a sweep of several images names them), so the dumps of
an unfinished sweep count too; several counted sweeps may be given.
    cost_model_cells.py TIMED/summary.json COUNTED_DIR... > cells.json
"""
import json
import os
import sys


def identity(cell):
    return (cell["runtime"], cell["depth"], cell["sprites"], cell["image"])


def events_of(path):
    """The dump's summary line by event, and each object's own events."""
    names, values = None, None
    objects, object_names = {}, {}
    current, skip_next = None, False
    with open(path) as dump:
        for line in dump:
            if line.startswith("events:"):
                names = line.split()[1:]
            elif line.startswith("summary:"):
                values = [int(v) for v in line.split()[1:]]
            elif line.startswith("ob=") or line.startswith("cob="):
                object_field = line.partition("=")[2].strip()
                if object_field.startswith("("):
                    number, _, name = object_field.partition(")")
                    if name.strip():
                        object_names[number] = os.path.basename(name.strip())
                    name = object_names[number]
                else:
                    name = os.path.basename(object_field)
                if line.startswith("ob="):
                    current = name
            elif line.startswith("calls="):
                skip_next = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    continue
                costs = [int(v) for v in line.split()[1:]]
                total = objects.setdefault(current, [0] * len(names))
                for i, v in enumerate(costs):
                    total[i] += v
    events = dict(zip(names, values))
    events["objects"] = {name: dict(zip(names, costs)) for name, costs in objects.items()}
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
            counts[(runtime, depth, sprites, image)] = {k: v / FRAMES for k, v in events.items()}
            counts[(runtime, depth, sprites, image)]["objects"] = {
                o: {k: v / FRAMES for k, v in e.items()} for o, e in per_object.items()}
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
