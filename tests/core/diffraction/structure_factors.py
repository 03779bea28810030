#!/usr/bin/python3
"""Expected structure factors for the diffraction tests, computed apart from the program.

The atoms of the full cell come from python3-xrayutilities' materials (its space-group
expansion of the Wyckoff positions); ZnO, which it does not ship, is built with its
SGLattice from space group 186. f0 comes from the nine coefficients of data/atomsf.dat,
read by the tests' own parser (tests/support/reference.py); f' f'' at Cu-Kalfa1 from the
file's pair, at 12 keV from gemmi.cromer_liberman. The sum F_h = sum f exp(+2 pi i h.x)
is numpy's.

    /usr/bin/python3 tests/core/diffraction/structure_factors.py > tests/core/diffraction/structure_factors.txt
"""
import os
import sys

import gemmi
import numpy as np
import xrayutilities as xu

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import CU_KALFA1, HC_DIALOGUE, read_atomsf  # noqa: E402

ATOMSF = os.path.join(HERE, "..", "..", "..", "data", "atomsf.dat")
CU_PAIR = 2  # Cu-Kalfa1, the data file's third reference line

# A fixed B (Angstrom^2) per element for the comparison.
B = {"Si": 0.4632, "Ge": 0.566, "Ga": 0.62, "As": 0.52, "C": 0.15, "Na": 1.7, "Cl": 1.2,
     "Al": 0.3, "O": 0.5, "Zn": 0.6}


def f0(coefficients, s):
    a = coefficients
    return sum(a[2 * i] * np.exp(-a[2 * i + 1] * s * s) for i in range(4)) + a[8]


def zno():
    lattice = xu.materials.SGLattice(186, 3.2498, 5.2066, atoms=["Zn", "O"],
                                     pos=[("2b", 0), ("2b", 0.3819)])
    return xu.materials.Crystal("ZnO", lattice)


CRYSTALS = [
    ("Si", xu.materials.Si, [(1, 1, 1), (2, 2, 0), (3, 1, 1), (4, 0, 0), (2, 2, 2), (5, 3, 1), (2, 0, 0)]),
    ("Ge", xu.materials.Ge, [(1, 1, 1), (2, 2, 0), (4, 0, 0), (3, 3, 3)]),
    ("GaAs", xu.materials.GaAs, [(1, 1, 1), (-1, -1, -1), (2, 0, 0), (2, 2, 0), (4, 2, 0)]),
    ("C", xu.materials.C, [(1, 1, 1), (2, 2, 0), (4, 0, 0)]),
    ("NaCl", xu.materials.NaCl, [(1, 1, 1), (2, 0, 0), (2, 2, 0), (2, 2, 2)]),
    ("Al2O3", xu.materials.Al2O3, [(0, 1, 2), (1, 0, 4), (1, 1, 0), (1, 1, 3), (0, 0, 6), (1, 1, 6)]),
    ("SiO2", xu.materials.SiO2, [(1, 0, 0), (1, 0, 1), (0, 1, 1), (1, 1, 0), (1, 0, 2), (0, 0, 3)]),
    ("ZnO", zno(), [(1, 0, 0), (0, 0, 2), (1, 0, 1), (1, 0, 2), (1, 1, 0), (1, 0, 3), (0, 0, 1)]),
]


class Sum:
    """The structure-factor sum of one crystal at one wavelength."""

    def __init__(self, material, label, table):
        lat = material.lattice
        self.material = material
        self.table = table
        self.atoms = [(str(a.name), np.asarray(p, dtype=float), occ) for a, p, occ, _ in lat.base()]
        self.symbols = []
        for s, _, _ in self.atoms:
            if s not in self.symbols:
                self.symbols.append(s)
        self.disp = {}
        for s in self.symbols:
            if label == "Cu-Kalfa1":
                pairs = table[s.upper()][1]
                self.disp[s] = (pairs[2 * CU_PAIR], pairs[2 * CU_PAIR + 1])
            else:
                z = gemmi.Element(s).atomic_number
                self.disp[s] = tuple(float(v) for v in gemmi.cromer_liberman(z=z, energy=12000.0))

    def s(self, hkl):
        return 1 / (2 * self.material.planeDistance(*hkl))

    def total(self, h, s_value):
        fh = 0j
        for sym, p, occ in self.atoms:
            f = f0(self.table[sym.upper()][0], s_value) + self.disp[sym][0] + 1j * self.disp[sym][1]
            f *= occ * np.exp(-B[sym] * s_value ** 2)
            fh += f * np.exp(2j * np.pi * np.dot(h, p))
        return fh

    def forward(self):
        # F_0: f0(0) = sum a + c exactly, no Debye-Waller factor.
        return self.total(np.zeros(3), 0.0)

    def pair(self, hkl):
        h, s_value = np.asarray(hkl, dtype=float), self.s(hkl)
        return self.total(h, s_value), self.total(-h, s_value)


def main():
    table = read_atomsf(ATOMSF)
    out = sys.stdout
    out.write("# Structure factors computed by tests/core/diffraction/structure_factors.py; do not edit.\n")
    out.write("# crystal NAME a b c alpha beta gamma | wavelength A | type SYMBOL f' f'' |\n")
    out.write("# atom TYPE-INDEX x y z occupancy B | f0 Re Im | reflection h k l s Re(Fh) Im(Fh) Re(F-h) Im(F-h)\n")
    for name, material, reflections in CRYSTALS:
        lat = material.lattice
        # Any hc would do for 12 keV: the file gives the wavelength.
        for label, wavelength in (("Cu-Kalfa1", CU_KALFA1), ("12keV", HC_DIALOGUE / 12000.0)):
            sf = Sum(material, label, table)
            out.write(f"crystal {name}-{label} {lat.a!r} {lat.b!r} {lat.c!r} "
                      f"{lat.alpha!r} {lat.beta!r} {lat.gamma!r}\n")
            out.write(f"wavelength {wavelength!r}\n")
            for s in sf.symbols:
                out.write(f"type {s.upper()} {sf.disp[s][0]!r} {sf.disp[s][1]!r}\n")
            for s, p, occ in sf.atoms:
                out.write(f"atom {sf.symbols.index(s)} {p[0]!r} {p[1]!r} {p[2]!r} {occ!r} {B[s]!r}\n")
            F0 = sf.forward()
            out.write(f"f0 {F0.real!r} {F0.imag!r}\n")
            for hkl in reflections:
                fh, fhbar = sf.pair(hkl)
                out.write(f"reflection {hkl[0]} {hkl[1]} {hkl[2]} {sf.s(hkl)!r} "
                          f"{fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")


if __name__ == "__main__":
    main()
