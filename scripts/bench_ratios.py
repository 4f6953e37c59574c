#!/usr/bin/env python3
"""Ratios from a velisto-bench JSON run (--benchmark_out=run.json with
--benchmark_repetitions): each benchmark's fastest repetition against the
fastest Baseline of the same side, and against its traffic loop."""
import json
import re
import sys
from collections import defaultdict

runs = json.load(open(sys.argv[1]))["benchmarks"]
fastest = defaultdict(lambda: float("inf"))
for r in runs:
    if r.get("run_type") == "iteration":
        name = r["run_name"]
        fastest[name] = min(fastest[name], r["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[r["time_unit"]])


def side(name):
    m = re.search(r"/(250|520)\b", name)
    return m.group(1) if m else "520"


for name, t in fastest.items():
    if name.startswith("Baseline") or "Traffic" in name:
        continue
    base = fastest.get("Baseline/" + side(name))
    head, _, rest = name.partition("/")
    floor = fastest.get(head + "Traffic/" + rest)
    line = f"{name:40s} {t / 1e3:12.1f} us  {t / base:8.2f}x Baseline" if base else name
    if floor:
        line += f"  (traffic floor {floor / base:.2f}x, {t / floor:.2f}x the floor)"
    print(line)
