#!/usr/bin/env python3
"""The shape of a sweep's output directory, for telling two builds' outputs
apart where their figures and dates always differ: every file by name; of
JSON its key paths and value types; of CSV its header and the fields of
each row; of text (what each sweep printed too), Markdown, HTML and SVG
each line with its numbers as N; of other files their presence.

    tools/measure/output_shape.py DIR [FROM=TO ...]

Each FROM=TO replaces a text (a path of the build) before numbers are
masked. Diff two shapes: `diff <(output_shape.py A) <(output_shape.py B)`.
"""
import csv
import json
import os
import re
import sys

NUMBER = re.compile(r"-?\d+(\.\d+)?([eE][+-]?\d+)?")


def masked(text, replacements):
    for old, new in replacements:
        text = text.replace(old, new)
    return NUMBER.sub("N", text)


# Key paths with the type of their value; an array's elements share one
# path, "[]", and its length is left out.
def json_shape(value, path, out):
    if isinstance(value, dict):
        out.add(path + " {}")
        for key, item in value.items():
            json_shape(item, path + "." + key, out)
    elif isinstance(value, list):
        out.add(path + " []")
        for item in value:
            json_shape(item, path + "[]", out)
    else:
        out.add(path + " " + type(value).__name__)


def shape_of(path, relative, replacements):
    name = os.path.basename(path)
    if name.endswith(".json"):
        with open(path, encoding="utf-8") as f:
            keys = set()
            json_shape(json.load(f), "", keys)
        return [relative + ": " + key for key in sorted(keys)]
    if name.endswith(".csv"):
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        lines = [relative + ": header " + ",".join(rows[0] if rows else [])]
        lines += ["{}: row of {} fields".format(relative, len(row)) for row in rows[1:]]
        return lines
    if name.endswith((".md", ".html", ".svg", ".txt", ".gp", ".stdout", ".stderr")) or "." not in name:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [relative + ": " + masked(line.rstrip("\n"), replacements) for line in f]
    return [relative + ": present"]


def main():
    root = sys.argv[1]
    replacements = [tuple(arg.split("=", 1)) for arg in sys.argv[2:]]
    for directory, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            for line in shape_of(path, relative, replacements):
                print(line)


if __name__ == "__main__":
    main()
