#!/usr/bin/python3
"""Checks `xtalyx reflect` on CIF files whose reading matters: each F_h
against an independent computation.

    check_structures.py PROGRAM

- origin_two_symbol_only.cif (Fd-3m named without its origin choice, the
  coordinates for choice 2): F against gemmi.StructureFactorCalculatorX of the
  same file read in 'F d -3 m:2';
- ions_srtio3.cif (Sr2+, Ti4+, O2-): F from the ionic f0 of xrayutilities
  (International Tables Vol. C Table 6.1.1.4; O2- is not there, so neutral O,
  and the note says so);
- aniso_batio3.cif (anisotropic U on special positions of P4mm) and
  aniso_monoclinic.cif (general positions of P21/c, every U_ij nonzero): F of
  reflect and |F|^2 of list against gemmi.StructureFactorCalculatorX, whose
  sum takes each image's Debye-Waller factor exp(-2 pi^2 h'^T U* h'), h' = R^T h;
- anisotropic_only.cif, whose O1 has no displacement parameter: reflect, list
  and curve rocking say B = 0 in every row.
f' and f'' are atomsf.dat's Cu-Kalfa1 pair in both; gemmi's addends carry f',
f'' is added as i f'' times the sum of each element's phases and Debye-Waller
factors (gemmi's F of that element divided by its f0 + f').
"""
import cmath
import json
import math
import os
import subprocess
import sys

import gemmi
from xrayutilities.materials import elements

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from reference import CU_KALFA1, HC_DIALOGUE, crystallographic  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
DATA = os.path.join(ROOT, "tests", "core", "structure", "data")
PROGRAM = os.path.abspath(sys.argv[1])
TOLERANCE = 1e-6  # relative to |F| (the same coefficients, independent sums)
failures = []


def dispersion():
    """f', f'' at Cu-Kalfa1 (the third of the five pairs) for each symbol of atomsf.dat."""
    values, lines = {}, iter(open(os.path.join(ROOT, "data", "atomsf.dat")).read().split("\n"))
    for line in lines:
        parts = line.split()
        if len(parts) == 2 and parts[0].isalpha() and parts[0].isupper():
            next(lines)
            pairs = [float(x) for x in next(lines).split()]
            values[parts[0].capitalize()] = (pairs[4], pairs[5])
    return values


DISPERSION = dispersion()
# The energy at which atomsf.dat's grid holds that pair with all its digits: the
# file's own hc (the classic dialogue's) over Cu-Kalfa1's wavelength. The
# commands' CODATA hc would put Cu-Kalfa1 0.07 eV lower, between grid points.
PAIR_ENERGY = f"{HC_DIALOGUE / CU_KALFA1!r}eV"


