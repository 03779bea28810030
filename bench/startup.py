#!/usr/bin/env python3
"""Start-up of one-shot commands against a C++ hello world, whole processes.

    startup.py BUILD_BENCH_DIR [RUNS] [--instructions]

For each command (every one-shot command and curve, on the library's
silicon or a material of the library) and the hello_world baseline in turn
(A B A B ...), RUNS times each after a warm-up: the median wall and CPU time
(user + system, from wait4) of each, the median of the pairwise ratios A/B
with their range, and the command's peak resident memory. With
--instructions also the instructions each runs (valgrind's callgrind, once:
a count the load of a shared machine does not change) against hello's.
"""
import os
import statistics
import subprocess
import sys
import time

COMMANDS = [
    ["bragg", "--cell", "5.4309", "--line", "Cu-Kalfa1", "111", "220", "311"],
    ["angle", "--cell", "5.4309", "--variants", "111", "110"],
    ["optics", "--crystal", "Si", "--line", "Cu-Kalfa1"],
    ["reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "111"],
    ["list", "--crystal", "Si", "--line", "Cu-Kalfa1"],
    ["lines"],
    ["crystals"],
    ["materials"],
    ["filter", "Al:25um", "--line", "Cu-Kalfa1"],
    ["curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1", "111"],
    ["curve", "mirror", "--material", "Au", "--energy", "8keV"],
    ["curve", "dispersion", "--element", "Ga", "--energy", "10keV:11keV"],
    ["curve", "optics", "--material", "water", "--energy", "8keV:10keV:1keV"],
    ["curve", "transmission", "Al:25um", "--energy", "8keV:10keV:1keV"],
]


def timed(command):
    """Wall seconds and CPU seconds of one run, its output thrown away."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime


def instructions(command):
    """The instructions a run executes, by callgrind, its output thrown away."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] +
                          command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(done.stderr.decode().split("Collected : ")[1].split()[0])


def peak_mb(build, command):
    done = subprocess.run([os.path.join(build, "bench", "peak_memory")] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(done.stderr.decode().split("peak_rss_kib=")[1].split()[0]) / 1024


def main():
    arguments = [a for a in sys.argv[1:] if a != "--instructions"]
    counting = "--instructions" in sys.argv
    build = arguments[0]
    runs = int(arguments[1]) if len(arguments) > 1 else 200
    baseline = [os.path.join(build, "bench", "hello_world")]
    hello = instructions(baseline) if counting else 0
    print(f"hello world: peak {peak_mb(build, baseline):.1f} MB" +
          (f", {hello / 1e6:.2f} million instructions" if counting else ""))
    for arguments in COMMANDS:
        command = [os.path.join(build, "xtalyx")] + arguments
        timed(command), timed(baseline)
        pairs = [(timed(command), timed(baseline)) for _ in range(runs)]
        parts = []
        for name, index in (("wall", 0), ("cpu", 1)):
            a = statistics.median(p[0][index] for p in pairs)
            b = statistics.median(p[1][index] for p in pairs)
            ratios = sorted(p[0][index] / p[1][index] for p in pairs if p[1][index] > 0)
            if ratios:
                low, high = ratios[len(ratios) // 10], ratios[(9 * len(ratios)) // 10]
                ratio = f"{statistics.median(ratios):.2f} ({low:.2f}-{high:.2f})"
            else:
                ratio = "n/a"
            parts.append(f"{name} {a * 1e3:.2f} ms / {b * 1e3:.2f} ms, ratio {ratio}")
        if counting:
            n = instructions(command)
            parts.append(f"{n / 1e6:.2f} million instructions, {n / hello:.2f} x hello's")
        print(f"{' '.join(arguments[:2])}: " + "; ".join(parts) +
              f"; peak {peak_mb(build, command):.1f} MB")
    print("(ratios: median of the pairs, and the 10th to 90th percentile)")


if __name__ == "__main__":
    main()
