#!/usr/bin/env python3
"""The cells of a cost model's fit as one JSON document: per cell (runtime,
depth, sprites, image) the native seconds a frame of each timed run with its
round, and the counted events a frame (callgrind's summary line of the kept
dump over the counted frames).
    cost_model_cells.py TIMED/summary.json COUNTED_DIR > cells.json
"""
import json
import os
import sys


def identity(cell):
    return (cell["runtime"], cell["depth"], cell["sprites"], cell["image"])


def events_of(path):
    names, values = None, None
    with open(path) as dump:
        for line in dump:
            if line.startswith("events:"):
                names = line.split()[1:]
            elif line.startswith("summary:"):
                values = [int(v) for v in line.split()[1:]]
    return dict(zip(names, values))


def main():
    timed = json.load(open(sys.argv[1]))["cells"]
    counted_dir = sys.argv[2]
    counted = json.load(open(os.path.join(counted_dir, "summary.json")))["cells"]
    counts = {}
    for cell in counted:
        block = cell["counted"]
        events = events_of(os.path.join(counted_dir, block["files"][0]))
        counts[identity(cell)] = {name: value / block["frames"] for name, value in events.items()}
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
