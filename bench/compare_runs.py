#!/usr/bin/env python3
"""Compares the ratios of two scripts/bench.sh outputs, figure by figure.

    bench/compare_runs.py FIRST.log SECOND.log [--tolerance 0.10]

Reads every ratio a run printed: the "N x reference" lines of the benchmarks, the ratio_*
counters of their median rows (the scroll benchmarks' frame ratios), and the start-up
benchmark's closing list. Prints each figure's ratio in both runs and the second's change
against the first, marks the changes past the tolerance, and lists the figures only one run
has. Exits 1 when a change is past the tolerance, so a script can tell.
"""

import argparse
import re
import sys

RATIO_LINE = re.compile(r"^  (?P<group>[^:]+): (?P<variant>\S+) .* against .*?, (?P<ratio>[0-9.]+) x reference")
STARTUP_LINE = re.compile(r"^  (?P<title>[^:]+): [0-9.]+ \S+ / [0-9.]+ \S+ = (?P<ratio>[0-9.]+)x")
IDLE_LINE = re.compile(r"^  app - floor: (?P<value>[0-9.]+) % of a core")
HEADER = re.compile(r"^Benchmark\s+Time\s+CPU\s+Iterations(?P<columns>.*)$")
MEDIAN_ROW = re.compile(r"^(?P<name>\S+)_median\s")


def median_row_counters(line, columns):
    """The ratio_* counters of a median row, by the header's column names."""
    fields = line.split()
    # name, time, unit, cpu, unit, iterations, then one field per counter (a rate may carry a unit
    # glued to it, as "33.6k/s", so counters are counted from the end).
    counters = fields[6:]
    if len(counters) < len(columns):
        return {}
    counters = counters[len(counters) - len(columns):]
    found = {}
    for column, value in zip(columns, counters):
        if column.startswith("ratio_"):
            try:
                found[column] = float(value)
            except ValueError:
                pass
    return found


def ratios(path):
    figures = {}
    columns = []
    section = ""
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            line = line.rstrip("\n")
            if line.startswith("== "):
                section = line[3:].split(":")[0].strip()
                continue
            header = HEADER.match(line)
            if header:
                columns = header.group("columns").split()
                continue
            match = RATIO_LINE.match(line)
            if match:
                figures[f"{match.group('group')} {match.group('variant')}"] = float(match.group("ratio"))
                continue
            match = MEDIAN_ROW.match(line)
            if match and columns:
                for column, value in median_row_counters(line, columns).items():
                    figures[f"{match.group('name')} {column}"] = value
                continue
            if section == "startup":
                match = STARTUP_LINE.match(line)
                if match:
                    figures[f"startup {match.group('title')}"] = float(match.group("ratio"))
                    continue
            match = IDLE_LINE.match(line)
            if match:
                figures["idle CPU, app - floor (% of a core)"] = float(match.group("value"))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--tolerance", type=float, default=0.10, help="largest change counted as the same")
    args = parser.parse_args()
    first = ratios(args.first)
    second = ratios(args.second)
    past = 0
    width = max((len(name) for name in first.keys() | second.keys()), default=10)
    for name in sorted(first.keys() & second.keys()):
        a, b = first[name], second[name]
        change = (b - a) / a if a else float("inf")
        mark = ""
        if abs(change) > args.tolerance:
            mark = "  <- past the tolerance"
            past += 1
        print(f"{name:<{width}}  {a:9.3f}  {b:9.3f}  {100 * change:+6.1f} %{mark}")
    for name in sorted(first.keys() ^ second.keys()):
        print(f"{name:<{width}}  only in {'the first' if name in first else 'the second'} run")
    print(f"{len(first.keys() & second.keys())} figures in both runs, {past} changed by more than "
          f"{100 * args.tolerance:.0f} %")
    return 1 if past else 0


if __name__ == "__main__":
    sys.exit(main())
