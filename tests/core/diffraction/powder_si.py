#!/usr/bin/python3
"""Expected powder pattern of silicon at Cu-Kalfa1 for the diffraction tests.

Families and multiplicities from gemmi's operations of Fd-3m (their rotations applied to
(h k l), Friedel pairs merged); |F|^2 from the numpy sum of structure_factors.py;
I = m |F|^2 (1 + cos^2 2theta) / (sin^2 theta cos theta), strongest = 100.

    /usr/bin/python3 tests/core/diffraction/powder_si.py > tests/core/diffraction/powder_si.txt
"""
import itertools
import sys

import gemmi
import numpy as np
import xrayutilities as xu

import structure_factors as sfm

MAX_S = 0.64  # 1/Angstrom, below the reach of Cu-Kalfa1 (1 / (2 * 1.540562) = 0.6490)


def main():
    si = xu.materials.Si
    sf = sfm.Sum(si, "Cu-Kalfa1", sfm.read_atomsf(sfm.ATOMSF))
    ops = gemmi.SpaceGroup("F d -3 m:1").operations()
    seen, lines = set(), []
    for hkl in itertools.product(range(-8, 9), repeat=3):
        if hkl == (0, 0, 0) or hkl in seen or sf.s(hkl) > MAX_S:
            continue
        orbit = set()
        for op in ops.sym_ops:
            m = tuple(op.apply_to_hkl(list(hkl)))
            orbit.add(m)
            orbit.add(tuple(-i for i in m))
        seen |= orbit
        rep = max(orbit)
        fh, _ = sf.pair(rep)
        theta = np.arcsin(sfm.CU_KALFA1 * sf.s(rep))
        lp = (1 + np.cos(2 * theta) ** 2) / (np.sin(theta) ** 2 * np.cos(theta))
        lines.append((sf.s(rep), rep, len(orbit), np.degrees(2 * theta), len(orbit) * abs(fh) ** 2 * lp))
    lines.sort(key=lambda x: (x[0], tuple(-i for i in x[1])))
    strongest = max(x[4] for x in lines)
    sys.stdout.write("# Si at Cu-Kalfa1 by tests/core/diffraction/powder_si.py; do not edit.\n")
    sys.stdout.write(f"# max-s {MAX_S}\n# h k l multiplicity two-theta(degrees) intensity\n")
    for s, (h, k, l), m, two_theta, i in lines:
        sys.stdout.write(f"{h} {k} {l} {m} {two_theta!r} {100 * i / strongest!r}\n")


if __name__ == "__main__":
    main()
