#!/usr/bin/env python3
"""Whole-process batch benchmark of xtalyx against a baseline that only reads and writes.

    batch.py BUILD_BENCH_DIR

Pipes 100,000 (hkl) requests into `xtalyx -b` and 2,000 element entries into
`xtalyx -r`, and the same input into the baseline, which writes as many bytes
without computing. Prints the time per request of each, the ratio to the
baseline, the growth from 10,000 to 100,000 requests and the peak memory.
"""
import os
import subprocess
import sys
import tempfile
import time

REPEATS = 9


def bragg_input(requests):
    lines = ["c", "5.4309", "Cu-Kalfa1"]
    for i in range(requests):
        lines += ["%d %d %d" % (i % 7 + 1, i % 5, i % 3), ""]
    return ("\n".join(lines) + "\nx\n").encode()


def refraction_input(entries):
    return ("c\n5.4309\nCu-Kalfa1\n" + "si\n1\n" * entries + ".\n0\n").encode()


PEAK_MEMORY = None  # the launcher that measures peak memory, set in main()


def run(command, data, cwd):
    """Best wall time of several runs, the output size and the peak resident memory (KiB)."""
    best, size, peak = None, 0, 0
    with tempfile.TemporaryFile() as source:
        source.write(data)
        for _ in range(REPEATS):
            source.seek(0)
            with tempfile.TemporaryFile() as sink:
                start = time.perf_counter()
                done = subprocess.run([PEAK_MEMORY] + command, stdin=source, stdout=sink,
                                      stderr=subprocess.PIPE, cwd=cwd)
                elapsed = time.perf_counter() - start
                if done.returncode != 0:
                    sys.exit(f"{command[0]} ended with status {done.returncode}")
                size = sink.tell()
            best = elapsed if best is None else min(best, elapsed)
            peak = max(peak, int(done.stderr.decode().split("peak_rss_kib=")[1]))
    return best, size, peak


def header_size(program, mode, cwd):
    data = b"c\n5.4309\nCu-Kalfa1\n" + (b"x\n" if mode == "-b" else b"")
    return run([program, mode], data, cwd)[1]


def compare(program, baseline, mode, data, requests, cwd):
    seconds, size, peak = run([program, mode], data, cwd)
    header = header_size(program, mode, cwd)
    per_request = max(0, (size - header) // requests)
    base_seconds, base_size, base_peak = run(
        [baseline, mode, str(header), str(per_request)], data, cwd)
    return seconds, base_seconds, size, base_size, peak, base_peak


def main():
    global PEAK_MEMORY
    bench_dir = os.path.abspath(sys.argv[1])
    PEAK_MEMORY = os.path.join(bench_dir, "bench", "peak_memory")
    program = os.path.join(bench_dir, "xtalyx")
    baseline = os.path.join(bench_dir, "bench", "xtalyx_baseline")
    with tempfile.TemporaryDirectory() as cwd:
        results = {}
        for label, mode, make, count in (("-b 10,000 (hkl)", "-b", bragg_input, 10000),
                                         ("-b 100,000 (hkl)", "-b", bragg_input, 100000),
                                         ("-r 2,000 elements", "-r", refraction_input, 2000)):
            s, b, size, base_size, peak, base_peak = compare(
                program, baseline, mode, make(count), count, cwd)
            results[label] = s
            print(f"{label:20s} xtalyx {s / count * 1e6:8.2f} us/request, baseline "
                  f"{b / count * 1e6:8.2f} us/request, ratio {s / b:5.2f}; "
                  f"output {size} / {base_size} bytes; peak memory {peak / 1024:.1f} MB "
                  f"(baseline {base_peak / 1024:.1f} MB)")
        growth = results["-b 100,000 (hkl)"] / results["-b 10,000 (hkl)"]
        print(f"-b time from 10,000 to 100,000 requests grows {growth:.1f}-fold (linear: 10)")


if __name__ == "__main__":
    main()