def reflect(cif, planes):
    done = subprocess.run([PROGRAM, "reflect", "--cif", cif, "--energy", PAIR_ENERGY, *planes,
                           "--format", "json"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        failures.append(f"{cif}: status {done.returncode}: {done.stderr}")
        return []
    return json.loads(done.stdout)


def compare(name, rows, expected):
    worst = 0.0
    for row, want in zip(rows, expected):
        got = complex(row["F_re"], row["F_im"])
        difference = abs(got - want) / abs(want)
        worst = max(worst, difference)
        if difference > TOLERANCE:
            failures.append(f"{name} ({row['h']} {row['k']} {row['l']}): F {got}, expected {want}")
    print(f"{name}: {len(rows)} reflections, largest relative difference {worst:.2e}")


def gemmi_f(small, hkl):
    """F of a gemmi small structure (crystallographic occupancies) with f' as
    addends and f'' added per element."""
    stol2 = 1 / (4 * small.cell.calculate_d(hkl) ** 2)
    total = 0
    for element in sorted({site.element.name for site in small.sites}):
        part = gemmi.SmallStructure()
        part.cell = small.cell
        part.spacegroup_hm = small.spacegroup_hm
        for site in small.sites:
            if site.element.name == element:
                part.add_site(site)
        part.setup_cell_images()
        calc = gemmi.StructureFactorCalculatorX(part.cell)
        f1, f2 = DISPERSION[element]
        calc.addends.set(gemmi.Element(element), f1)
        f = calc.calculate_sf_from_small_structure(part, hkl)
        f0 = gemmi.Element(element).it92.calculate_sf(stol2) + f1
        total += f * (1 + 1j * f2 / f0)
    return total


def origin_two():
    path = os.path.join(DATA, "origin_two_symbol_only.cif")
    planes = ["111", "220", "311", "400", "331", "422", "5,1,1", "4,4,0"]
    rows = reflect(path, planes)
    small = gemmi.read_small_structure(path)
    small.spacegroup_hm = "F d -3 m:2"
    small = crystallographic(small)
    expected = [gemmi_f(small, [row["h"], row["k"], row["l"]]) for row in rows]
    compare("Si, origin choice 2 from Z and the formula", rows, expected)
    if rows and "F d -3 m:2 taken" not in rows[0]["note"]:
        failures.append("Si origin choice: no note: " + str(rows[0]["note"]))


def ions():
    path = os.path.join(DATA, "ions_srtio3.cif")
    planes = ["100", "110", "111", "200", "210", "211", "220", "3,1,0", "2,2,2", "4,2,1"]
    rows = reflect(path, planes)
    small = gemmi.read_small_structure(path)
    small.setup_cell_images()
    atoms = small.get_all_unit_cell_sites()
    # xrayutilities names an ion Sr2p, Ti4p (f0 as a function of q = 4 pi s).
    f0 = {"Sr": elements.Sr2p.f0, "Ti": elements.Ti4p.f0, "O": elements.O.f0}
    expected = []
    for row in rows:
        hkl = (row["h"], row["k"], row["l"])
        s = 1 / (2 * small.cell.calculate_d(list(hkl)))
        total = 0
        for atom in atoms:
            name = atom.element.name
            f1, f2 = DISPERSION[name]
            f = (float(f0[name](4 * math.pi * s)) + f1 + 1j * f2) * math.exp(
                -atom.u_iso * 8 * math.pi ** 2 * s * s)
            total += f * cmath.exp(2j * math.pi * sum(h * x for h, x in zip(hkl, atom.fract.tolist())))
        expected.append(total)
    compare("SrTiO3 with Sr2+ Ti4+ O2-", rows, expected)
    note = rows[0]["note"] if rows else ""
    if "O2-" not in note or "neutral O" not in note or "Sr2+" in note or "Ti4+" in note:
        failures.append("SrTiO3 ions: the note should name O2- alone: " + str(note))


def anisotropic():
    """F of reflect (one reflection at a time) and |F|^2 of list (the tabulated
    sums) against gemmi's sum with its anisotropic sites."""
    for name, planes in (("aniso_batio3.cif", ["100", "001", "110", "111", "4,-2,1", "0,0,5",
                                               "3,2,4", "5,1,2"]),
                         ("aniso_monoclinic.cif", ["1,1,0", "0,1,1", "2,1,-3", "-3,2,5", "4,4,1",
                                                   "1,7,-6", "5,-3,2", "0,2,7"])):
        path = os.path.join(DATA, name)
        small = crystallographic(gemmi.read_small_structure(path))
        rows = reflect(path, planes)
        expected = [gemmi_f(small, [row["h"], row["k"], row["l"]]) for row in rows]
        compare(name + ", reflect", rows, expected)
        done = subprocess.run([PROGRAM, "list", "--cif", path, "--energy", PAIR_ENERGY, "--d-min",
                               "0.8", "--format", "json"], capture_output=True, text=True,
                              timeout=60)
        lines = json.loads(done.stdout) if done.returncode == 0 else []
        worst = 0.0
        strongest = max((line["F2"] for line in lines), default=0)
        for line in lines:
            hkl = [line["h"], line["k"], line["l"]]
            minus = [-x for x in hkl]
            want = (abs(gemmi_f(small, hkl)) ** 2 + abs(gemmi_f(small, minus)) ** 2) / 2
            # Relative to the line, or to the strongest for lines the atoms all but cancel.
            difference = abs(line["F2"] - want) / max(want, 1e-9 * strongest)
            worst = max(worst, difference)
            if difference > 2 * TOLERANCE:
                failures.append(f"{name} list ({hkl}): |F|^2 {line['F2']}, expected {want}")
        if not lines:
            failures.append(f"{name}: list gives no lines")
        print(f"{name}, list: {len(lines)} lines, largest relative difference of |F|^2 "
              f"{worst:.2e}")


def notes_everywhere():
    """A site without a displacement parameter: every front end says B = 0."""
    path = os.path.join(DATA, "anisotropic_only.cif")
    note = "site O1 has no displacement parameter: B = 0"
    for command in (["reflect", "110"], ["list", "--d-min", "2"], ["curve", "rocking", "110"]):
        done = subprocess.run([PROGRAM, *command, "--cif", path, "--line", "Cu-Kalfa1",
                               "--format", "json"], capture_output=True, text=True, timeout=60)
        rows = json.loads(done.stdout) if done.returncode == 0 else []
        if not rows or any(note not in (row.get("note") or "") for row in rows):
            failures.append(f"{command[0]}: the rows lack the note '{note}'")
    print("reflect, list and curve rocking note B = 0")


def main():
    origin_two()
    ions()
    anisotropic()
    notes_everywhere()
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
