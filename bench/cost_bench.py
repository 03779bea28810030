#!/usr/bin/env python3
"""The cost of requests against their baselines, whole commands side by side.

    python3 bench/cost_bench.py BUILD_BENCH_DIR [--runs 5] [--only NAME,...]

Each round runs every command of a part once, in turn (the first round warms
the caches); printed per part are the medians and ranges of the round-by-round
ratios. The parts:

- atoms: `list` of P1 cells of 1,000 to 8,000 atoms (C, N, O, S at random, a
  B per atom; the cell of list_bench.py, 21.3 x 23.7 x 25.2 A) to d = 0.5 A at
  Mo Kalfa1 (204,053 families): the time per atom-family term of the whole
  command, and its ratio to that of 1,000 atoms;
- memory: the peak resident memory of `list` per family, for the 1,000-atom
  cell to d = 0.5 and 0.4 A as CSV, JSON and a table, against the size of the
  output itself;
- rows: reports per second of `reflect --all` of silicon, a thick crystal, a
  10 um plate and a 1 mm Laue plate at the same energies, and the plates'
  time a row against the thick crystal's;
- stack: `curve mirror` of [W:1.2nm/B4C:1.8nm]x1000 on Si over 100,000 angles,
  and over 10,000 the period's power against the same 2,000 layers written out
  (the layer-by-layer recursion), with the largest relative difference of the
  two curves.
"""
import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time

P1_CELL = (21.3, 23.7, 25.2, 80.5, 96.1, 103.4)


def p1_cif(path, atoms):
    rng = random.Random(20261222)
    a, b, c, alpha, beta, gamma = P1_CELL
    lines = ["data_p1", f"_cell_length_a {a}", f"_cell_length_b {b}", f"_cell_length_c {c}",
             f"_cell_angle_alpha {alpha}", f"_cell_angle_beta {beta}",
             f"_cell_angle_gamma {gamma}", "_symmetry_space_group_name_H-M 'P 1'", "loop_",
             "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
             "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_B_iso_or_equiv"]
    for i in range(atoms):
        e = rng.choice(["C", "N", "O", "S"])
        lines.append(f"{e}{i} {e} {rng.random():.6f} {rng.random():.6f} {rng.random():.6f} "
                     f"{rng.uniform(1, 4):.3f}")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def run(peak, command, out=None):
    """Wall seconds, peak resident memory (MB) and the bytes written."""
    start = time.perf_counter()
    with open(out or os.devnull, "wb") as sink:
        done = subprocess.run([peak] + command, stdout=sink, stderr=subprocess.PIPE, check=True)
    seconds = time.perf_counter() - start
    mb = int(done.stderr.decode().split("peak_rss_kib=")[1].split()[0]) / 1024
    size = os.path.getsize(out) if out else 0
    return seconds, mb, size


def summary(values, scale=1.0, digits=3):
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}g} ({min(values):.{digits}g}-"
            f"{max(values):.{digits}g})")


def rounds(runs, commands):
    """Each command once a round, in turn; the first round dropped."""
    results = {name: [] for name in commands}
    for _ in range(runs + 1):
        for name, command in commands.items():
            results[name].append(command())
    return {name: values[1:] for name, values in results.items()}


def atoms_part(program, peak, work, runs):
    counts = [1000, 2000, 4000, 8000]
    cifs = {}
    for n in counts:
        cifs[n] = os.path.join(work, f"p1_{n}.cif")
        p1_cif(cifs[n], n)
    out = os.path.join(work, "atoms.csv")
    commands = {n: (lambda n=n: run(peak, [program, "list", "--cif", cifs[n], "--line",
                                           "Mo-Kalfa1", "--d-min", "0.5", "--format", "csv"],
                                    out)) for n in counts}
    results = rounds(runs, commands)
    with open(out, encoding="ascii") as f:
        families = sum(1 for _ in f) - 1
    per_term = {n: [r[0] / (families * n) * 1e9 for r in results[n]] for n in counts}
    print(f"atoms: list of P1 cells to d = 0.5 A at Mo Kalfa1, {families} families")
    for n in counts:
        ratios = [p / q for p, q in zip(per_term[n], per_term[1000])]
        print(f"  {n} atoms: {summary([r[0] for r in results[n]])} s, {summary(per_term[n])} "
              f"ns a term, against 1,000 atoms {summary(ratios)}; peak "
              f"{max(r[1] for r in results[n]):.0f} MB")


