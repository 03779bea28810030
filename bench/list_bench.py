#!/usr/bin/env python3
"""Times `xtalyx list` for a 1,000-atom triclinic cell to sin(theta)/lambda = 0.5 1/A.

    python3 bench/list_bench.py BUILD_DIR [--runs 9]

Writes a P1 cell of 1,000 atoms (C, N, O, S at random positions, fixed seed,
a = 21.3, b = 23.7, c = 25.2 A, 80.5 / 96.1 / 103.4 deg) as a CIF, runs
`xtalyx list --cif ... --line Mo-Kalfa1 --d-min 1` (d = 1 A is s = 0.5 1/A)
several times, and prints the median wall time, the number of families and
reflections, and the time per atom-reflection term of the whole run.
"""
import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time


def write_cif(path, atoms):
    rng = random.Random(20261222)
    lines = ["data_bench", "_cell_length_a 21.3", "_cell_length_b 23.7", "_cell_length_c 25.2",
             "_cell_angle_alpha 80.5", "_cell_angle_beta 96.1", "_cell_angle_gamma 103.4",
             "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label",
             "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
             "_atom_site_fract_z", "_atom_site_B_iso_or_equiv"]
    for i in range(atoms):
        element = rng.choice(["C", "N", "O", "S"])
        lines.append(f"{element}{i} {element} {rng.random():.6f} {rng.random():.6f} "
                     f"{rng.random():.6f} {rng.uniform(1, 4):.3f}")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=9)
    options = parser.parse_args()
    program = os.path.abspath(os.path.join(options.build, "xtalyx"))
    with tempfile.TemporaryDirectory() as work:
        cif = os.path.join(work, "bench.cif")
        write_cif(cif, 1000)
        command = [program, "list", "--cif", cif, "--line", "Mo-Kalfa1", "--d-min", "1",
                   "--format", "csv"]
        times = []
        out = b""
        for _ in range(options.runs + 1):
            start = time.perf_counter()
            out = subprocess.run(command, check=True, capture_output=True).stdout
            times.append(time.perf_counter() - start)
        times = times[1:]  # the first run warms the caches
    rows = out.decode().splitlines()[1:]
    families = len(rows)
    reflections = sum(int(row.split(",")[3]) for row in rows)  # multiplicity column
    median = statistics.median(times)
    print(f"{families} families, {reflections} reflections (Friedel pairs counted twice)")
    print(f"median wall time {median * 1e3:.1f} ms (min {min(times) * 1e3:.1f}, "
          f"max {max(times) * 1e3:.1f}) over {options.runs} runs")
    print(f"{median / (1000 * families) * 1e9:.1f} ns per atom and family")


if __name__ == "__main__":
    main()
