#!/usr/bin/env python3
"""Finds the .clang-format that changes the tree least.

Starts from the project's .clang-format (or the base below), then tries each
candidate value of each option in turn and keeps a change when it lowers the
number of changed lines that clang-format would make over every tracked C++
file; repeats until a pass changes nothing. Prints the count per step and the
best configuration. Nothing in the tree is modified.

    tools/measure/fit_clang_format.py [--clang-format clang-format-14] [--write FILE]
"""
import argparse
import difflib
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CANDIDATES = {
    "ColumnLimit": [100, 110, 115, 120],
    "IndentWidth": [4],
    "AccessModifierOffset": [-4, -2, 0],
    "AlignAfterOpenBracket": ["Align", "DontAlign"],
    "AlignConsecutiveAssignments": ["None", "Consecutive"],
    "AlignConsecutiveDeclarations": ["None", "Consecutive"],
    "AlignConsecutiveMacros": ["None", "Consecutive"],
    "AlignEscapedNewlines": ["Left", "Right", "DontAlign"],
    "AlignOperands": ["Align", "DontAlign"],
    "AlignTrailingComments": [True, False],
    "AllowAllArgumentsOnNextLine": [True, False],
    "AllowAllParametersOfDeclarationOnNextLine": [True, False],
    "AllowShortBlocksOnASingleLine": ["Never", "Empty", "Always"],
    "AllowShortCaseLabelsOnASingleLine": [False, True],
    "AllowShortFunctionsOnASingleLine": ["None", "Empty", "Inline", "All"],
    "AllowShortIfStatementsOnASingleLine": ["Never", "WithoutElse"],
    "AllowShortLambdasOnASingleLine": ["None", "Empty", "Inline", "All"],
    "AllowShortLoopsOnASingleLine": [False, True],
    "AlwaysBreakTemplateDeclarations": ["MultiLine", "Yes"],
    "BinPackArguments": [True, False],
    "BinPackParameters": [True, False],
    "BreakBeforeBinaryOperators": ["None", "NonAssignment", "All"],
    "BreakBeforeTernaryOperators": [True, False],
    "BreakConstructorInitializers": ["BeforeColon", "BeforeComma", "AfterColon"],
    "BreakInheritanceList": ["BeforeColon", "AfterColon"],
    "BreakStringLiterals": [True, False],
    "Cpp11BracedListStyle": [True, False],
    "FixNamespaceComments": [True, False],
    "IncludeBlocks": ["Preserve"],
    "IndentCaseLabels": [False, True],
    "IndentPPDirectives": ["None", "AfterHash"],
    "IndentWrappedFunctionNames": [False, True],
    "KeepEmptyLinesAtTheStartOfBlocks": [False, True],
    "MaxEmptyLinesToKeep": [1, 2],
    "NamespaceIndentation": ["None"],
    "PenaltyBreakAssignment": [2, 50, 100],
    "PenaltyBreakBeforeFirstCallParameter": [19, 100, 300],
    "PenaltyExcessCharacter": [100, 1000000],
    "PenaltyReturnTypeOnItsOwnLine": [60, 200, 1000],
    "PointerAlignment": ["Right", "Left"],
    "ReflowComments": [True, False],
    "SortIncludes": ["CaseSensitive", "Never"],
    "SortUsingDeclarations": [True, False],
    "SpaceAfterCStyleCast": [False, True],
    "SpaceAfterTemplateKeyword": [True, False],
    "SpaceBeforeCpp11BracedList": [False, True],
    "SpaceBeforeParens": ["ControlStatements"],
    "SpacesBeforeTrailingComments": [1, 2],
    "SpacesInContainerLiterals": [True, False],
    "Standard": ["c++17"],
}

BASE = {
    "BasedOnStyle": "LLVM",
    "IndentWidth": 4,
    "ColumnLimit": 120,
    "BreakBeforeBraces": "Custom",
    "BraceWrapping": {"AfterFunction": True},
    "IncludeBlocks": "Preserve",
    "Standard": "c++17",
}


def render(config):
    lines = []
    for key, value in config.items():
        if isinstance(value, dict):
            lines.append(f"{key}:")
            for inner, inner_value in value.items():
                lines.append(f"  {inner}: {scalar(inner_value)}")
        else:
            lines.append(f"{key}: {scalar(value)}")
    return "\n".join(lines) + "\n"


def scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def tracked_sources(root):
    names = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    return [os.path.join(root, name) for name in names]


def changed_lines(clang_format, config, files):
    with tempfile.TemporaryDirectory() as scratch:
        style = os.path.join(scratch, ".clang-format")
        with open(style, "w") as out:
            out.write(render(config))

        def one(path):
            with open(path) as source:
                original = source.read().splitlines()
            formatted = subprocess.run([clang_format, f"--style=file:{style}", path], check=True,
                                       capture_output=True, text=True).stdout.splitlines()
            return sum(1 for line in difflib.unified_diff(original, formatted, n=0)
                       if line[:1] in "+-" and line[:3] not in ("+++", "---"))

        with ThreadPoolExecutor(max_workers=6) as pool:
            return sum(pool.map(one, files))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clang-format", default="clang-format")
    parser.add_argument("--write", help="write the best configuration to this file")
    args = parser.parse_args()
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                          capture_output=True, text=True).stdout.strip()
    files = tracked_sources(root)
    best = dict(BASE)
    best_count = changed_lines(args.clang_format, best, files)
    print(f"base: {best_count} changed lines over {len(files)} files", flush=True)
    improved = True
    while improved:
        improved = False
        for key, values in CANDIDATES.items():
            for value in values:
                if best.get(key) == value:
                    continue
                trial = dict(best)
                trial[key] = value
                count = changed_lines(args.clang_format, trial, files)
                if count < best_count:
                    print(f"{key}: {value} -> {count}", flush=True)
                    best, best_count = trial, count
                    improved = True
    print(f"best: {best_count} changed lines")
    print(render(best), end="")
    if args.write:
        with open(args.write, "w") as out:
            out.write(render(best))


if __name__ == "__main__":
    sys.exit(main())
