#!/usr/bin/python3
"""Expected cross sections, mass attenuation coefficients and transmissions for
the attenuation tests, straight from python3-xraylib (no interpolation):

    /usr/bin/python3 tests/core/attenuation/attenuation_reference.py \
        > tests/core/attenuation/attenuation_reference.txt

Lines:
  element SYMBOL ENERGY[eV] PHOTO COHERENT INCOHERENT        CS_Photo, CS_Rayl, CS_Compt
  compound FORMULA ENERGY[eV] PHOTO COHERENT INCOHERENT      the _CP forms (cm^2/g)
  stack ENERGY[eV] T FORMULA DENSITY THICKNESS[cm] ...      T = exp(-sum CS_Total_CP rho t)
Element energies are random (fixed seed) but kept 1 % away from every
absorption edge, where xraylib's jump and its EdgeEnergy differ by up to 0.5 %;
a few lie 1 % either side of a K or L3 edge.
"""
import math
import random

import xraylib

SEED = 20240611
ELEMENTS = ["H", "Be", "C", "N", "O", "Al", "Si", "Ar", "Ti", "Fe", "Cu", "Ge", "Mo", "Ag",
            "Sn", "Gd", "W", "Pt", "Au", "Pb", "U", "Cf"]
RANDOM_ENERGIES = 12  # an element
FIRST, LAST = 1000.0, 200000.0  # eV, the span of the attenuation file
EDGE_CLEARANCE = 0.01
BESIDE_EDGES = [("Cu", xraylib.K_SHELL), ("Ge", xraylib.K_SHELL), ("Pb", xraylib.K_SHELL),
                ("Au", xraylib.L3_SHELL), ("W", xraylib.L1_SHELL), ("U", xraylib.M5_SHELL)]
COMPOUNDS = ["H2O", "Si", "Pb", "Al2O3", "C22H10N2O5", "GaAs"]
COMPOUND_ENERGIES = [5000.0, 8047.8, 20000.0, 100000.0]
# Foils: formula, density (g/cm^3), thickness (cm); the crystal library's densities of Al
# and Be (CRC), dry air as the materials library has it.
AL_25UM = ("Al", 2.70, 25e-4)
BE_1MM = ("Be", 1.85, 0.1)
AIR = ("N1.56168O0.41958Ar0.00934C0.000314", 0.0011883, 30.0)
STACKS = [
    (8000.0, [AL_25UM]), (20000.0, [AL_25UM]), (8000.0, [BE_1MM]), (20000.0, [BE_1MM]),
    (8000.0, [AIR]), (12000.0, [BE_1MM, AL_25UM, AIR]), (30000.0, [("Pb", 11.35, 0.01)]),
]


def edges(z):
    out = []
    for shell in range(30):
        try:
            out.append(xraylib.EdgeEnergy(z, shell) * 1000.0)
        except ValueError:
            pass
    return out


def element_line(symbol, ev):
    z = xraylib.SymbolToAtomicNumber(symbol)
    e = ev / 1000.0
    return (f"element {symbol} {ev!r} {xraylib.CS_Photo(z, e)!r} {xraylib.CS_Rayl(z, e)!r} "
            f"{xraylib.CS_Compt(z, e)!r}")


def main():
    rnd = random.Random(SEED)
    print("# Written by tests/core/attenuation/attenuation_reference.py from xraylib "
          f"{xraylib.__version__}; do not edit.")
    for symbol in ELEMENTS:
        z = xraylib.SymbolToAtomicNumber(symbol)
        near = edges(z)
        energies = []
        while len(energies) < RANDOM_ENERGIES:
            ev = round(FIRST * (LAST / FIRST) ** rnd.random(), 3)
            if all(abs(ev / edge - 1) > EDGE_CLEARANCE for edge in near):
                energies.append(ev)
        energies += [FIRST, LAST]
        for ev in energies:
            print(element_line(symbol, ev))
    for symbol, shell in BESIDE_EDGES:
        edge = xraylib.EdgeEnergy(xraylib.SymbolToAtomicNumber(symbol), shell) * 1000.0
        for side in (1 - EDGE_CLEARANCE, 1 + EDGE_CLEARANCE):
            print(element_line(symbol, round(edge * side, 3)))
    for formula in COMPOUNDS:
        for ev in COMPOUND_ENERGIES:
            e = ev / 1000.0
            print(f"compound {formula} {ev!r} {xraylib.CS_Photo_CP(formula, e)!r} "
                  f"{xraylib.CS_Rayl_CP(formula, e)!r} {xraylib.CS_Compt_CP(formula, e)!r}")
    for ev, foils in STACKS:
        depth = sum(xraylib.CS_Total_CP(f, ev / 1000.0) * rho * t for f, rho, t in foils)
        print(f"stack {ev!r} {math.exp(-depth)!r} " +
              " ".join(f"{f} {rho!r} {t!r}" for f, rho, t in foils))


if __name__ == "__main__":
    main()