def memory_part(program, peak, work, runs):
    cif = os.path.join(work, "p1_1000.cif")
    p1_cif(cif, 1000)
    commands = {}
    for d in ("0.5", "0.4"):
        for fmt in ("csv", "json", "table"):
            out = os.path.join(work, f"m{d}.{fmt}")
            commands[(d, fmt)] = (lambda d=d, fmt=fmt, out=out: run(
                peak, [program, "list", "--cif", cif, "--line", "Mo-Kalfa1", "--d-min", d,
                       "--format", fmt], out))
    results = rounds(runs, commands)
    print("memory: list of the 1,000-atom P1 cell, peak resident memory")
    for (d, fmt), values in results.items():
        out = os.path.join(work, f"m{d}.{fmt}")
        with open(out, encoding="ascii") as f:
            rows = sum(1 for _ in f) - (2 if fmt == "table" else 1)
        if fmt == "json":
            with open(out, encoding="ascii") as f:
                rows = sum(1 for line in f if line.strip() == "{")
        mb = max(v[1] for v in values)
        size = values[0][2] / 1e6
        print(f"  d = {d} A, {fmt}: {rows} families, peak {mb:.0f} MB, "
              f"{mb * 1e6 / rows:.0f} bytes a family; the output itself {size:.0f} MB "
              f"(peak over output {summary([v[1] / (v[2] / 1e6) for v in values])})")


def rows_part(program, peak, work, runs):
    energies = "8keV,9.7keV,12keV,15keV,17.5keV,20keV"
    kinds = {
        "thick crystal": [],
        "10 um plate": ["--thickness", "10um"],
        "1 mm Laue plate": ["--geometry", "laue", "--thickness", "1mm"],
    }
    commands = {name: (lambda cut=cut: run(peak, [program, "reflect", "--crystal", "Si",
                                                  "--energy", energies, "--all", "--format",
                                                  "csv"] + cut,
                                           os.path.join(work, "rows.csv")))
                for name, cut in kinds.items()}
    rows = {}
    for name in kinds:
        commands[name]()
        with open(os.path.join(work, "rows.csv"), encoding="ascii") as f:
            rows[name] = sum(1 for _ in f) - 1
    results = rounds(runs, commands)
    print(f"rows: reflect --crystal Si --all at {energies}")
    for name in kinds:
        per_second = [rows[name] / r[0] for r in results[name]]
        ratios = [r[0] / t[0] for r, t in zip(results[name], results["thick crystal"])]
        print(f"  {name}: {rows[name]} rows, {summary(per_second)} rows a second; time against "
              f"the thick crystal's {summary(ratios)}")


def stack_part(program, peak, work, runs):
    period = "W:1.2nm/B4C:1.8nm"
    power, layers = f"[{period}]x1000 on Si", "/".join([period] * 1000) + " on Si"
    # The layers written out over 100,000 angles are beyond the cost model's
    # steps: the two compare over 10,000 angles, the power also over 100,000.
    cases = {"power, 100,000 angles": (power, "0.001:100:0.001"),
             "power, 10,000 angles": (power, "0.01:100:0.01"),
             "layers, 10,000 angles": (layers, "0.01:100:0.01")}
    outs = {name: os.path.join(work, f"stack{i}.csv") for i, name in enumerate(cases)}
    commands = {name: (lambda name=name: run(peak, [program, "curve", "mirror", "--stack",
                                                    cases[name][0], "--energy", "8keV",
                                                    "--angles", cases[name][1], "--format",
                                                    "csv"], outs[name]))
                for name in cases}
    results = rounds(runs, commands)
    curves = []
    for name in ("power, 10,000 angles", "layers, 10,000 angles"):
        with open(outs[name], encoding="ascii") as f:
            curves.append([float(line.split(",")[2]) for line in list(f)[1:]])
    worst = max(abs(p - q) / q for p, q in zip(*curves) if q > 0)
    print("stack: curve mirror of [W:1.2nm/B4C:1.8nm]x1000 on Si at 8 keV")
    for name in cases:
        print(f"  {name}: {summary([r[0] for r in results[name]])} s, peak "
              f"{max(r[1] for r in results[name]):.0f} MB")
    ratios = [p[0] / q[0] for p, q in zip(results["power, 10,000 angles"],
                                          results["layers, 10,000 angles"])]
    print(f"  power against the 2,000 layers written out: {summary(ratios)}; largest relative "
          f"difference of R {worst:.2g}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="atoms,memory,rows,stack")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    program = os.path.join(build, "xtalyx")
    peak = os.path.join(build, "bench", "peak_memory")
    parts = {"atoms": atoms_part, "memory": memory_part, "rows": rows_part, "stack": stack_part}
    with tempfile.TemporaryDirectory() as work:
        for name in options.only.split(","):
            parts[name](program, peak, work, options.runs)


if __name__ == "__main__":
    main()
