#!/usr/bin/env python3
"""Every option that takes a quantity, in every unit of its dimension: the same quantity in
another unit gives the same answer (to the rounding of the conversion); a bare number keeps
its field's unit where one convention rules, and is refused with the units where two are in
common use.

The conversions are the SI's: 1 A = 100 pm = 0.1 nm = 1e-4 um = 1e-7 mm = 1e-8 cm = 1e-10 m;
1 deg = pi/180 rad, 1 arcsec = pi/648000 rad; 1 keV = 1000 eV; 1 g/cm3 = 1000 kg/m3.

    check_units.py PROGRAM
"""
import concurrent.futures
import csv
import io
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import Checks, run as run_program  # noqa: E402

# Each unit as typed and its size in the dimension's base unit (A, rad, eV, g/cm^3).
UNITS = {
    "length": [("A", 1), ("\u00c5", 1), ("\u212b", 1), ("pm", 1e-2), ("nm", 10), ("um", 1e4),
               ("\u00b5m", 1e4), ("\u03bcm", 1e4), ("mm", 1e7), ("cm", 1e8), ("m", 1e10)],
    "angle": [("deg", math.pi / 180), ("\u00b0", math.pi / 180), ("rad", 1), ("mrad", 1e-3),
              ("urad", 1e-6), ("\u00b5rad", 1e-6), ("\u03bcrad", 1e-6),
              ("arcsec", math.pi / 648000)],
    "energy": [("eV", 1), ("keV", 1000)],
    "density": [("g/cm3", 1), ("g/cm^3", 1), ("g/cm\u00b3", 1), ("kg/m3", 1e-3),
                ("kg/m^3", 1e-3), ("kg/m\u00b3", 1e-3)],
}

# (what, dimension, the quantity in the base unit, a bare number's unit or None (refused),
#  the command line with {} where the quantity stands; a line that names the foils by their
#  text as typed shows the quantity in its keys, compared without them)
CASES = [
    ("bragg --wavelength", "length", 1.5406, "A",
     "bragg --cell 5.4309 --wavelength {} 111 220"),
    ("bragg --energy", "energy", 8048, None, "bragg --cell 5.4309 --energy {} 111"),
    ("--cell length", "length", 5.4309, "A", "bragg --cell {} --energy 8keV 111 220"),
    ("--cell angle", "angle", math.radians(100), "deg",
     "angle --cell 5,6,7,{} --system monoclinic 111 1-10"),
    ("reflect --asymmetry", "angle", math.radians(5), "deg",
     "reflect --crystal Si --energy 12keV --asymmetry {} 004"),
    ("reflect --thickness", "length", 2e4, None,
     "reflect --crystal Si --energy 8keV --thickness {} 111"),
    ("reflect --theta-max", "angle", math.radians(40), "deg",
     "reflect --crystal Si --energy 8keV --all --theta-max {}"),
    ("curve rocking --thickness", "length", 2e6, None,
     "curve rocking --crystal Si --energy 20keV --geometry laue --points 21 --thickness {} 220"),
    ("reflect --mosaic", "angle", math.radians(0.4), "deg",
     "reflect --crystal LiF --energy 8keV --thickness 1mm --mosaic {} 200"),
    ("reflect --block-size", "length", 5e4, None,
     "reflect --crystal LiF --energy 8keV --thickness 1mm --mosaic 0.4 --block-size {} 200"),
    ("reflect --bend-radius", "length", -2e10, None,
     "reflect --crystal Si --energy 8keV --thickness 2um --bend-radius {} 111"),
    ("reflect --sagittal-radius", "length", 5e9, None,
     "reflect --crystal Si --energy 8keV --thickness 2um --bend-radius 2m --sagittal-radius {} "
     "111"),
    ("list --d-min", "length", 1.2, "A", "list --crystal Si --line Cu-Kalfa1 --d-min {}"),
    ("list --two-theta-max", "angle", math.radians(90), "deg",
     "list --crystal Si --line Cu-Kalfa1 --two-theta-max {}"),
    ("curve mirror --angles", "angle", 2e-3, None,
     "curve mirror --material Au --energy 8keV --angles {}"),
    ("curve mirror --angle", "angle", 5e-3, None,
     "curve mirror --material Au --scan energy --energy 8keV,9keV --angle {}"),
    ("curve mirror --roughness", "length", 5, "A",
     "curve mirror --material Au --energy 8keV --angles 1:9:4mrad --roughness {}"),
    ("--stack thickness", "length", 30, None,
     "curve mirror --stack Au:{}/Cr:5nm_on_Si --energy 8keV --angles 1:9:4mrad"),
    ("--stack roughness", "length", 3, "A",
     "curve mirror --stack Au:3nm:{}_on_Si --energy 8keV --angles 1:9:4mrad"),
    ("filter foil thickness", "length", 2.5e5, None, "filter Al:{} Be:1mm --energy 8keV,20keV"),
    ("filter --air", "length", 1e10, None, "filter Al:25um --air {} --energy 8keV"),
    ("foil density", "density", 0.79, None, "filter C3H6O@{}:1mm --energy 8keV"),
    ("optics --density", "density", 2.7, None,
     "optics --material Al --density {} --energy 8keV"),
    ("curve dispersion --energy", "energy", 7115, None,
     "curve dispersion --element Fe --energy {}"),
    ("monochromator --divergence", "angle", 2e-5, None,
     "monochromator --crystal Si --energy 8keV --rocking-points 0 --points 5 --divergence {} 111"),
    ("monochromator --detune", "angle", 5e-6, None,
     "monochromator --crystal Si --energy 8keV --rocking-points 0 --points 5 --detune {} 111"),
    ("monochromator --bandwidth", "energy", 2, None,
     "monochromator --crystal Si --energy 8keV --rocking-points 0 --points 5 --bandwidth {} 111"),
]
NAMED = ("filter foil thickness", "filter --air")


