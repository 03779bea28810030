#!/usr/bin/python3
"""Writes the materials library materials.txt: common filter, window, mirror
and detector materials with their formula and density.

Run with Debian's interpreter, which has python3-xraylib and python3-gemmi:
    /usr/bin/python3 data/make_materials.py > data/materials.txt

Every density has its source beside it, one of:
  - the crystal library (data/make_crystals.py, CRC Handbook values), so that a
    crystal and the material of the same name agree;
  - NIST's material compositions as xraylib holds them
    (GetCompoundDataNISTByName): the density, and the composition against which
    the formula written here is checked (or, for a glass, from which it is made);
  - xraylib's ElementDensity;
  - a gas at 100 kPa and 20 C as an ideal gas, rho = p M / (R T);
  - a handbook or data sheet value, cited in the table.
"""
import math
import os
import sys

import xraylib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_crystals  # noqa: E402

R_GAS = 8.314462618  # J/(mol K), CODATA 2018 (exact)
PRESSURE = 1e5  # Pa, 1 bar
TEMPERATURE = 293.15  # K, 20 C
# The mass fractions of a formula written here and of NIST's composition agree
# to this (absolute): NIST rounds its fractions to six decimals and used other
# atomic weights.
NIST_FRACTION_TOLERANCE = 2e-3
MIXTURE_DIGITS = 4  # significant digits of the atom counts of a mixture
MIXTURE_ATOMS = 100  # a mixture is written as this many atoms

# Dry air by mole fraction (U.S. Standard Atmosphere 1976, NOAA-S/T 76-1562,
# table 3: N2 78.084 %, O2 20.9476 %, Ar 0.934 %, CO2 0.0314 %; the rest,
# 0.003 %, left out), and its mean molar mass M0 = 28.9644 g/mol (same source).
AIR_FORMULA = "N1.56168O0.41958Ar0.00934C0.000314"
AIR_MOLAR_MASS = 28.9644e-3  # kg/mol
HELIUM_MOLAR_MASS = 4.002602e-3  # kg/mol, IUPAC 2013 standard atomic weight
NITROGEN_MOLAR_MASS = 28.0134e-3  # kg/mol, 2 x 14.0067 (IUPAC 2013 conventional)
ARGON_MOLAR_MASS = 39.948e-3  # kg/mol, IUPAC 2013

