#!/usr/bin/python3
"""Draws the frame cost against the bubble count from frame_bench's JSON.

    scripts/plot_bench.py build/bench/frame_bench.json docs/frame-cost.png
    scripts/plot_bench.py new.json out.png --baseline old.json
    scripts/plot_bench.py new1.json new2.json out.png --baseline old1.json old2.json

Plots the CPU time of BM_LoadedFrame (the world update plus the batch fill
with 20,000 particles and 200 cats) for every bubble count in the file, the
starting field's frame as a single point, and the 6.9 ms budget of a frame
at 144 per second. With --baseline, the same curve from an earlier run is
drawn for comparison. Given several files (runs of the same build), each
point is the fastest of them, as the timings on a shared machine are only
ever slowed down by other work. Uses Debian's python3-matplotlib, no
display needed.
"""

import argparse
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)

BUDGET_MS = 6.944  # 1/144 s, the frame loop's limit
UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(paths):
    curve = {}
    starting = None
    context = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for row in data.get("benchmarks", []):
            if row.get("run_type") == "aggregate" or "error_occurred" in row:
                continue
            cost = row["cpu_time"] * UNIT_TO_MS[row.get("time_unit", "ns")]
            name = row["name"]
            match = re.match(r"BM_LoadedFrame/bubbles:(\d+)", name)
            if match:
                count = int(match.group(1))
                curve[count] = min(cost, curve.get(count, cost))
            elif name.startswith("BM_StartingFrame"):
                starting = cost if starting is None else min(cost, starting)
    if not curve:
        sys.exit(f"{', '.join(paths)}: no BM_LoadedFrame results")
    counts = sorted(curve)
    return counts, [curve[c] for c in counts], starting, context


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results", nargs="+", help="frame_bench JSON (--benchmark_out), one or more runs")
    parser.add_argument("output", help="PNG to write")
    parser.add_argument("--baseline", nargs="+", help="earlier frame_bench JSON, one or more runs, to draw beside it")
    parser.add_argument("--label", default="now", help="legend label of the results")
    parser.add_argument("--baseline-label", default="before", help="legend label of the baseline")
    args = parser.parse_args()

    counts, costs, starting, context = load(args.results)

    fig, ax = plt.subplots(figsize=(8, 5), dpi=120)
    if args.baseline:
        base_counts, base_costs, _, _ = load(args.baseline)
        ax.plot(base_counts, base_costs, "o--", color="#999999", label=f"{args.baseline_label}: 20,000 particles, 200 cats")
    ax.plot(counts, costs, "o-", color="#2a6fb0", linewidth=2, label=f"{args.label}: 20,000 particles, 200 cats")
    for count, cost in zip(counts, costs):
        ax.annotate(f"{cost:.2f}", (count, cost), textcoords="offset points", xytext=(0, 7), ha="center", fontsize=8)
    if starting is not None:
        ax.plot([250], [starting], "s", color="#e07b00", label=f"starting field: 250 bubbles only ({starting * 1000:.0f} µs)")
    ax.axhline(BUDGET_MS, color="#c0392b", linestyle=":", label="144 Hz budget (6.94 ms)")

    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("bubbles in the field")
    ax.set_ylabel("CPU time per frame (ms): simulateFrame + fillWorldBatch")
    machine = context.get("host_name", "")
    cpus = context.get("num_cpus")
    mhz = context.get("mhz_per_cpu")
    detail = ", ".join(part for part in (f"{cpus} CPUs" if cpus else "", f"{mhz} MHz" if mhz else "", machine) if part)
    ax.set_title("Whiskerfoam: world update and batch fill per frame" + (f"\n({detail})" if detail else ""), fontsize=10)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="upper left")
    fig.tight_layout()
    fig.savefig(args.output)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
