#!/usr/bin/python3
"""Checks `xtalyx list` against a powder pattern computed with python3-gemmi.

For Si, NaCl and alpha-quartz of the crystal library at Cu-Kalfa1 up to
2theta = 140 deg: the spacings and 2theta of every line against
gemmi.UnitCell.calculate_d, the multiplicities against gemmi's space-group
operations (Friedel pairs merged), and the relative intensities
I = m |F|^2 (1 + cos^2 2theta) / (sin^2 theta cos theta) against |F|^2 from
gemmi.StructureFactorCalculatorX (IT92 f0, the CIF's U, f' of atomsf.dat's
Cu-Kalfa1 pair as gemmi addends; f'' is left out: it changes |F|^2 by less
than 1e-4 here), within 1 % of the strongest line.
"""
import json
import math
import os
import subprocess
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
WAVELENGTH = 1.540562
TWO_THETA_MAX = 140


def fprimes():
    """f' at Cu-Kalfa1 (the third of the five pairs) for each symbol of atomsf.dat."""
    words = open(os.path.join(ROOT, "data", "atomsf.dat"), encoding="utf-8").read().split("\n")
    values, symbol = {}, None
    lines = iter(words)
    for line in lines:
        parts = line.split()
        if parts and parts[0].isalpha() and parts[0].isupper() and len(parts) == 2:
            symbol = parts[0]
            next(lines)  # coefficients
            pairs = next(lines).split()
            values[symbol] = float(pairs[4])
    return values


def reference(name):
    ss = gemmi.read_small_structure(os.path.join(ROOT, "data", "crystals", name + ".cif"))
    ss.setup_cell_images()
    ops = gemmi.find_spacegroup_by_name(ss.spacegroup_hm).operations()
    # gemmi sums every site over all operations; a site on a special position
    # is then counted (operations / distinct images) times.
    images = {}
    for site in ss.get_all_unit_cell_sites():
        images[site.label] = images.get(site.label, 0) + 1
    for site in ss.sites:
        site.occ *= images[site.label] / len(ops)
    calc = gemmi.StructureFactorCalculatorX(ss.cell)
    f1 = fprimes()
    for site in ss.sites:
        calc.addends.set(site.element, f1[site.element.name.upper()])
    d_min = WAVELENGTH / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    limit = int(max(ss.cell.a, ss.cell.b, ss.cell.c) / d_min) + 1
    seen, lines = set(), []
    rotations = [op.rot for op in ops.sym_ops]
    for h in range(-limit, limit + 1):
        for k in range(-limit, limit + 1):
            for l in range(-limit, limit + 1):
                hkl = (h, k, l)
                if hkl == (0, 0, 0) or hkl in seen:
                    continue
                d = ss.cell.calculate_d(list(hkl))
                if d < d_min:
                    continue
                family = set()
                for r in rotations:
                    # (h k l) R, the rotations in units of gemmi.Op.DEN
                    image = tuple(sum(hkl[i] * r[i][j] for i in range(3)) // gemmi.Op.DEN
                                  for j in range(3))
                    family.add(image)
                    family.add(tuple(-x for x in image))
                seen |= family
                if ops.is_systematically_absent(list(hkl)):
                    continue
                f2 = abs(calc.calculate_sf_from_small_structure(ss, list(hkl))) ** 2
                theta = math.asin(WAVELENGTH / (2 * d))
                lp = (1 + math.cos(2 * theta) ** 2) / (math.sin(theta) ** 2 * math.cos(theta))
                key = tuple(sorted(family))
                lines.append((key, len(family), d, math.degrees(2 * theta), len(family) * f2 * lp))
    strongest = max(line[4] for line in lines)
    return {key: (m, d, tt, 100 * i / strongest) for key, m, d, tt, i in lines}


def family_of(row, expected):
    hkl = (row["h"], row["k"], row["l"])
    for key in expected:
        if hkl in key:
            return key
    return None


def main():
    program = os.path.abspath(sys.argv[1])
    ok = True
    for name in ("Si", "NaCl", "SiO2"):
        done = subprocess.run([program, "list", "--crystal", name, "--line", "Cu-Kalfa1",
                               "--two-theta-max", str(TWO_THETA_MAX), "--format", "json"],
                              capture_output=True, timeout=60)
        rows = json.loads(done.stdout)
        expected = reference(name)
        if done.returncode != 0 or len(rows) != len(expected):
            print(f"BAD {name}: status {done.returncode}, {len(rows)} lines, "
                  f"gemmi {len(expected)}")
            ok = False
            continue
        worst = 0.0
        for row in rows:
            key = family_of(row, expected)
            if key is None:
                print(f"BAD {name}: ({row['h']} {row['k']} {row['l']}) is no line of gemmi's")
                ok = False
                continue
            m, d, tt, i = expected[key]
            good = (row["multiplicity"] == m and abs(row["d_A"] - d) < 1e-9 * d
                    and abs(row["two_theta_deg"] - tt) < 1e-8 and abs(row["intensity"] - i) <= 1)
            worst = max(worst, abs(row["intensity"] - i))
            if not good:
                print(f"BAD {name} ({row['h']} {row['k']} {row['l']}): m {row['multiplicity']} "
                      f"d {row['d_A']} 2theta {row['two_theta_deg']} I {row['intensity']}; "
                      f"gemmi m {m} d {d} 2theta {tt} I {i}")
                ok = False
        print(f"{'ok ' if ok else 'BAD'} {name}: {len(rows)} lines, largest intensity "
              f"difference {worst:.3f} of 100")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
