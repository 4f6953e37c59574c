#!/usr/bin/env python3
"""Ratios from a velisto-bench JSON run (--benchmark_out=run.json with
--benchmark_repetitions): each benchmark's fastest repetition against the
fastest Baseline of the same side, and against its traffic loop; then the
same with the medians of the repetitions."""
import json
import re
import sys
import statistics
from collections import defaultdict

runs = json.load(open(sys.argv[1]))["benchmarks"]
times = defaultdict(list)
for r in runs:
    if r.get("run_type") == "iteration":
        # A benchmark timed by hand (UseManualTime) is named with "/manual_time" at
        # its end, one that counts the whole process's CPU with "/process_time".
        name = r["run_name"].removesuffix("/manual_time").removesuffix("/process_time")
        times[name].append(r["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[r["time_unit"]])
fastest = {name: min(t) for name, t in times.items()}
median = {name: statistics.median(t) for name, t in times.items()}


def side(name):
    m = re.search(r"/(250|520)\b", name)
    return m.group(1) if m else "520"


def report(title, figures):
    print(title)
    for name in sorted(figures):
        t = figures[name]
        if name.startswith("Baseline") or "Traffic" in name:
            continue
        base = figures.get("Baseline/" + side(name))
        head, _, rest = name.partition("/")
        floor = figures.get(head + "Traffic/" + rest)
        line = f"  {name:40s} {t / 1e3:12.1f} us  {t / base:8.2f}x Baseline" if base else "  " + name
        if floor:
            line += f"  (traffic floor {floor / base:.2f}x, {t / floor:.2f}x the floor)"
        print(line)


report("fastest repetitions:", fastest)
report("medians of the repetitions:", median)
