#!/usr/bin/python3
"""Expected f' and f'' of the tabulations and the delta, beta they give, straight
from the libraries that tabulate them (no grid):

    /usr/bin/python3 tests/core/fprime/fprime_reference.py > tests/core/fprime/fprime_reference.txt

Lines:
  value SOURCE SYMBOL ENERGY[eV] F' F'' WHERE
      chantler: xraydb f1_chantler, f2_chantler; kissel: xraylib Fi, -Fii;
      henke: periodictable scattering_factors, f1 - Z and f2. WHERE is "off"
      for random energies (fixed seed) more than 0.5 % from every edge of
      xraylib, else the shell (K, L3) beside whose xraylib edge energy the
      energy lies, 1 to 50 eV below or above.
  optics SOURCE KIND FORMULA SIZE ENERGY[eV] DELTA BETA
      1 - n = delta + i beta of a crystal (KIND crystal: FORMULA the atoms of
      its cell, SIZE its volume in A^3) or of a material (KIND material:
      SIZE its density in g/cm^3). chantler: xraydb xray_delta_beta (beta of
      photoabsorption); kissel: delta from xraylib Refractive_Index_Re, beta
      from -Fii; henke: periodictable index_of_refraction; cl: gemmi's
      cromer_liberman. Where a library takes no f' f'' of its own (beta of
      kissel, cl), delta + i beta = r_e lambda^2 / (2 pi) N sum n (Z + f' + i f'')
      with CODATA 2018 constants and N the formula units per volume.
"""
import math
import random

import gemmi
import periodictable
import periodictable.xsf
import xraydb
import xraylib

SEED = 20250104
SYMBOLS = tuple("C O Al Si Ti Fe Ni Cu Ga Ge As Zr Mo Ag Sn I Ba Ce Gd W Pt Au Pb Bi U".split())
KISSEL_ONLY = ("Pu", "Cf")  # beyond uranium only xraylib tabulates
RANDOM_ENERGIES = 24  # an element and a source
EDGE_CLEARANCE = 0.005
EDGE_SHELLS = ("K", "L3")
EDGE_OFFSETS = tuple(sign * d for d in (1, 2, 5, 10, 20, 50) for sign in (-1, 1))
# Henke's tables jump within 0.2 eV at their sharp edges, which may lie some
# eV from xraylib's: energies this close to such a jump are left out.
HENKE_JUMP_CLEARANCE = 0.5  # eV
SPANS = {"chantler": (1000.0, 100000.0), "kissel": (1000.0, 100000.0), "henke": (1000.0, 30000.0)}

HC = 12398.419843320026  # eV A, CODATA 2018
R_E = 2.8179403262e-5  # A, CODATA 2018
N_A = 6.02214076e23  # 1/mol, CODATA 2018
CUBIC_CM = 1e24  # A^3

# Crystals: the atoms of the cell and its volume (A^3): Si 5.431020511 A
# (CODATA 2018), GaAs 5.65325 A, Ge 5.6579 A.
CRYSTALS = [
    ("Si8", 5.431020511 ** 3, [8047.8, 1870.0]),
    ("Ga4As4", 5.65325 ** 3, [10340.0, 10400.0]),
    ("Ge8", 5.6579 ** 3, [11080.0, 11150.0]),
]
# Materials: formula and density (g/cm^3).
MATERIALS = [
    ("Pt", 21.45, [8047.8, 11530.0, 11600.0]),
    ("Au", 19.32, [11890.0, 14000.0]),
    ("Gd2O3", 7.41, [7220.0, 7270.0]),
    ("SiO2", 2.2, [17479.0]),
]


def kissel(z, energy):
    return xraylib.Fi(z, energy / 1000), -xraylib.Fii(z, energy / 1000)


def chantler(z, energy):
    symbol = xraylib.AtomicNumberToSymbol(z)
    return float(xraydb.f1_chantler(symbol, energy)), float(xraydb.f2_chantler(symbol, energy))


def henke(z, energy):
    f1, f2 = periodictable.elements[z].xray.scattering_factors(energy=energy / 1000)
    return float(f1) - z, float(f2)


def cromer_liberman(z, energy):
    return gemmi.cromer_liberman(z=z, energy=energy)


VALUES = {"chantler": chantler, "kissel": kissel, "henke": henke}


def xraylib_edges(z):
    found = {}
    for shell in ("K L1 L2 L3 M1 M2 M3 M4 M5 N1 N2 N3 N4 N5 N6 N7".split()):
        try:
            found[shell] = 1000 * xraylib.EdgeEnergy(z, getattr(xraylib, shell + "_SHELL"))
        except ValueError:
            pass
    return found