# name, aliases, formula, density source. Sources:
#   ("crystal", name)          the crystal library's density of that crystal
#   ("nist", name)             xraylib's NIST composition of that name
#   ("nist-mixture", name)     the same, its formula made from the mass fractions
#   ("element",)               xraylib ElementDensity of the formula's element
#   ("gas", molar mass, text)  ideal gas at PRESSURE and TEMPERATURE
#   ("cited", value, text)     a value with its source
MATERIALS = [
    # Gases and liquids
    ("air", ["dry-air"], AIR_FORMULA,
     ("gas", AIR_MOLAR_MASS, "dry air, M0 = 28.9644 g/mol and mole fractions of N2 O2 Ar CO2"
      " from U.S. Standard Atmosphere 1976")),
    ("helium", ["He"], "He", ("gas", HELIUM_MOLAR_MASS, "M = 4.002602 g/mol (IUPAC 2013)")),
    ("nitrogen", ["N2"], "N2", ("gas", NITROGEN_MOLAR_MASS, "M = 28.0134 g/mol (IUPAC 2013)")),
    ("argon", ["Ar"], "Ar", ("gas", ARGON_MOLAR_MASS, "M = 39.948 g/mol (IUPAC 2013)")),
    ("water", ["H2O"], "H2O",
     ("cited", 0.9982, "liquid at 20 C, M. Tanaka et al., Metrologia 38 (2001) 301")),
    # Elements
    ("Be", ["beryllium"], "Be", ("crystal", "Be")),
    ("diamond", ["C-diamond", "CVD-diamond"], "C", ("crystal", "diamond")),
    ("graphite", ["C-graphite"], "C",
     ("cited", 2.2, "CRC Handbook of Chemistry and Physics, 97th ed. (2016), carbon"
      " (graphite)")),
    ("glassy-carbon", ["vitreous-carbon"], "C",
     ("cited", 1.42, "HTW SIGRADUR G data sheet (other grades 1.42-1.55)")),
    ("Al", ["aluminium", "aluminum"], "Al", ("crystal", "Al")),
    ("Si", ["silicon"], "Si", ("crystal", "Si")),
    ("Ti", ["titanium"], "Ti", ("element",)),
    ("V", ["vanadium"], "V", ("element",)),
    ("Cr", ["chromium"], "Cr", ("element",)),
    ("Mn", ["manganese"], "Mn", ("element",)),
    ("Fe", ["iron"], "Fe", ("element",)),
    ("Co", ["cobalt"], "Co", ("element",)),
    ("Ni", ["nickel"], "Ni", ("crystal", "Ni")),
    ("Cu", ["copper"], "Cu", ("crystal", "Cu")),
    ("Zn", ["zinc"], "Zn", ("element",)),
    ("Ge", ["germanium"], "Ge", ("crystal", "Ge")),
    ("Zr", ["zirconium"], "Zr", ("element",)),
    ("Nb", ["niobium"], "Nb", ("element",)),
    ("Mo", ["molybdenum"], "Mo", ("crystal", "Mo")),
    ("Rh", ["rhodium"], "Rh", ("element",)),
    ("Pd", ["palladium"], "Pd", ("element",)),
    ("Ag", ["silver"], "Ag", ("element",)),
    ("Sn", ["tin"], "Sn", ("element",)),
    ("Ta", ["tantalum"], "Ta", ("element",)),
    ("W", ["tungsten", "wolfram"], "W", ("crystal", "W")),
    ("Pt", ["platinum"], "Pt", ("element",)),
    ("Au", ["gold"], "Au", ("crystal", "Au")),
    ("Pb", ["lead"], "Pb", ("element",)),
    # Compounds and glasses
    ("B4C", ["boron-carbide"], "B4C", ("nist", "Boron Carbide")),
    ("sapphire", ["Al2O3", "alumina", "corundum"], "Al2O3", ("crystal", "Al2O3")),
    ("fused-silica", ["SiO2", "silica", "fused-quartz", "vitreous-silica"], "SiO2",
     ("cited", 2.201, "Corning HPFS 7980 fused silica data sheet")),
    ("silicon-nitride", ["Si3N4"], "Si3N4",
     ("cited", 3.17, "CRC Handbook of Chemistry and Physics, 97th ed. (2016), silicon nitride")),
    ("GaAs", ["gallium-arsenide"], "GaAs", ("crystal", "GaAs")),
    ("CdTe", ["cadmium-telluride"], "CdTe", ("nist", "Cadmium Telluride")),
    ("CsI", ["cesium-iodide", "caesium-iodide"], "CsI", ("nist", "Cesium Iodide")),
    ("NaI", ["sodium-iodide"], "NaI", ("nist", "Sodium Iodide")),
    ("BeO", ["beryllium-oxide", "beryllia"], "BeO", ("nist", "Beryllium oxide")),
    ("borosilicate-glass", ["pyrex", "borosilicate"], None, ("nist-mixture", "Glass, Pyrex")),
    ("soda-lime-glass", ["plate-glass", "window-glass"], None,
     ("nist-mixture", "Glass, Plate")),
    # Polymers
    ("kapton", ["polyimide", "PI"], "C22H10N2O5", ("nist", "Kapton Polyimide Film")),
    ("mylar", ["PET", "polyethylene-terephthalate"], "C10H8O4",
     ("nist", "Polyethylene Terephthalate (Mylar)")),
    ("PMMA", ["perspex", "plexiglas", "lucite", "acrylic"], "C5H8O2",
     ("nist", "Polymethyl Methacralate (Lucite, Perspex)")),
    ("polycarbonate", ["PC", "lexan", "makrolon"], "C16H14O3",
     ("nist", "Polycarbonate (Makrolon, Lexan)")),
    ("polyethylene", ["PE"], "C2H4", ("nist", "Polyethylene")),
    ("polypropylene", ["PP"], "C3H6", ("nist", "Polypropylene")),
    ("polystyrene", ["PS"], "C8H8", ("nist", "Polystyrene")),
    ("PTFE", ["teflon", "polytetrafluoroethylene"], "C2F4",
     ("nist", "Polytetrafluoroethylene (Teflon)")),
    ("PEEK", ["polyetheretherketone"], "C19H12O3",
     ("cited", 1.30, "Victrex PEEK 450G data sheet (crystalline)")),
]


