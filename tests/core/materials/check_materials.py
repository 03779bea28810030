#!/usr/bin/python3
"""Checks data/materials.txt against sources other than the ones it was made from,
read with this script's own parser (not the program's):
  - every formula's mass fractions, with gemmi's standard atomic weights, against
    NIST's composition (xraylib GetCompoundDataNISTByName) where a row cites NIST;
  - every element's density against xraylib's ElementDensity, within 2 % (carbon
    forms and gases apart);
  - a crystal's density against its X-ray density, from the crystal library's cell
    read with gemmi and the formula's molar mass, within 1 %;
  - the gases against NIST dry air and xraylib's gas densities at 1 atm and 20 C,
    scaled to 1 bar, within 0.5 % (xraylib gives He as 0.000166: three figures);
  - water against NIST's 1.0, within 0.2 %.
Prints a line a check; fails if any fails."""
import os
import re
import sys

import gemmi
import xraylib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "data")
AVOGADRO = 6.02214076e23  # 1/mol, CODATA 2018 (exact)
ATMOSPHERE = 101325.0  # Pa
BAR = 1e5  # Pa
NIST_TOLERANCE = 2e-3  # absolute, on a mass fraction
ELEMENT_TOLERANCE = 0.02
XRAY_DENSITY_TOLERANCE = 0.01
GAS_TOLERANCE = 5e-3
WATER_TOLERANCE = 2e-3
# Materials whose density has no counterpart in xraylib's element table: forms of
# carbon (xraylib's C is 2.0 g/cm^3, no particular one).
NOT_COMPARED = {"graphite", "glassy-carbon", "diamond"}
# Material -> crystal library entry with its formula units per cell.
CRYSTALS = {"Si": ("Si", 8), "Ge": ("Ge", 8), "diamond": ("diamond", 8), "Al": ("Al", 4),
            "Cu": ("Cu", 4), "Ni": ("Ni", 4), "Au": ("Au", 4), "W": ("W", 2), "Mo": ("Mo", 2),
            "Be": ("Be", 2), "GaAs": ("GaAs", 4), "sapphire": ("Al2O3", 6)}
GASES = {"helium": "He", "nitrogen": "N", "argon": "Ar"}


def formula_parts(text):
    return [(s, float(n) if n else 1.0) for s, n in re.findall(r"([A-Z][a-z]*)([0-9.]*)", text)]


def gemmi_fractions(text):
    masses = {}
    for symbol, count in formula_parts(text):
        masses[symbol] = masses.get(symbol, 0.0) + count * gemmi.Element(symbol).weight
    total = sum(masses.values())
    return {s: m / total for s, m in masses.items()}, total


def read_library():
    rows = []
    with open(os.path.join(DATA, "materials.txt"), encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            name, aliases, formula, density, source = line.split(None, 4)
            rows.append((name, formula, float(density), source.strip()))
    return rows


def main():
    ok = True

    def report(good, text):
        nonlocal ok
        ok &= good
        print(("ok  " if good else "BAD ") + text)

    for name, formula, density, source in read_library():
        nist = re.match(r'NIST "([^"]+)"', source)
        if nist:
            data = xraylib.GetCompoundDataNISTByName(nist.group(1))
            want = {xraylib.AtomicNumberToSymbol(z): w
                    for z, w in zip(data["Elements"], data["massFractions"])}
            got, _ = gemmi_fractions(formula)
            worst = max(abs(got.get(s, 0) - want.get(s, 0)) for s in set(got) | set(want))
            report(worst <= NIST_TOLERANCE and density == data["density"],
                   f"{name}: mass fractions within {worst:.1e} of NIST {nist.group(1)}, "
                   f"density {density} (NIST {data['density']})")
        parts = formula_parts(formula)
        if name in CRYSTALS:
            entry, units = CRYSTALS[name]
            cell = gemmi.read_small_structure(os.path.join(DATA, "crystals", entry + ".cif")).cell
            _, molar = gemmi_fractions(formula)
            xray = units * molar / (AVOGADRO * cell.volume * 1e-24)
            report(abs(density / xray - 1) <= XRAY_DENSITY_TOLERANCE,
                   f"{name}: density {density} against the X-ray density {xray:.4f} of the"
                   f" crystal library's cell")
        if name in GASES:
            z = xraylib.SymbolToAtomicNumber(GASES[name])
            want = xraylib.ElementDensity(z) * BAR / ATMOSPHERE
            report(abs(density / want - 1) <= GAS_TOLERANCE,
                   f"{name}: {density} against xraylib's {xraylib.ElementDensity(z)} at 1 atm,"
                   f" {want:.5g} at 1 bar")
        elif name == "air":
            want = xraylib.GetCompoundDataNISTByName("Air, Dry (near sea level)")["density"]
            want *= BAR / ATMOSPHERE
            fractions, _ = gemmi_fractions(formula)
            nist_air = xraylib.GetCompoundDataNISTByName("Air, Dry (near sea level)")
            worst = max(abs(fractions[xraylib.AtomicNumberToSymbol(z)] - w)
                        for z, w in zip(nist_air["Elements"], nist_air["massFractions"]))
            report(abs(density / want - 1) <= GAS_TOLERANCE and worst <= NIST_TOLERANCE,
                   f"air: {density} against NIST dry air scaled to 1 bar, {want:.5g}; mass"
                   f" fractions within {worst:.1e}")
        elif name == "water":
            want = xraylib.GetCompoundDataNISTByName("Water, Liquid")["density"]
            report(abs(density / want - 1) <= WATER_TOLERANCE, f"water: {density} against NIST {want}")
        elif len(parts) == 1 and name not in NOT_COMPARED:
            want = xraylib.ElementDensity(xraylib.SymbolToAtomicNumber(parts[0][0]))
            report(abs(density / want - 1) <= ELEMENT_TOLERANCE,
                   f"{name}: density {density} against xraylib's ElementDensity {want}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
