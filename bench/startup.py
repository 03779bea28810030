#!/usr/bin/env python3
"""Start-up of a one-shot command against a C++ hello world, whole processes.

    startup.py BUILD_BENCH_DIR [RUNS]

Runs `xtalyx bragg --cell 5.4309 --line Cu-Kalfa1 111 220 311` and the
hello_world baseline in turn (A B A B ...), RUNS times each after a warm-up,
and prints the median wall and CPU time (user + system, from wait4) of each
and the median of the pairwise ratios A/B. The goal is a ratio of at most 1.5.
"""
import os
import statistics
import subprocess
import sys
import time


def timed(command):
    """Wall seconds and CPU seconds of one run, its output thrown away."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    command = [os.path.join(build, "xtalyx"), "bragg", "--cell", "5.4309", "--line", "Cu-Kalfa1",
               "111", "220", "311"]
    baseline = [os.path.join(build, "bench", "hello_world")]
    timed(command), timed(baseline)
    pairs = [(timed(command), timed(baseline)) for _ in range(runs)]
    for name, index in (("wall", 0), ("cpu", 1)):
        a = statistics.median(p[0][index] for p in pairs)
        b = statistics.median(p[1][index] for p in pairs)
        ratios = [p[0][index] / p[1][index] for p in pairs if p[1][index] > 0]
        ratio = statistics.median(ratios) if ratios else float("nan")
        print(f"{name:5} xtalyx bragg {a * 1e3:7.3f} ms   hello world {b * 1e3:7.3f} ms   "
              f"ratio (median of pairs) {ratio:.2f}")


if __name__ == "__main__":
    main()
