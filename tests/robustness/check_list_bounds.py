#!/usr/bin/env python3
"""`list` and `reflect --all` weigh their work before they do it: requests whose reflections are far
too many are refused with status 2, naming the limit and a spacing that fits;
a --d-min below lambda/2 is raised to it and said; large real cells complete.

The estimates here are the textbook count of reciprocal lattice points within
1/d: 4 pi / 3 V / d^3, halved by Friedel's law for a cell without symmetry
(Giacovazzo, Fundamentals of Crystallography, ch. 2), and the spacing that fits
d (count / limit)^(1/3).

    check_list_bounds.py PROGRAM
"""
import math
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference import CU_KALFA1, HC, Checks, run  # noqa: E402

SI_A = 5.431020511  # A, the library's silicon (CODATA 2018)
FAMILIES = 500000  # the program's limits, as its messages state them
TERMS = 3e9
check = Checks()


def about(x):
    return f"about {x:.3g}"


def p1_cif(path, a, atoms):
    """A triclinic cell without symmetry, its atoms at random (fixed seed)."""
    rng = random.Random(21)
    lines = [f"data_p1", f"_cell_length_a {a}", f"_cell_length_b {a}", f"_cell_length_c {a}",
             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label",
             "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
             "_atom_site_fract_z", "_atom_site_B_iso_or_equiv"]
    for i in range(atoms):
        e = rng.choice(["C", "N", "O"])
        lines.append(f"{e}{i} {e} {rng.random():.6f} {rng.random():.6f} {rng.random():.6f} 2")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    program = os.path.abspath(sys.argv[1])
    half = CU_KALFA1 / 2

    # Bare cubic cells to lambda/2: 4 pi / 3 a^3 / (lambda/2)^3 / 2 families.
    for a in (100, 1000):
        done = run(program, "list", "--cell", str(a), "--line", "Cu-Kalfa1")
        families = 4 * math.pi / 3 * a ** 3 / half ** 3 / 2
        fits = half * (families / FAMILIES) ** (1 / 3)
        check(done.returncode == 2 and done.stdout == ""
              and f"{about(families)} families of reflections: expected at most 500000" in done.stderr
              and "--d-min (about" in done.stderr
              and abs(float(done.stderr.split("(about ")[1].split(" A)")[0]) / fits - 1) < 0.02,
              f"list --cell {a}: refused, about {families:.3g} families, --d-min {fits:.3g} A fits")

    # Below lambda/2 nothing more is reached: the same list, and a note.
    plain = run(program, "list", "--crystal", "Si", "--line", "Cu-Kalfa1")
    for d_min in ("0.0001", "1e-300"):
        done = run(program, "list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--d-min", d_min)
        check(done.returncode == 0 and done.stdout == plain.stdout and plain.stdout
              and done.stderr == f"xtalyx list: note: --d-min '{d_min}' lies below lambda/2, "
                                 f"where the reflections end: raised to {half:.7g} A\n",
              f"list --d-min {d_min}: raised to lambda/2 = {half:.7g} A and said")

    # A wavelength whose reach no index can hold: refused, no conversion overflows.
    done = run(program, "list", "--crystal", "Si", "--wavelength", "1e-308")
    check(done.returncode == 2 and "endless families of reflections" in done.stderr,
          "list --wavelength 1e-308: refused as endless")

    with tempfile.TemporaryDirectory() as work:
        # 20,000 atoms in a 100 A cell to 2theta = 40 deg: too many terms, a spacing that fits.
        big = os.path.join(work, "big.cif")
        p1_cif(big, 100, 20000)
        d = CU_KALFA1 / (2 * math.sin(math.radians(20)))
        families = 4 * math.pi / 3 * 100 ** 3 / d ** 3 / 2
        done = run(program, "list", "--cif", big, "--line", "Cu-Kalfa1", "--two-theta-max", "40")
        check(done.returncode == 2
              and f"{about(families)} families times 20000 atoms in the cell: expected at most "
                  "3e+09" in done.stderr,
              f"list of 20,000 atoms to 2theta = 40 deg: refused, {families:.3g} x 20000 terms")
        # 2,000 of them: computed; a family a row, the count near the estimate.
        small = os.path.join(work, "small.cif")
        p1_cif(small, 100, 2000)
        done = run(program, "list", "--cif", small, "--line", "Cu-Kalfa1", "--two-theta-max",
                   "40", "--format", "csv")
        rows = done.stdout.count("\n") - 1
        check(done.returncode == 0 and done.stderr == "" and abs(rows / families - 1) < 0.01,
              f"list of 2,000 atoms to 2theta = 40 deg: {rows} families (estimate {families:.0f})")

    # reflect --all: each row a whole report; Fd-3m leaves one family in 48 x 4.
    wavelength = HC / 100000
    rows = 3 * 4 * math.pi / 3 * SI_A ** 3 / (wavelength / 2) ** 3 / 48 / 4
    done = run(program, "reflect", "--crystal", "Si", "--energy", "100keV,100keV,100keV", "--all")
    check(done.returncode == 2 and done.stdout == ""
          and f"--all reaches {about(rows)} reflections: expected at most 20000" in done.stderr,
          f"reflect --all at three energies of 100 keV: refused, {rows:.3g} rows")

    if check.failures:
        sys.exit(f"{len(check.failures)} failed")


if __name__ == "__main__":
    main()
