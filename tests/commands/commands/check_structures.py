#!/usr/bin/python3
"""Checks `xtalyx reflect` on CIF files whose reading matters: each F_h
against an independent computation.

    check_structures.py PROGRAM

- origin_two_symbol_only.cif (Fd-3m named without its origin choice, the
  coordinates for choice 2): F against gemmi.StructureFactorCalculatorX of the
  same file read in 'F d -3 m:2';
- ions_srtio3.cif (Sr2+, Ti4+, O2-): F from the ionic f0 of xrayutilities
  (International Tables Vol. C Table 6.1.1.4); O2- is not there, so neutral O
  with two electrons added in a 2p Slater orbital (Slater's rules, evaluated
  here by numerical integration of the orbital's density), and the note says so;
- ions_mgo.cif, ions_lamno3.cif, ions_catio3.cif, ions_srtio3.cif: chi0 of
  reflect and optics against -r_e lambda^2 F0 / (pi V), F0 = sum (Z - q + f' +
  i f'') with gemmi's Cromer-Liberman f', f'' (an ion's forward scattering is
  Z - q, whether the table holds it or not); reflect and optics within 1e-4 of
  each other, curve rocking's window centred on reflect's shift, and list's
  |F|^2 of MgO from the same ion model;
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
from reference import CU_KALFA1, HC, HC_DIALOGUE, R_E, crystallographic  # noqa: E402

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


BOHR_RADIUS = 0.529177210903  # Angstrom, CODATA 2018


def slater_orbital_f(n, zeta, s):
    """<j0(4 pi s r)> of one electron in the Slater orbital r^(n-1) exp(-zeta r / a0),
    its density integrated numerically."""
    import numpy as np
    from scipy.integrate import quad
    alpha = 2 * zeta / BOHR_RADIUS
    k = 4 * math.pi * s
    density = lambda r: r ** (2 * n) * math.exp(-alpha * r)  # noqa: E731, r^2 dr included
    norm = quad(density, 0, np.inf)[0]
    if k == 0:
        return 1.0
    return quad(lambda r: density(r) * math.sin(k * r) / (k * r), 0, 60 / alpha,
                limit=200)[0] / norm


# O2- by Slater's rules: 1s2 2s2 2p6, a 2p electron screened by 7 x 0.35 of its shell
# and 2 x 0.85 of the 1s: zeta = (8 - 4.15) / 2.
O2MINUS_ZETA = (8 - 7 * 0.35 - 2 * 0.85) / 2


def ion_f0(name, s):
    """f0 of the ions of these files: International Tables' (xrayutilities names an
    ion Sr2p, f0 as a function of q = 4 pi s); O2- the neutral atom's and two 2p
    electrons."""
    q = 4 * math.pi * s
    if name == "O2-":
        return float(elements.O.f0(q)) + 2 * slater_orbital_f(2, O2MINUS_ZETA, s)
    return float(getattr(elements, name.replace("+", "p").replace("-", "m")).f0(q))


def structure_factor(small, hkl):
    """F of a gemmi small structure with the ions' f0 of ion_f0, the data file's f', f''."""
    s = 1 / (2 * small.cell.calculate_d(list(hkl)))
    total = 0
    for atom in small.get_all_unit_cell_sites():
        name = atom.element.name
        charge = atom.charge
        ion = name + (f"{abs(charge)}{'+' if charge > 0 else '-'}" if charge else "")
        f1, f2 = DISPERSION[name]
        f = (ion_f0(ion, s) + f1 + 1j * f2) * math.exp(-atom.u_iso * 8 * math.pi ** 2 * s * s)
        total += atom.occ * f * cmath.exp(
            2j * math.pi * sum(h * x for h, x in zip(hkl, atom.fract.tolist())))
    return total


def ions():
    path = os.path.join(DATA, "ions_srtio3.cif")
    planes = ["100", "110", "111", "200", "210", "211", "220", "3,1,0", "2,2,2", "4,2,1"]
    rows = reflect(path, planes)
    small = gemmi.read_small_structure(path)
    small.setup_cell_images()
    expected = [structure_factor(small, (row["h"], row["k"], row["l"])) for row in rows]
    compare("SrTiO3 with Sr2+ Ti4+ O2-", rows, expected)
    note = rows[0]["note"] if rows else ""
    if "O2-" not in note or "neutral O" not in note or "Sr2+" in note or "Ti4+" in note:
        failures.append("SrTiO3 ions: the note should name O2- alone: " + str(note))


