#!/usr/bin/env python3
"""The include graph of sweep/ by folder, drawn from the #include lines:
one line per edge "from -> to (N includes)", then the folders with how
many files each holds. Files at the top of sweep/ are "(helpers)" (error,
files, text), "(main)" (main.cpp) or "(driver)" (the rest). Includes within a folder are left
out.

    tools/measure/include_graph.py [SWEEP_DIR]      (default: sweep/ beside tools/)

To draw an older tree's: git archive REV sweep | tar -x -C DIR, then give
DIR/sweep.
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^#include "sweep/([^"]+)"')


HELPERS = ("error.", "files.", "text.")


# The folder of a file under sweep/; the files at the top are the shared
# helpers (error, files, text), the entry (main.cpp) or the driver (the
# sweep, merge, until).
def folder_of(relative):
    if "/" in relative:
        return relative.split("/")[0]
    if relative == "main.cpp":
        return "(main)"
    return "(helpers)" if relative.startswith(HELPERS) else "(driver)"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "sweep")
    edges = collections.Counter()
    files = collections.Counter()
    for directory, _, names in os.walk(root):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            source = folder_of(os.path.relpath(path, root))
            files[source] += 1
            with open(path, encoding="utf-8") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if match and folder_of(match.group(1)) != source:
                        edges[(source, folder_of(match.group(1)))] += 1
    for (source, target), count in sorted(edges.items()):
        print(f"{source} -> {target} ({count})")
    print(f"{len(files)} folders, {sum(files.values())} files, {len(edges)} folder edges, "
          f"{sum(edges.values())} includes across folders")
    for folder, count in sorted(files.items()):
        print(f"  {folder}: {count} files")


if __name__ == "__main__":
    main()
