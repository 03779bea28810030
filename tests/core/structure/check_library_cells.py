#!/usr/bin/python3
"""Compares the lattice constants of the crystal library with xraylib's crystal
table (xraylib.Crystal_GetCrystal) and, for crystals that table lacks, with
xrayutilities' materials (xrayutilities.materials.NAME.a, .c): independent
compilations, to 0.5 %. The library's cells are read with python3-gemmi, not
with the program."""
import os
import sys

import gemmi
import xraylib
import xrayutilities

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY = os.path.join(HERE, "..", "..", "..", "data", "crystals")
# library file -> xraylib's name
PAIRS = {"Al": "Aluminum", "Al2O3": "Sapphire", "Au": "Gold", "Be": "Be", "Cu": "Copper",
         "GaAs": "GaAs", "GaP": "GaP", "GaSb": "GaSb", "Ge": "Ge", "InAs": "InAs", "InP": "InP",
         "InSb": "InSb", "KCl": "KCl", "LiF": "LiF", "NaCl": "NaCl", "Si": "Si", "SiC": "SiC",
         "SiO2": "AlphaQuartz", "diamond": "Diamond", "graphite": "Graphite"}
# library file -> xrayutilities' material
MATERIALS = {"MgO": "MgO", "CaF2": "CaF2", "BaF2": "BaF2", "SrTiO3": "SrTiO3", "TiO2": "TiO2",
             "GaN": "GaN", "AlAs": "AlAs", "W": "W", "Mo": "Mo"}


def main():
    ok = True
    for name, other in PAIRS.items():
        cell = gemmi.read_small_structure(os.path.join(LIBRARY, name + ".cif")).cell
        reference = xraylib.Crystal_GetCrystal(other)
        for axis, ours in (("a", cell.a), ("c", cell.c)):
            theirs = reference[axis]
            good = abs(ours / theirs - 1) <= 0.005
            ok &= good
            print(f"{'ok ' if good else 'BAD'} {name} {axis} = {ours} (xraylib {other}: {theirs})")
    for name, other in MATERIALS.items():
        cell = gemmi.read_small_structure(os.path.join(LIBRARY, name + ".cif")).cell
        material = getattr(xrayutilities.materials, other)
        for axis, ours in (("a", cell.a), ("c", cell.c)):
            theirs = getattr(material, axis)
            good = abs(ours / theirs - 1) <= 0.005
            ok &= good
            print(f"{'ok ' if good else 'BAD'} {name} {axis} = {ours} (xrayutilities {other}: "
                  f"{theirs})")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
