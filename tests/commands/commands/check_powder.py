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

With --powder-lines the same three crystals a row a powder line: gemmi's families whose
spacings agree to 1e-9 of d (Si 5 1 1 and 3 3 3, quartz 1 0 -1 1 and 0 1 -1 1) named
together, their multiplicities and intensities summed, the strongest line 100.

With --doublet (Si at Cu and Mo Kalfa1, and the mean Cu-Kalfa named) each row also at
Kalfa2: 2theta by Bragg's law at Bearden's Kalfa2, the intensity half that of Kalfa1.
"""
import json
import math
import os
import subprocess
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import (CU_KALFA1, CU_KALFA2, KALFA2_TO_KALFA1, MO_KALFA1,  # noqa: E402
                       MO_KALFA2, Checks, run)

WAVELENGTH = CU_KALFA1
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


def families_of(name):
    """[(family, multiplicity, d, 2theta, absolute intensity)] of gemmi's at Cu-Kalfa1."""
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
    return lines


def reference(name):
    """Family (its members, sorted) -> (multiplicity, d, 2theta, intensity of 100)."""
    lines = families_of(name)
    strongest = max(line[4] for line in lines)
    return {key: (m, d, tt, 100 * i / strongest) for key, m, d, tt, i in lines}


def reference_lines(name):
    """Powder lines: [(families, multiplicity, d, 2theta, intensity of 100)] by d, the
    families of one spacing to 1e-9 of d summed."""
    lines = []
    for key, m, d, tt, i in sorted(families_of(name), key=lambda line: -line[2]):
        if lines and abs(d - lines[-1][2]) <= 1e-9 * lines[-1][2]:
            keys, m0, d0, tt0, i0 = lines[-1]
            lines[-1] = (keys + [key], m0 + m, d0, tt0, i0 + i)
        else:
            lines.append(([key], m, d, tt, i))
    strongest = max(line[4] for line in lines)
    return [(keys, m, d, tt, 100 * i / strongest) for keys, m, d, tt, i in lines]


def family_of(row, expected):
    hkl = (row["h"], row["k"], row["l"])
    for key in expected:
        if hkl in key:
            return key
    return None


def indices_of(text):
    """The families a --powder-lines row names, "1 0 -1 1 / 0 1 -1 1", as (h, k, l)."""
    families = []
    for part in text.split(" / "):
        indices = [int(x) for x in part.split()]
        if len(indices) == 4:  # Miller-Bravais h k i l, i = -(h + k)
            if indices[2] != -(indices[0] + indices[1]):
                return None
            indices = [indices[0], indices[1], indices[3]]
        families.append(tuple(indices))
    return families


def json_rows(program, *args):
    done = run(program, "list", *args, "--format", "json")
    check(done.returncode == 0 and done.stderr == "", f"list {' '.join(args)}: status 0")
    return json.loads(done.stdout) if done.returncode == 0 else []


# The lines of one spacing each crystal must show.
TOGETHER = {"Si": ("5 1 1 / 3 3 3", 32), "NaCl": ("5 1 1 / 3 3 3", 32),
            "SiO2": ("1 0 -1 1 / 0 1 -1 1", 12)}


def powder_lines(program):
    for name in ("Si", "NaCl", "SiO2"):
        rows = json_rows(program, "--crystal", name, "--line", "Cu-Kalfa1", "--two-theta-max",
                         str(TWO_THETA_MAX), "--powder-lines")
        expected = reference_lines(name)
        check(len(rows) == len(expected), f"{name} --powder-lines: {len(rows)} lines, gemmi "
              f"{len(expected)}")
        worst, bad = 0.0, []
        for row, (keys, m, d, tt, i) in zip(rows, expected):
            named = indices_of(row["hkl"])
            # Each family named once, each a family of gemmi's line, all of them named.
            found = [next((k for k in keys if hkl in k), None) for hkl in (named or [])]
            good = (named is not None and None not in found and len(set(found)) == len(keys)
                    == len(named) and row["multiplicity"] == m
                    and abs(row["d_A"] - d) < 1e-9 * d and abs(row["two_theta_deg"] - tt) < 1e-8
                    and abs(row["intensity"] - i) <= 1)
            worst = max(worst, abs(row["intensity"] - i))
            if not good:
                bad.append(f"{row['hkl']}: m {row['multiplicity']} I {row['intensity']}; gemmi "
                           f"{len(keys)} families, m {m}, I {i:.3f}")
        check(not bad, f"{name} --powder-lines: every line's families, multiplicity, d, "
              f"2theta and summed intensity as gemmi's (largest difference {worst:.3f} of 100)"
              + "".join("\n    " + b for b in bad))
        text, m = TOGETHER[name]
        check(any(row["hkl"] == text and row["multiplicity"] == m for row in rows),
              f"{name}: {text} one line of multiplicity {m}")
        families = json_rows(program, "--crystal", name, "--line", "Cu-Kalfa1",
                             "--two-theta-max", str(TWO_THETA_MAX))
        check(sum(r["multiplicity"] for r in families) == sum(r["multiplicity"] for r in rows),
              f"{name}: the lines hold every family's reflections")