def henke_jumps(z):
    """Tabulated intervals of Henke's tables narrower than 1 eV (sharp edges), eV."""
    energies = 1000 * periodictable.elements[z].xray.sftable[0]
    return [(a, b) for a, b in zip(energies, energies[1:]) if b - a < 1.0]


def value_lines(rng):
    out = []
    for source, (first, last) in SPANS.items():
        symbols = SYMBOLS + (KISSEL_ONLY if source == "kissel" else ())
        for symbol in symbols:
            z = xraylib.SymbolToAtomicNumber(symbol)
            edges = xraylib_edges(z)
            jumps = henke_jumps(z) if source == "henke" else []
            written = 0
            while written < RANDOM_ENERGIES:
                energy = float(f"{first * (last / first) ** rng.random():.7g}")
                if any(abs(energy / e - 1) <= EDGE_CLEARANCE for e in edges.values()):
                    continue
                out.append((source, symbol, energy, VALUES[source](z, energy), "off"))
                written += 1
            for shell in EDGE_SHELLS:
                if shell not in edges or not first < edges[shell] < last:
                    continue
                for offset in EDGE_OFFSETS:
                    energy = round(edges[shell] + offset, 3)
                    if not first <= energy <= last or any(
                            a - HENKE_JUMP_CLEARANCE <= energy <= b + HENKE_JUMP_CLEARANCE
                            for a, b in jumps):
                        continue
                    out.append((source, symbol, energy, VALUES[source](z, energy), shell))
    return [f"value {s} {sym} {e!r} {v[0]!r} {v[1]!r} {where}" for s, sym, e, v, where in out]


def formula_counts(formula):
    parsed = xraylib.CompoundParser(formula)
    return [(xraylib.AtomicNumberToSymbol(z), n)
            for z, n in zip(parsed["Elements"], parsed["nAtoms"])]


def textbook(counts, per_volume, energy, values):
    """delta, beta of formula units at `per_volume` (1/A^3) with f' f'' of `values`."""
    total = 0j
    for symbol, n in counts:
        z = xraylib.SymbolToAtomicNumber(symbol)
        fprime, fdoubleprime = values(z, energy)
        total += n * complex(z + fprime, fdoubleprime)
    d = R_E * (HC / energy) ** 2 / (2 * math.pi) * per_volume * total
    return d.real, d.imag


def optics(counts, formula, density, per_volume, energy):
    """delta, beta of each source at one energy: density for the libraries
    that take one, per_volume (formula units a cubic Angstrom) for the
    textbook sums."""
    xdb_delta, xdb_beta, _ = xraydb.xray_delta_beta(formula, density(xraydb.atomic_mass), energy)
    k_delta = 1 - xraylib.Refractive_Index_Re(formula, energy / 1000, density(
        lambda s: xraylib.AtomicWeight(xraylib.SymbolToAtomicNumber(s))))
    _, k_beta = textbook(counts, per_volume, energy, kissel)
    n = periodictable.xsf.index_of_refraction(
        formula, density=density(lambda s: periodictable.elements.symbol(s).mass),
        energy=energy / 1000)
    cl = textbook(counts, per_volume, energy, cromer_liberman)
    result = {"chantler": (xdb_delta, xdb_beta), "kissel": (k_delta, k_beta), "cl": cl}
    if energy <= SPANS["henke"][1]:
        result["henke"] = (1 - n.real, -n.imag)
    return result


def optics_lines():
    out = []
    for formula, volume, energies in CRYSTALS:
        counts = formula_counts(formula)

        def density(mass):
            return sum(n * mass(s) for s, n in counts) / N_A / (volume / CUBIC_CM)

        for energy in energies:
            for source, (delta, beta) in optics(counts, formula, density, 1 / volume,
                                                energy).items():
                out.append(f"optics {source} crystal {formula} {volume!r} {energy!r} "
                           f"{delta!r} {beta!r}")
    for formula, rho, energies in MATERIALS:
        counts = formula_counts(formula)
        mass = sum(n * xraydb.atomic_mass(s) for s, n in counts)
        per_volume = rho * N_A / mass / CUBIC_CM
        for energy in energies:
            for source, (delta, beta) in optics(counts, formula, lambda _: rho, per_volume,
                                                energy).items():
                out.append(f"optics {source} material {formula} {rho!r} {energy!r} "
                           f"{delta!r} {beta!r}")
    return out


def main():
    rng = random.Random(SEED)
    lines = [f"# Written by tests/core/fprime/fprime_reference.py from xraydb {xraydb.__version__}, "
             f"xraylib {xraylib.__version__}, periodictable {periodictable.__version__} and "
             f"gemmi {gemmi.__version__}; do not edit."]
    lines += value_lines(rng)
    lines += optics_lines()
    print("\n".join(lines))


if __name__ == "__main__":
    main()