def parse_formula(text):
    """(symbol, count) pairs of a formula such as C22H10N2O5 or N1.56O0.42."""
    parts, i = [], 0
    while i < len(text):
        j = i + 1
        while j < len(text) and text[j].islower():
            j += 1
        k = j
        while k < len(text) and (text[k].isdigit() or text[k] == "."):
            k += 1
        parts.append((text[i:j], float(text[j:k]) if k > j else 1.0))
        i = k
    return parts


def mass_fractions(formula):
    """Mass fractions by symbol, with xraylib's atomic weights (those of the
    attenuation file)."""
    masses = {}
    for symbol, count in parse_formula(formula):
        weight = xraylib.AtomicWeight(xraylib.SymbolToAtomicNumber(symbol))
        masses[symbol] = masses.get(symbol, 0.0) + count * weight
    total = sum(masses.values())
    return {symbol: mass / total for symbol, mass in masses.items()}


def nist(name):
    data = xraylib.GetCompoundDataNISTByName(name)
    fractions = {xraylib.AtomicNumberToSymbol(z): w
                 for z, w in zip(data["Elements"], data["massFractions"])}
    return data["density"], fractions


def count_text(x):
    return f"{x:.{MIXTURE_DIGITS}g}"


def mixture_formula(fractions):
    """Atom counts, MIXTURE_ATOMS in all, of a composition by mass fraction."""
    moles = {s: w / xraylib.AtomicWeight(xraylib.SymbolToAtomicNumber(s))
             for s, w in fractions.items()}
    scale = MIXTURE_ATOMS / sum(moles.values())
    return "".join(s + count_text(n * scale) for s, n in moles.items())


def density_and_source(formula, source):
    kind = source[0]
    if kind == "crystal":
        entry = next(c for c in make_crystals.CRYSTALS if c["name"] == source[1])
        value, key = entry["density"]
        return value, f"crystal library ({source[1]}): {make_crystals.SOURCES[key]}"
    if kind in ("nist", "nist-mixture"):
        density, _ = nist(source[1])
        how = "density" if kind == "nist" else "density and composition"
        return density, f'NIST "{source[1]}", {how} as xraylib holds it'
    if kind == "element":
        z = xraylib.SymbolToAtomicNumber(formula)
        return xraylib.ElementDensity(z), "xraylib ElementDensity"
    if kind == "gas":
        density = PRESSURE * source[1] / (R_GAS * TEMPERATURE) * 1e-3  # kg/m^3 -> g/cm^3
        return float(f"{density:.5g}"), ("ideal gas at 100 kPa and 20 C, rho = p M / (R T), "
                                          + source[2])
    if kind == "cited":
        return source[1], source[2]
    raise ValueError(f"unknown source kind {kind}")


def checked_formula(name, formula, source):
    """The formula to write: a NIST mixture's made from its mass fractions;
    a formula written here must agree with NIST's composition it cites."""
    if source[0] == "nist-mixture":
        return mixture_formula(nist(source[1])[1])
    if source[0] == "nist":
        _, want = nist(source[1])
        got = mass_fractions(formula)
        if set(got) != set(want) or any(abs(got[s] - want[s]) > NIST_FRACTION_TOLERANCE
                                        for s in want):
            raise SystemExit(f"{name}: formula {formula} does not match NIST {source[1]}:"
                             f" {got} against {want}")
    return formula


def main():
    out = sys.stdout
    out.write(
        "# xtalyx materials library: a material a line,\n"
        "#   NAME ALIASES FORMULA DENSITY SOURCE\n"
        "# NAME and ALIASES (separated by commas, - for none) are looked up regardless of\n"
        "# case; FORMULA in atoms, fractional counts for a mixture; DENSITY in g/cm^3;\n"
        "# SOURCE, the rest of the line, where the density (and for a mixture its\n"
        "# composition) comes from.\n"
        "# Regenerate: /usr/bin/python3 data/make_materials.py > data/materials.txt\n")
    names = set()
    for name, aliases, formula, source in MATERIALS:
        for key in [name] + aliases:
            if key.lower() in names:
                raise SystemExit(f"{key} given twice")
            names.add(key.lower())
        formula = checked_formula(name, formula, source)
        density, text = density_and_source(formula, source)
        if not math.isfinite(density) or density <= 0:
            raise SystemExit(f"{name}: density {density}")
        out.write(f"{name} {','.join(aliases) or '-'} {formula} {density:g} {text}\n")


if __name__ == "__main__":
    main()
