#!/usr/bin/env python3
"""Times `xtalyx list` on large cells, each against its baseline in the same run.

    python3 bench/list_bench.py BUILD_BENCH_DIR [--runs 5] [--quick]

The cells are written here (fixed seeds):
- P1, 1,000 atoms (C, N, O, S at random, a = 21.3, b = 23.7, c = 25.2 A,
  80.5 / 96.1 / 103.4 deg), a B per atom from 1 to 4 A^2, and the same cell
  with one B for all; to d = 0.5 A at Mo Kalfa1 (204,053 families);
- Fm-3m, a = 48.6 A, 50 sites at random general positions (9,600 atoms in the
  cell), to d = 0.5 A (21,850 families);
- Ia-3d, a = 48.6 A, 50 sites at random general positions (4,800 atoms), to
  d = 0.5 A;
- a P1 cell of 100 A (90 deg), 1,000 atoms at random, to 2theta = 40 deg at
  Cu Kalfa1 (about 183,000 families: a protein-sized cell's powder list);
- a garnet, Ia-3d, a = 12.01 A, 160 atoms on the sites of the garnet type (Y
  on 24c, Al on 16a and 24d, O on 96h near (-0.03, 0.05, 0.15)), to d = 0.15 A
  at W Kalfa1 (0.209 A, which reaches it).
Each round runs every command once, in turn. Printed per command: median wall
time with its range and the peak resident memory; per P1 cell the time per
atom-family term of the whole command (F_h and F_-h), against the plain
std::polar loop over the same families (bench/direct_sum, F_h alone, its own
loop timed) and the per-atom B against the one-B cell, as medians of the
round-by-round ratios with their ranges; for the symmetric cells gemmi's
structure factors over the same families (python3-gemmi, as a reference) and,
when installed, cif2hkl on the same file in the same rounds (its wavelength 2 d_min,
so that its list ends at the same spacing), with the round-by-round ratios.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

WAVELENGTH = "0.7093"  # Mo Kalfa1, A
BIG_P1 = "a 100 A P1 cell, 1,000 atoms, 2theta <= 40 deg at Cu Kalfa1"


def cif_header(name, a, b, c, alpha, beta, gamma, group):
    return [f"data_{name}", f"_cell_length_a {a}", f"_cell_length_b {b}", f"_cell_length_c {c}",
            f"_cell_angle_alpha {alpha}", f"_cell_angle_beta {beta}",
            f"_cell_angle_gamma {gamma}", f"_symmetry_space_group_name_H-M '{group}'", "loop_",
            "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
            "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_B_iso_or_equiv"]


def write(path, lines):
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def triclinic(path, atoms, one_b, cell=(21.3, 23.7, 25.2, 80.5, 96.1, 103.4)):
    rng = random.Random(20261222)
    lines = cif_header("p1", *cell, "P 1")
    for i in range(atoms):
        element = rng.choice(["C", "N", "O", "S"])
        x, y, z, b = rng.random(), rng.random(), rng.random(), rng.uniform(1, 4)
        lines.append(f"{element}{i} {element} {x:.6f} {y:.6f} {z:.6f} {2.5 if one_b else b:.3f}")
    write(path, lines)


def cubic(path, group, sites, a):
    """Sites at random general positions (inside 0.01..0.49 on each axis)."""
    rng = random.Random(48)
    lines = cif_header("cubic", a, a, a, 90, 90, 90, group)
    for i in range(sites):
        element = rng.choice(["C", "N", "O", "Fe"])
        x, y, z = (rng.uniform(0.01, 0.49) for _ in range(3))
        lines.append(f"{element}{i} {element} {x:.6f} {y:.6f} {z:.6f} {rng.uniform(1, 4):.3f}")
    write(path, lines)


def garnet(path):
    lines = cif_header("garnet", 12.01, 12.01, 12.01, 90, 90, 90, "I a -3 d")
    lines += ["Y1 Y 0.125 0 0.25 0.4", "Al1 Al 0 0 0 0.3", "Al2 Al 0.375 0 0.25 0.35",
              "O1 O -0.0306 0.0512 0.15 0.5"]
    write(path, lines)


def run(command, stdout=None):
    """Wall seconds and peak resident memory (MB) of one run, through peak_memory."""
    start = time.perf_counter()
    done = subprocess.run(command, stdout=stdout or subprocess.DEVNULL, stderr=subprocess.PIPE,
                          check=True)
    seconds = time.perf_counter() - start
    text = done.stderr.decode()
    peak = int(text.split("peak_rss_kib=")[1].split()[0]) / 1024 if "peak_rss_kib=" in text else 0
    return seconds, peak


def summary(values, scale=1.0, digits=3):
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}g} ({min(values):.{digits}g}-"
            f"{max(values):.{digits}g})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="the P1 cells only")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    program = os.path.join(build, "xtalyx")
    peak = os.path.join(build, "bench", "peak_memory")
    direct = os.path.join(build, "bench", "direct_sum")
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        cells = {
            "P1, a B per atom": (os.path.join(work, "p1.cif"), "0.5", "Mo-Kalfa1"),
            "P1, one B": (os.path.join(work, "p1_one_b.cif"), "0.5", "Mo-Kalfa1"),
            BIG_P1: (os.path.join(work, "p1_100.cif"), "2theta<=40", "Cu-Kalfa1"),
        }
        triclinic(cells["P1, a B per atom"][0], 1000, False)
        triclinic(cells["P1, one B"][0], 1000, True)
        triclinic(cells[BIG_P1][0], 1000, False, (100, 100, 100, 90, 90, 90))
        if not options.quick:
            cells["Fm-3m, a = 48.6 A, 9,600 atoms"] = (os.path.join(work, "fm3m.cif"), "0.5",
                                                       "Mo-Kalfa1")
            cells["Ia-3d, a = 48.6 A, 4,800 atoms"] = (os.path.join(work, "ia3d.cif"), "0.5",
                                                       "Mo-Kalfa1")
            cells["garnet, Ia-3d, a = 12.01 A"] = (os.path.join(work, "garnet.cif"), "0.15",
                                                   "W-Kalfa1")
            cubic(cells["Fm-3m, a = 48.6 A, 9,600 atoms"][0], "F m -3 m", 50, 48.6)
            cubic(cells["Ia-3d, a = 48.6 A, 4,800 atoms"][0], "I a -3 d", 50, 48.6)
            garnet(cells["garnet, Ia-3d, a = 12.01 A"][0])
        times = {name: [] for name in cells}
        peaks = {name: [] for name in cells}
        polar = {name: [] for name in cells if name.startswith("P1,")}
        # cif2hkl (Debian's package of that name) over the same symmetric cells, in the
        # same rounds: the peer for the time and memory of a list.
        symmetric = [name for name in cells if name not in polar and name != BIG_P1]
        peer = {name: [] for name in symmetric} if shutil.which("cif2hkl") else {}
        peer_peaks = {name: [] for name in peer}
        families = {}
        outputs = {name: os.path.join(work, f"list{i}.csv") for i, name in enumerate(cells)}
        for _ in range(options.runs + 1):  # the first round warms the caches
            for name, (cif, d_min, line) in cells.items():
                limit = (["--two-theta-max", d_min.split("<=")[1]] if "<=" in d_min
                         else ["--d-min", d_min])
                with open(outputs[name], "wb") as out:
                    seconds, mb = run([peak, program, "list", "--cif", cif, "--line", line,
                                       *limit, "--format", "csv"], out)
                times[name].append(seconds)
                peaks[name].append(mb)
                if name in polar:
                    text = subprocess.run([direct, cif, d_min, WAVELENGTH], check=True,
                                          capture_output=True, text=True).stdout
                    polar[name].append(float(text.split("ns_per_term")[1].split()[0]))
                elif name in peer:
                    # The same spacings: a wavelength of 2 d_min reaches d = d_min.
                    with open(os.devnull, "wb") as quiet:
                        seconds, mb = run([peak, "cif2hkl", "--powder", "--mode", "XRA",
                                           "--lambda", str(2 * float(d_min)), "-o",
                                           os.path.join(work, "peer.hkl"), cif], quiet)
                    peer[name].append(seconds)
                    peer_peaks[name].append(mb)
        for name in cells:
            with open(outputs[name], encoding="ascii") as f:
                families[name] = sum(1 for _ in f) - 1
        gemmi = {}
        for name in cells:
            if name not in polar and name != BIG_P1:
                reference = subprocess.run(
                    ["/usr/bin/python3", os.path.join(here, "gemmi_reference.py"), cells[name][0],
                     outputs[name]], check=True, capture_output=True, text=True).stdout
                gemmi[name] = float(reference.split("seconds")[1].split()[0])
        for name in cells:
            times[name] = times[name][1:]
            peaks[name] = peaks[name][1:]
            if name in polar:
                polar[name] = polar[name][1:]
            if name in peer:
                peer[name] = peer[name][1:]
                peer_peaks[name] = peer_peaks[name][1:]
        for name in cells:
            print(f"{name}: {families[name]} families, {summary(times[name], 1e3)} ms, "
                  f"peak {max(peaks[name]):.1f} MB")
            if name in peer:
                ratios = [p / q for p, q in zip(times[name], peer[name])]
                print(f"    cif2hkl on the same file: {summary(peer[name], 1e3)} ms, peak "
                      f"{max(peer_peaks[name]):.1f} MB; ratio {summary(ratios)}")
            if name in gemmi:
                print(f"    gemmi's structure factors of the same families (python3-gemmi): "
                      f"{gemmi[name]:.2f} s")
        atoms = 1000
        per_atom, one_b = "P1, a B per atom", "P1, one B"
        for name in (per_atom, one_b):
            terms = atoms * families[name]
            per_term = [t / terms * 1e9 for t in times[name]]
            ratios = [p / q for p, q in zip(per_term, polar[name])]
            print(f"{name}: {summary(per_term)} ns per atom-family term (whole command); "
                  f"std::polar loop {summary(polar[name])} ns; ratio {summary(ratios)}")
        ratios = [p / q for p, q in zip(times[per_atom], times[one_b])]
        print(f"a B per atom against one B: ratio {summary(ratios)}")


if __name__ == "__main__":
    main()
