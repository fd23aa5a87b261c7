#!/usr/bin/env python3
"""Reads the raw outputs of scripts/bench and prints one Markdown table: figure, value, goal."""
import json
import re
import sys
from pathlib import Path

out = Path(sys.argv[1])
rows = []  # (figure, value, goal, verdict)


def verdict(value, goal, lower_is_better=True):
    if value is None or goal is None:
        return ""
    return "met" if (value <= goal if lower_is_better else value >= goal) else "not met"


def add(figure, value, unit, goal=None, lower_is_better=True, digits=1):
    shown = "n/a" if value is None else f"{value:.{digits}f} {unit}".strip()
    goal_text = "" if goal is None else f"{'≤' if lower_is_better else '≥'} {goal:g} {unit}".strip()
    rows.append((figure, shown, goal_text, verdict(value, goal, lower_is_better)))


def counters(name):
    """name -> {benchmark name: counters} from a Google Benchmark JSON file."""
    path = out / f"{name}.json"
    if not path.exists():
        return {}
    data = json.loads(path.read_text())
    result = {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            result[b["name"]] = {"error": b.get("error_message", "error")}
            continue
        result[b["name"]] = {k: v for k, v in b.items() if isinstance(v, (int, float))}
    return result


def first(found, key):
    for name, c in found.items():
        if key in c:
            return c[key]
    return None


def number(pattern, text):
    m = re.search(pattern, text)
    return float(m.group(1)) if m else None


startup = (out / "startup.txt").read_text() if (out / "startup.txt").exists() else ""
add("tarvex start to the overlay's first show", number(r"fastest start to first show: (\d+) ms", startup),
    "ms", 100, digits=0)
add("  a plain Qt window, same measurement", number(r"plain Qt window, same measurement: (\d+) ms", startup),
    "ms", digits=0)
add("resident memory, overlay + 8 prewarmed subwindows",
    number(r"prewarmed subwindows: (\d+) MB", startup), "MB", 60, digits=0)

interview = counters("interview")
add("CPU of tarvex while an interview streams both sources",
    first(interview, "cpu_percent_of_one_core"), "% of one core", 1.0, digits=2)
add("transcript latency after a sentence, p50", first(interview, "p50_s"), "s", 1.5, digits=2)
add("transcript latency after a sentence, p95", first(interview, "p95_s"), "s", digits=2)
add("get-hint click to the loading state painted, p50",
    first(interview, "click_to_loading_ms_p50"), "ms", 100)
add("get-hint click to the answer in the answer window, p50",
    first(interview, "click_to_answer_s_p50"), "s", digits=2)

add("\"audio_chunk\" frame vs plain Base64 of the same bytes",
    first(counters("ws_frame"), "ratio_to_base64"), "×", 2.0, digits=2)
for name, c in counters("mix_pipeline").items():
    if "ratio_to_copy" in c:
        goal = 10.0 if name.startswith("MixPreserveLevels") else None
        add(f"mixing pass vs a copy ({name})", c["ratio_to_copy"], "×", goal)
add("loopback conversion speed", first(counters("loopback_conversion"), "x_realtime"),
    "× real time", 500, lower_is_better=False, digits=0)

for name in ("offline_streams", "server_overhead"):
    path = out / f"{name}.txt"
    if not path.exists():
        continue
    for line in path.read_text().splitlines():
        m = re.match(r"^([a-z_0-9]+): (\S+) ?(.*)$", line)
        if m:
            rows.append((f"{name}: {m.group(1)}", f"{m.group(2)} {m.group(3)}".strip(), "", ""))

machine = (out / "machine.txt").read_text().strip() if (out / "machine.txt").exists() else ""
print(machine.replace("\n", "; "))
print()
print("| figure | value | goal | |")
print("|---|---|---|---|")
for figure, value, goal, met in rows:
    print(f"| {figure} | {value} | {goal} | {met} |")