def number_text(x):
    return repr(float(x))


def table(done):
    return list(csv.reader(io.StringIO(done.stdout)))


def same_tables(a, b, keys=True):
    """Equal texts, numbers within the rounding of a unit's conversion; the keys (the first
    row) too, unless `keys` is false."""
    if len(a) != len(b) or not a:
        return False
    if not keys:
        a, b = a[1:], b[1:]
    for row_a, row_b in zip(a, b):
        if len(row_a) != len(row_b):
            return False
        for x, y in zip(row_a, row_b):
            if x == y:
                continue
            try:
                fx, fy = float(x), float(y)
            except ValueError:
                return False
            if not math.isclose(fx, fy, rel_tol=1e-9, abs_tol=1e-12):
                return False
    return True


def main():
    program = os.path.abspath(sys.argv[1])
    check = Checks(quiet=True)

    def run(line, value):
        # A stack's blanks are written _ in the table.
        args = [word.replace("_", " ") for word in line.format(value).split()]
        if "--format" not in args:
            args += ["--format", "csv"]
        return run_program(program, *args)

    jobs = []
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for what, dimension, base, bare, line in CASES:
            runs = [(unit, pool.submit(run, line, number_text(base / size) + unit))
                    for unit, size in UNITS[dimension]]
            bare_size = dict(UNITS[dimension])[bare] if bare else 1
            jobs.append((what, dimension, bare, runs,
                         pool.submit(run, line, number_text(base / bare_size))))
        for what, dimension, bare, runs, bare_run in jobs:
            first = runs[0][1].result()
            check(first.returncode == 0 and first.stdout and not first.stderr,
                  f"{what} in {runs[0][0]}: status {first.returncode} {first.stderr}")
            reference = table(first)
            for unit, future in runs[1:]:
                done = future.result()
                check(done.returncode == 0
                      and same_tables(table(done), reference, what not in NAMED),
                      f"{what} in {unit}: the answer of {runs[0][0]} "
                      f"(status {done.returncode} {done.stderr.strip()})")
            done = bare_run.result()
            if bare:
                check(done.returncode == 0 and same_tables(table(done), reference),
                      f"{what}: a bare number in {bare}")
            else:
                names = ", ".join(u for u, _ in UNITS[dimension] if u.isascii() and "^" not in u)
                said = done.stderr
                listed = all(u in said for u in ("eV", "keV")) if dimension == "energy" else \
                    all(u in said for u in ("g/cm3", "kg/m3")) if dimension == "density" else \
                    all(f" {u}" in said or f"({u}" in said for u in names.split(", ")[:3])
                check(done.returncode == 2 and "has no unit: expected" in said and listed,
                      f"{what}: a bare number refused with the units ({said.strip()})")
    print(f"{check.count} checks, {len(check.failures)} failed")
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
