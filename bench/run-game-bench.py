#!/usr/bin/env python3
"""Runs every benchmark of the game REPEAT times and prints each figure's median and range as Markdown, with
the machine it ran on. Single runs move when the machine is busy with other work; the median of several runs
is the figure to compare, and the range shows how much it moved.

Usage: bench/run-game-bench.py [BUILD_DIR] [REPEAT]    (defaults: build, 10)

Each figure comes from one of these commands, run as given (the in-process ones with
--benchmark_repetitions=REPEAT --benchmark_format=json added, the process ones REPEAT times):
  BUILD/bench/table/bench_table
  BUILD/bench/table/bench_table_process 5
  taskset -c 0,1 BUILD/bench/play/bench_play
  taskset -c 0,1 BUILD/bench/play/bench_play_games 100 2
"""
import json
import os
import platform
import re
import statistics
import subprocess
import sys


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return (f"{os.cpu_count()} cores (`nproc`), {model} (/proc/cpuinfo), {mem_kib / 2**20:.1f} GiB, "
            f"{platform.system()} {platform.release()}, {compiler}")


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def google_benchmark(command, repeat):
    """Per benchmark name: the list of per-repetition results (real time in the benchmark's unit, counters)."""
    out = subprocess.run(command + [f"--benchmark_repetitions={repeat}", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)
    return runs


def figure(values, unit, digits=1):
    median = statistics.median(values)
    low, high = min(values), max(values)
    text = f"{median:.{digits}f} {unit}".rstrip()
    if f"{low:.{digits}f}" != f"{high:.{digits}f}":
        text += f" ({low:.{digits}f} to {high:.{digits}f})"
    return text


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rows = []

    def add(what, value, command):
        rows.append((what, value, command))
        print(f"  {what}: {value}", file=sys.stderr)

    table = f"{build}/bench/table/bench_table"
    print(f"bench_table (load {load_average()})", file=sys.stderr)
    runs = google_benchmark([table], repeat)
    us = lambda name: [r["real_time"] / (1000 if r["time_unit"] == "ns" else 1) for r in runs[name]]
    ms = lambda name: [r["real_time"] for r in runs[name]]
    counter = lambda name, key: [r[key] for r in runs[name]]
    add("laying out all thirteen piles", figure(us("BM_LayoutAllPiles"), "µs"), "bench_table")
    add("one headless frame while all 52 cards glide", figure(us("BM_FrameWhileAllCardsGlide"), "µs"),
        "bench_table")
    add("drawing one 1280x720 frame, software renderer", figure(ms("BM_SoftwareRender1280x720"), "ms"),
        "bench_table")
    for arg, what in (("0", "idle table, no hint"), ("1", "idle table, hint shown")):
        add(f"frames drawn per second, {what}",
            figure(counter(f"BM_IdleTableFramesDrawn/{arg}/iterations:1", "drawn_per_second"), "", 0),
            "bench_table")
    add("one hint search on a dealt table", figure(us("BM_HintSearch"), "µs"), "bench_table")
    add("one HitCards on a full table", figure(us("BM_HitCardsFullTable"), "µs"), "bench_table")
    frame_us = counter("BM_FallingCardsAnimation/0/iterations:1", "us_per_frame")
    add("falling-cards frame, headless", figure(frame_us, "µs"), "bench_table")
    frame_ms = [us / 1000 for us in counter("BM_FallingCardsAnimation/1/iterations:1", "us_per_frame")]
    add("falling-cards frame, drawn at 1280x720", figure(frame_ms, "ms"), "bench_table")

    print(f"bench_table_process (load {load_average()})", file=sys.stderr)
    startup, peak = [], []
    for _ in range(repeat):
        out = subprocess.run([f"{build}/bench/table/bench_table_process", "5"], capture_output=True, text=True,
                             check=True).stdout
        startup.append(float(re.search(r"median ([\d.]+) ms", out).group(1)))
        peak.append(float(re.search(r"\(VmHWM\): ([\d.]+) MiB", out).group(1)))
    add("process start to first frame drawn (median of 5 starts)", figure(startup, "ms"),
        "bench_table_process 5")
    add("peak memory of a game (VmHWM)", figure(peak, "MiB"), "bench_table_process 5")

    pinned = ["taskset", "-c", "0,1"]
    print(f"bench_play (load {load_average()})", file=sys.stderr)
    runs = google_benchmark(pinned + [f"{build}/bench/play/bench_play"], repeat)
    add("hit test under a point of a full table", figure(us("BM_HitTestFullTable"), "µs"),
        "taskset -c 0,1 bench_play")
    add("one tap that makes a move", figure(us("BM_TapThatMoves"), "µs"), "taskset -c 0,1 bench_play")

    print(f"bench_play_games (load {load_average()})", file=sys.stderr)
    games = {1: [], 2: []}
    actions = {1: [], 2: []}
    for _ in range(repeat):
        out = subprocess.run(pinned + [f"{build}/bench/play/bench_play_games", "100", "2"], capture_output=True,
                             text=True, check=True).stdout
        for m in re.finditer(r"(\d+) process\(es\): [\d.]+ s, ([\d.]+) games/s, ([\d.]+) actions/s", out):
            games[int(m.group(1))].append(float(m.group(2)))
            actions[int(m.group(1))].append(float(m.group(3)))
    for processes in (1, 2):
        add(f"automated draw-three games, {processes} process(es) at once",
            figure(games[processes], "games/s") + f", {figure(actions[processes], 'actions/s', 0)}",
            "taskset -c 0,1 bench_play_games 100 2")

    print(f"Machine: {machine()}")
    print(f"Build: {build}; {repeat} runs of each; load average at the end {load_average()}")
    print()
    print("| What | Median (range) | Command |")
    print("|---|---|---|")
    for what, value, command in rows:
        print(f"| {what} | {value} | `{command}` |")


if __name__ == "__main__":
    main()
