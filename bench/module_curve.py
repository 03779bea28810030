#!/usr/bin/python3
"""Times the Python module's rocking_curve on 100,000 points: a 10 um Si(004) plate at Cu
Kalfa1 over 20 Darwin widths (two_beam_bench's BM_rockingCurveOfAPlate) and the thick
crystal, the whole call (the crystal read by name, the report of the reflection, the curve,
the table of numpy columns), against the C++ benchmarks of the same: the core's curve alone
(BM_rockingCurveOfAPlate) and the command's results from its options (module_curve_bench).

    /usr/bin/python3 bench/module_curve.py BUILD_DIR [--runs 9]

BUILD_DIR is a build with the benchmarks and the module (build-bench). Prints the best time
per point of each and the module's ratios to them.
"""
import argparse
import json
import os
import subprocess
import sys
import time

POINTS = 100000


def cpp(build, program, name):
    """The per-point time of a Google Benchmark, ns."""
    done = subprocess.run([os.path.join(build, "bench", program), "--benchmark_filter=" + name,
                           "--benchmark_format=json", "--benchmark_repetitions=5"],
                          capture_output=True, check=True, text=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["per_point"] for b in runs) * 1e9


def module(xtalyx, runs, thickness):
    keywords = dict(line="Cu-Kalfa1", points=POINTS, window=20)
    if thickness:
        keywords["thickness"] = thickness
    best = float("inf")
    for _ in range(runs):
        started = time.perf_counter()
        curve = xtalyx.rocking_curve("Si", "004", **keywords)
        best = min(best, time.perf_counter() - started)
    assert len(curve) == POINTS
    return best / POINTS * 1e9


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import xtalyx
    core = cpp(args.build, "two_beam_bench", "BM_rockingCurveOfAPlate$")
    plate = cpp(args.build, "module_curve_bench", "BM_rockingResultsOfAPlate$")
    thick = cpp(args.build, "module_curve_bench", "BM_rockingResultsOfAThickCrystal$")
    module_plate = module(xtalyx, args.runs, "10um")
    module_thick = module(xtalyx, args.runs, None)
    print(f"10 um Si(004) plate, {POINTS} points, per point:")
    print(f"  module rocking_curve     {module_plate:7.1f} ns")
    print(f"  C++ command's results    {plate:7.1f} ns   module / C++ {module_plate / plate:.2f}")
    print(f"  C++ core curve alone     {core:7.1f} ns   module / C++ {module_plate / core:.2f}")
    print(f"thick Si(004), {POINTS} points, per point:")
    print(f"  module rocking_curve     {module_thick:7.1f} ns")
    print(f"  C++ command's results    {thick:7.1f} ns   module / C++ {module_thick / thick:.2f}")


if __name__ == "__main__":
    main()
