#!/usr/bin/env python3
"""Markdown tables of one run of qt_vs_textdocument_bench.

    qt_vs_textdocument_bench --benchmark_out=run.json --benchmark_out_format=json
    bench/results_table.py run.json

Prints, from the medians of the repetitions (CPU time in microseconds):
the operations of each engine per text, the ratios Vesket/QTextDocument of the
benchmarks run apart, and the ratios measured in turns (Pair benchmarks).
"""

import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/repeats:")[0]
        medians[name] = b
    return data.get("context", {}), medians


def us(b):
    factor = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "us")]
    return b["cpu_time"] * factor


def fmt(x):
    if x >= 1000:
        return f"{x:,.0f}"
    if x >= 10:
        return f"{x:.1f}"
    return f"{x:.2f}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: results_table.py RUN.json")
    context, m = load(sys.argv[1])
    texts = []
    for name in m:
        parts = name.split("/")
        if len(parts) == 3 and parts[1] not in texts:
            texts.append(parts[1])
    order = ["hover", "blink", "list", "anchor", "image", "paragraph"]
    demos = sorted((t for t in texts if t.startswith("demo-")),
                   key=lambda t: order.index(t[5:]) if t[5:] in order else len(order))
    articles = sorted((t for t in texts if t.startswith("article-")), key=lambda t: int(t.split("-")[1]))
    texts = demos + articles

    def get(engine, text, op):
        b = m.get(f"{engine}/{text}/{op}")
        return us(b) if b else None

    print("| text | Vesket paint | Vesket first paint | Vesket probe | Vesket size "
          "| QTD setHtml+layout+draw | QTD draw (laid out) | QTD anchorAt "
          "| paint / draw | first paint / full | probe / anchorAt |")
    print("|---|" + "---:|" * 10)
    for t in texts:
        v = [get("Vesket", t, op) for op in ("Paint", "FirstPaint", "Probe", "Size")]
        q = [get("QTextDocument", t, op) for op in ("SetHtmlLayoutDraw", "Draw", "AnchorAt")]
        if None in v or None in q:
            continue
        ratios = [v[0] / q[1], v[1] / q[0], v[2] / q[2]]
        print(f"| {t} | " + " | ".join(fmt(x) for x in v + q) + " | " +
              " | ".join(f"{r:.2f}" for r in ratios) + " |")

    print()
    print("| text | pair | Vesket | QTD | ratio |")
    print("|---|---|---:|---:|---:|")
    for t in texts:
        for pair in ("Paint:Draw", "FirstPaint:SetHtmlLayoutDraw", "Probe:AnchorAt"):
            b = m.get(f"Pair/{t}/{pair}")
            if not b:
                continue
            print(f"| {t} | {pair} | {fmt(b['vesket_us'])} | {fmt(b['qt_us'])} | {b['ratio']:.3f} |")

    small, large = get("Vesket", "article-1000", "Paint"), get("Vesket", "article-16000", "Paint")
    if small and large:
        print()
        print(f"Paint scaling, 16,000 over 1,000 words, benchmarks run apart: {large / small:.1f}")
    b = m.get("Pair/scaling/Paint-16000:Paint-1000")
    if b:
        print(f"Paint scaling, 16,000 over 1,000 words, in turns: {fmt(b['words16000_us'])} / "
              f"{fmt(b['words1000_us'])} us = {b['ratio']:.1f}")
    if context:
        print()
        print(f"Run: {context.get('date', '?')}, {context.get('num_cpus', '?')} CPUs at "
              f"{context.get('mhz_per_cpu', '?')} MHz, load average {context.get('load_avg', '?')}")


if __name__ == "__main__":
    main()
