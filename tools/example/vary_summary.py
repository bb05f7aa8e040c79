#!/usr/bin/env python3
"""A copy of a sweep's summary.json with a known change: every run of the
cells whose key holds TEXT scaled by FACTOR, every other cell by a small
factor of its own drawn from --entry (within --jitter percent; 0 keeps them
as they are), and the sweep's start moved --days days on. No clock and no
random source is read: one call gives one file. tools/example/make-pages.sh
makes the comparison and the history of the READMEs' screenshots with it.
  vary_summary.py IN.json OUT.json [--scale TEXT=FACTOR]... [--entry N]
                  [--jitter PCT] [--days N]
The reader computes each cell's figures from its runs, so only the runs
(and a counted cell's runs, which this leaves alone) need changing."""
import argparse
import datetime
import hashlib
import json


def jitter(entry, cell, percent):
    # A fixed spread over entries and cells, -percent to +percent: the
    # first bytes of a hash of the two, evenly spread and the same everywhere.
    digest = hashlib.sha256(f"{entry} {cell}".encode()).digest()
    step = int.from_bytes(digest[:4], "big") / 0xFFFFFFFF
    return 1.0 + percent / 100.0 * (2.0 * step - 1.0)


def moved(stamp, days):
    if not stamp:
        return stamp
    when = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ")
    when += datetime.timedelta(days=days)
    return when.strftime("%Y-%m-%dT%H:%M:%S.") + f"{when.microsecond // 1000:03d}Z"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("summary")
    parser.add_argument("out")
    parser.add_argument("--scale", action="append", default=[], metavar="TEXT=FACTOR")
    parser.add_argument("--entry", type=int, default=0)
    parser.add_argument("--jitter", type=float, default=0.0)
    parser.add_argument("--days", type=int, default=0)
    args = parser.parse_args()
    scales = []
    for given in args.scale:
        text, _, factor = given.rpartition("=")
        scales.append((text, float(factor)))
    with open(args.summary, encoding="utf-8") as file:
        summary = json.load(file)
    for index, cell in enumerate(summary["cells"]):
        factor = jitter(args.entry, index, args.jitter)
        for text, scale in scales:
            if text in cell["key"]:
                factor *= scale
        cell["runs"] = [round(run * factor, 2) for run in cell["runs"]]
    context = summary["context"]
    for stamp in ("started", "finished"):
        if stamp in context:
            context[stamp] = moved(context[stamp], args.days)
    with open(args.out, "w", encoding="utf-8") as file:
        json.dump(summary, file, indent=2, sort_keys=True)
        file.write("\n")


if __name__ == "__main__":
    main()