def doublet(program):
    for line, mean, alpha1, alpha2, limit in (("Cu-Kalfa1", "Cu-Kalfa", CU_KALFA1, CU_KALFA2, 140),
                                              ("Mo-Kalfa1", "Mo-Kalfa", MO_KALFA1, MO_KALFA2, 60)):
        for extra in ([], ["--powder-lines"]):
            args = ["--crystal", "Si", "--two-theta-max", str(limit), *extra]
            what = f"Si {line} {' '.join(extra)}".strip()
            plain = json_rows(program, "--line", line, *args)
            rows = json_rows(program, "--line", line, *args, "--doublet")
            check(rows == json_rows(program, "--line", mean, *args, "--doublet"),
                  f"{what} --doublet: the same with --line {mean}")
            first = [dict(r) for r in rows[0::2]]
            second = rows[1::2]
            check(len(rows) == 2 * len(plain)
                  and all(r.pop("component") == "Kalfa1" for r in first) and first == plain,
                  f"{what} --doublet: a Kalfa1 row, the plain one, before each Kalfa2 row")
            good = len(second) == len(plain)
            for k1, k2 in zip(plain, second):
                tt = 2 * math.degrees(math.asin(alpha2 / (2 * k1["d_A"])))
                good &= (k2["component"] == "Kalfa2" and abs(k2["two_theta_deg"] - tt) < 1e-9
                         and math.isclose(k2["intensity"], KALFA2_TO_KALFA1 * k1["intensity"],
                                          rel_tol=1e-12, abs_tol=1e-12)
                         and all(k2[key] == k1[key] for key in k1
                                 if key not in ("two_theta_deg", "intensity")))
                good &= abs(k1["two_theta_deg"]
                            - 2 * math.degrees(math.asin(alpha1 / (2 * k1["d_A"])))) < 1e-9
            check(good, f"{what} --doublet: Kalfa2 rows at 2theta of Bragg's law with "
                  f"{alpha2} A, half the intensity of Kalfa1")


def families(program):
    for name in ("Si", "NaCl", "SiO2"):
        done = subprocess.run([program, "list", "--crystal", name, "--line", "Cu-Kalfa1",
                               "--two-theta-max", str(TWO_THETA_MAX), "--format", "json"],
                              capture_output=True, timeout=60)
        rows = json.loads(done.stdout)
        expected = reference(name)
        if done.returncode != 0 or len(rows) != len(expected):
            check(False, f"{name}: status {done.returncode}, {len(rows)} lines, "
                  f"gemmi {len(expected)}")
            continue
        worst, ok = 0.0, True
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
        check(ok, f"{name}: {len(rows)} families, largest intensity difference {worst:.3f} "
              "of 100")


def cancelling_sums(program):
    """Si(222) with spherical atoms: the two halves of the diamond cell cancel, and
    what the sums leave (1e-61 and thereabouts) is no intensity: |F|^2 and I are 0 in
    the list, as |F_h| is in reflect, which calls it weak."""
    rows = json_rows(program, "--crystal", "Si", "--line", "Cu-Kalfa1")
    si222 = [r for r in rows if (r["h"], r["k"], r["l"]) == (2, 2, 2)]
    check(len(si222) == 1 and si222[0]["F2"] == 0 and si222[0]["intensity"] == 0,
          f"Si(222) in the list: |F|^2 and I exactly 0 "
          f"({[(r['F2'], r['intensity']) for r in si222]})")
    done = run(program, "reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "222",
               "--format", "json")
    reflection = json.loads(done.stdout)[0] if done.returncode == 0 else {}
    check(reflection.get("F_abs") == 0 and "weak" in reflection.get("note", ""),
          f"Si(222) in reflect: |F_h| 0 and the weak note ({reflection.get('F_abs')}, "
          f"{reflection.get('note')!r})")


check = Checks()


def main():
    program = os.path.abspath(sys.argv[1])
    families(program)
    powder_lines(program)
    doublet(program)
    cancelling_sums(program)
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