def forward_scattering_of_ions():
    """chi0 of every front end from Z - q of each ion, tabulated or not."""
    energy = 8048.0
    wavelength = HC / energy
    for name in ("ions_mgo.cif", "ions_lamno3.cif", "ions_catio3.cif", "ions_srtio3.cif"):
        path = os.path.join(DATA, name)
        small = gemmi.read_small_structure(path)
        small.setup_cell_images()
        f0 = 0
        for atom in small.get_all_unit_cell_sites():
            z = atom.element.atomic_number
            f1, f2 = gemmi.cromer_liberman(z=z, energy=energy)
            f0 += atom.occ * (z - atom.charge + f1 + 1j * f2)
        chi0 = -R_E * wavelength ** 2 * f0 / (math.pi * small.cell.volume)
        got = {}
        for command in (["reflect", "200"], ["optics"]):
            done = subprocess.run([PROGRAM, *command, "--cif", path, "--energy", f"{energy}eV",
                                   "--format", "json"], capture_output=True, text=True,
                                  timeout=60)
            row = json.loads(done.stdout)[0] if done.returncode == 0 else {}
            got[command[0]] = complex(row.get("chi0_re", 0), row.get("chi0_im", 0))
            if abs(got[command[0]].real - chi0.real) > 1e-3 * abs(chi0.real) or abs(
                    got[command[0]].imag - chi0.imag) > 2e-2 * abs(chi0.imag):
                failures.append(f"{name}, {command[0]}: chi0 {got[command[0]]}, expected {chi0}")
        if abs(got["reflect"] - got["optics"]) > 1e-4 * abs(got["optics"]):
            failures.append(f"{name}: reflect's chi0 {got['reflect']}, optics' {got['optics']}")
        print(f"{name}: chi0 of reflect {got['reflect']:.6e}, of optics {got['optics']:.6e}, "
              f"from Z - q {chi0:.6e}")
        done = subprocess.run([PROGRAM, "reflect", "--cif", path, "--energy", f"{energy}eV",
                               "200", "--format", "json"], capture_output=True, text=True)
        shift = json.loads(done.stdout)[0]["shift_urad"] if done.returncode == 0 else None
        done = subprocess.run([PROGRAM, "curve", "rocking", "--cif", path, "--energy",
                               f"{energy}eV", "200", "--format", "json"], capture_output=True,
                              text=True, timeout=60)
        points = json.loads(done.stdout) if done.returncode == 0 else []
        centre = (points[0]["offset_urad"] + points[-1]["offset_urad"]) / 2 if points else None
        if shift is None or centre is None or abs(centre - shift) > 1e-6 * abs(shift):
            failures.append(f"{name}: curve rocking centred at {centre} urad, reflect's shift "
                            f"{shift} urad")
    path = os.path.join(DATA, "ions_mgo.cif")
    small = gemmi.read_small_structure(path)
    small.setup_cell_images()
    done = subprocess.run([PROGRAM, "list", "--cif", path, "--energy", PAIR_ENERGY, "--d-min",
                           "1", "--format", "json"], capture_output=True, text=True, timeout=60)
    lines = json.loads(done.stdout) if done.returncode == 0 else []
    for line in lines:
        hkl = (line["h"], line["k"], line["l"])
        want = (abs(structure_factor(small, hkl)) ** 2 +
                abs(structure_factor(small, tuple(-x for x in hkl))) ** 2) / 2
        if abs(line["F2"] - want) > 2e-6 * want:
            failures.append(f"MgO list {hkl}: |F|^2 {line['F2']}, expected {want}")
    if not lines:
        failures.append("MgO: list gives no lines")
    print(f"MgO with Mg2+ O2-, list: {len(lines)} lines")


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
    forward_scattering_of_ions()
    anisotropic()
    notes_everywhere()
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
