#!/usr/bin/env python3
"""Where callgrind's unnamed functions lie in their objects' unwind ranges.

For each kept callgrind file given, and each object in it with functions
named only by an address (0x...), reads the object's .eh_frame ranges
(`readelf -wf`, binutils) and counts the addresses that start a range (a
whole function already), that lie inside one (a piece that grouping by
range would join to the function holding it) and that lie in none.

Usage: tools/measure/unnamed-functions.py CALLGRIND_FILE...
"""
import bisect
import re
import subprocess
import sys


def unnamed_by_object(path):
    objects, functions, found = {}, {}, {}
    current = None
    for line in open(path, encoding="utf-8", errors="replace"):
        match = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not match:
            continue
        key, number, name = match.groups()
        table = objects if key.endswith("ob") else functions
        if name is not None:
            table[number] = name
        if key == "ob":
            current = objects[number]
        elif key == "fn" and re.fullmatch(r"0x[0-9a-f]+", functions[number]):
            found.setdefault(current, set()).add(int(functions[number], 16))
    return found


def ranges_of(path):
    text = subprocess.run(["readelf", "-wf", path], capture_output=True, text=True).stdout
    return sorted((int(a, 16), int(b, 16)) for a, b in re.findall(r"pc=([0-9a-f]+)\.\.([0-9a-f]+)", text))


for file in sys.argv[1:]:
    for obj, addresses in sorted(unnamed_by_object(file).items()):
        ranges = ranges_of(obj)
        starts = [start for start, _ in ranges]
        counts = {"start": 0, "inside": 0, "outside": 0}
        for address in addresses:
            i = bisect.bisect_right(starts, address) - 1
            if i < 0 or address >= ranges[i][1]:
                counts["outside"] += 1
            elif address == ranges[i][0]:
                counts["start"] += 1
            else:
                counts["inside"] += 1
        print(f"{file}: {obj}: {len(addresses)} unnamed, {counts['start']} start a range, "
              f"{counts['inside']} inside one, {counts['outside']} in none ({len(ranges)} ranges)")
