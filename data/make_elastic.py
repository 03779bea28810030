#!/usr/bin/python3
"""Writes the elastic constants elastic.txt: the stiffnesses c11, c12, c44 of the cubic
crystals whose bent plates the program treats as anisotropic.

Run with Debian's interpreter, which has python3-xrayutilities:
    /usr/bin/python3 data/make_elastic.py > data/elastic.txt

Source: the elastic tensors of python3-xrayutilities' predefined materials
(xrayutilities.materials.Si, .Ge, .C, each a CubicElasticTensor in N/m^2), checked here to
be cubic. Names and aliases are those of the crystal library (data/make_crystals.py), so
that a crystal and its elastic constants are found by the same name.
"""
import os
import sys

import xrayutilities as xu

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_crystals  # noqa: E402

# Crystal library name -> xrayutilities material.
CRYSTALS = [("Si", "Si"), ("Ge", "Ge"), ("diamond", "C")]
PASCAL_PER_GPA = 1e9
DIGITS = 6  # significant digits written; the source gives at most five


def stiffnesses(material):
    """c11, c12, c44 in GPa of a material's tensor, which must be cubic."""
    c = material.cij / PASCAL_PER_GPA
    c11, c12, c44 = c[0, 0], c[0, 1], c[3, 3]
    for i in range(6):
        for j in range(6):
            want = (c11 if i == j < 3 else c12 if i < 3 and j < 3
                    else c44 if i == j else 0.0)
            if abs(c[i, j] - want) > 1e-9 * c11:
                raise SystemExit(f"{material.name}: the elastic tensor is not cubic at {i} {j}")
    return c11, c12, c44


def main():
    entries = {e["name"]: e for e in make_crystals.CRYSTALS}
    out = sys.stdout
    out.write("# xtalyx elastic constants of cubic crystals: a crystal a line,\n")
    out.write("#   NAME ALIASES C11 C12 C44 SOURCE\n")
    out.write("# NAME and ALIASES (separated by commas, - for none) as the crystal library has\n")
    out.write("# them; the stiffnesses in GPa; SOURCE, the rest of the line, where they come from.\n")
    out.write("# Regenerate: /usr/bin/python3 data/make_elastic.py > data/elastic.txt\n")
    for name, source in CRYSTALS:
        entry = entries[name]
        aliases = ",".join(entry["aliases"]) or "-"
        values = " ".join(f"{v:.{DIGITS}g}" for v in stiffnesses(getattr(xu.materials, source)))
        out.write(f"{name} {aliases} {values} python3-xrayutilities, xrayutilities.materials."
                  f"{source} (CubicElasticTensor)\n")


if __name__ == "__main__":
    main()
