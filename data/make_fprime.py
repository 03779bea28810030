#!/usr/bin/python3
"""Writes the data file of f' and f'' of one tabulation besides Cromer-Liberman
(whose values are those of atomsf.dat, made by make_atomsf.py):

    /usr/bin/python3 data/make_fprime.py chantler > data/fprime_chantler.dat
    /usr/bin/python3 data/make_fprime.py kissel > data/fprime_kissel.dat
    /usr/bin/python3 data/make_fprime.py henke > data/fprime_henke.dat

chantler: C. T. Chantler, J. Phys. Chem. Ref. Data 24 (1995) 71 and 29 (2000)
  597, as python3-xraydb tabulates and interpolates it (f1_chantler,
  f2_chantler), hydrogen to uranium.
kissel: the anomalous scattering factors of L. Kissel, B. Zhou, S. C. Roy,
  S. K. Sen Gupta and R. H. Pratt, Acta Cryst. A51 (1995) 271, as python3-xraylib
  tabulates and interpolates them (Fi, Fii), hydrogen to californium.
henke: B. L. Henke, E. M. Gullikson and J. C. Davis, At. Data Nucl. Data Tables
  54 (1993) 181, as python3-periodictable tabulates and interpolates them
  (scattering_factors), hydrogen to uranium, up to 30 keV.

Each entry has the layout of a grid of atomsf.dat, refined by make_atomsf.py's
grid builder, so that the interpolation of the program follows each source as
closely as atomsf.dat follows Cromer-Liberman. None of the three libraries
steps at an edge: each interpolates a table whose points lie about the edges,
with kinks at those points, and the grid splits its intervals there first.
"""
import bisect
import json
import math
import os
import sys

import numpy as np
import periodictable
import scipy.interpolate
import xraydb
import xraylib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_atomsf as cl  # noqa: E402  (the grid builder of atomsf.dat)

# Tabulated sources: the edge of a shell is the middle of the two tabulated
# energies between which f'' rises most, that middle within cl.JUMP_SEARCH of
# xraylib's edge energy (or a share of the distance to a neighbouring edge); a
# rise by less than this factor is none, and the edge keeps xraylib's energy.
JUMP_LEAST_RATIO = 1.05
# Tabulated energies that seed the grid beside an edge: those within this
# share of its energy (f' and f'' change fastest there).
EDGE_SEED_NEIGHBOURHOOD = cl.EDGE_NEIGHBOURHOOD
# Seeds closer than this (relative) are one.
SEED_APART = 1e-7
# The interpolation of xraydb is checked at this many energies an element.
CHANTLER_CHECKS = 16
# Kissel's tabulated energies are found on a scan of this many energies,
# geometric over the span, as the kinks of xraylib's interpolation: where a
# second difference exceeds this many times the larger of those three steps
# before and after it, and these (electrons, and relative to the value;
# rounding leaves some 1e-15).
KISSEL_SCAN_POINTS = 100001
KISSEL_KINK_RATIO = 10
KISSEL_KINK_ABSOLUTE = 1e-12
KISSEL_KINK_RELATIVE = 1e-9


class ChantlerTable:
    """Chantler's table of one element as xraydb holds it, and its values as
    xraydb's f1_chantler and f2_chantler give them: f1 by an interpolating
    cubic spline through the 7 tabulated points about the energy, f2 log-log
    between its two neighbours. Evaluated here with a spline kept for each
    interval (xraydb fits one a call); make() checks that both agree."""

    def __init__(self, symbol):
        db = xraydb.get_xraydb()
        table = db.tables["Chantler"]
        row = db.query(table).filter(table.c.element == symbol).one()
        self.symbol = symbol
        self.energy = np.array(json.loads(row.energy))
        self.f1 = np.array(json.loads(row.f1))
        self.f2 = np.array(json.loads(row.f2))
        self.splines = {}

    def window(self, index):
        low, high = max(0, index - 3), min(len(self.energy), index + 3) + 1
        return slice(low, high)

    def values(self, energy):
        index = int(np.searchsorted(self.energy, energy, side="right")) - 1
        window = self.window(index)
        if index not in self.splines:
            f1 = self.f1[window].copy()
            f1[np.abs(f1) < 1e-99] = 1e-99
            self.splines[index] = scipy.interpolate.UnivariateSpline(self.energy[window], f1, s=0)
        f2 = self.f2[window].copy()
        f2[np.abs(f2) < 1e-99] = 1e-99
        f1 = float(self.splines[index](energy))
        f2 = float(np.exp(np.interp(np.log(energy), np.log(self.energy[window]), np.log(f2))))
        return f1, f2

    def check(self, first, last):
        """Some energies at which the values here must be xraydb's own."""
        for energy in np.geomspace(first * 1.0001, last * 0.9999, CHANTLER_CHECKS):
            mine = self.values(energy)
            theirs = (xraydb.f1_chantler(self.symbol, energy), xraydb.f2_chantler(self.symbol, energy))
            for a, b in zip(mine, theirs):
                if abs(a - b) > 1e-9 * abs(b) + 1e-12:
                    sys.stderr.write(f"make_fprime.py: {self.symbol} at {energy} eV: {mine} "
                                     f"here, {theirs} from xraydb\n")
                    sys.exit(1)


class HenkeTable:
    """Henke's table of one element as periodictable holds it; its values as
    periodictable's scattering_factors gives them (linear in energy between
    the tabulated points), f' = f1 - Z (f1 holds Henke's relativistic
    correction, Z* = Z - (Z/82.5)^2.37)."""

    def __init__(self, z):
        self.element = periodictable.elements[z]
        table = self.element.xray.sftable
        self.energy = 1000 * table[0]
        self.f2 = table[2]

    def values(self, energy):
        f1, f2 = self.element.xray.scattering_factors(energy=energy / 1000)
        return float(f1) - self.element.number, float(f2)


class KisselTable:
    """Kissel's values of one element as xraylib gives them (make_atomsf.kissel).
    xraylib does not expose its table; it interpolates it smoothly, but about
    the edges linearly in energy, with kinks at the tabulated energies. Those
    are found here on a fine scan, where a second difference stands out of
    those about it, each where the lines of its two sides meet."""

    def __init__(self, z, first, last):
        self.z = z
        scan = np.geomspace(first, last, KISSEL_SCAN_POINTS)
        kinks = set()
        for column in (0, 1):
            values = np.array([cl.kissel(z, e)[column] for e in scan])
            second = np.abs(np.diff(values, 2))
            # a kink stands out of the second differences about it
            around = np.maximum(np.concatenate([second[:3], second[:-3]]),
                                np.concatenate([second[3:], second[-3:]]))
            bent = second > (KISSEL_KINK_RATIO * around + KISSEL_KINK_ABSOLUTE
                             + KISSEL_KINK_RELATIVE * np.abs(values[1:-1]))
            for i, j in runs(np.flatnonzero(bent)):
                kink = meeting(scan, values, i, j)
                if kink is not None:
                    kinks.add(kink)
        merged = []  # the kinks of f' and f'' at one tabulated energy are one
        for kink in sorted(kinks):
            if not merged or kink / merged[-1] - 1 > SEED_APART:
                merged.append(kink)
        self.energy = np.array(merged)

    def values(self, energy):
        return cl.kissel(self.z, energy)


def runs(indices):
    """Runs of consecutive indices as (first, last)."""
    out = []
    for k in indices:
        if out and k == out[-1][1] + 1:
            out[-1][1] = k
        else:
            out.append([k, k])
    return out


def meeting(energies, values, i, j):
    """Where the line through points i, i+1 meets that through j+1, j+2: a
    kink of a piecewise linear function whose second differences i to j are
    not zero."""
    if i < 1 or j + 2 >= len(energies):
        return None
    e0, e1, e2, e3 = energies[i], energies[i + 1], energies[j + 1], energies[j + 2]
    left = (values[i + 1] - values[i]) / (e1 - e0)
    right = (values[j + 2] - values[j + 1]) / (e3 - e2)
    if left == right:
        return None
    kink = (values[j + 1] - values[i] + left * e0 - right * e2) / (left - right)
    return float(min(max(kink, e0), e3))


class Source:
    """One tabulation: its name, the elements and span of its file."""

    def __init__(self, word, title, package, version, last_z, last_energy, no_data_above):
        self.word, self.title, self.package, self.version = word, title, package, version
        self.last_z, self.first, self.last = last_z, cl.GRID_FIRST, last_energy
        self.no_data_above = no_data_above

    def origin(self):
        return f"{self.title} ({self.package} {self.version})"


SOURCES = {
    "chantler": Source("chantler", "Chantler", "xraydb", xraydb.__version__, 92, cl.GRID_LAST,
                       False),
    "kissel": Source("kissel", "Kissel", "xraylib", xraylib.__version__, cl.LAST_Z, cl.GRID_LAST,
                     False),
    "henke": Source("henke", "Henke", "periodictable", periodictable.__version__, 92, 30000.0,
                    True),
}


class TabulatedElement:
    """The interface of make_atomsf.Element for a tabulated source that the
    library interpolates without a jump: one interval over the span (the
    grid follows the source across its edges too), the edges where the
    tabulated f'' rises most, no spikes."""

    def __init__(self, z, table, first, last, own_edges=True):
        self.z, self.table = z, table
        self.first, self.last = first, last
        self.table_edges = [(e, s) for e, s in cl.edges(z) if first * (1 + 1e-3) < e < last * (1 - 1e-3)]
        self.jumps = []  # the tabulated energies below and above each edge's jump
        self.edges = (self.find_edges() if own_edges else
                      [(round(e, cl.EDGE_DECIMALS), s) for e, s in self.table_edges])
        self.edge_energies = [e for e, _ in self.edges]
        self.bounds = [first, last]
        self.spikes = []

    def find_edges(self):
        energies, f2 = self.table.energy, self.table.f2
        found = []
        for i, (energy, shell) in enumerate(self.table_edges):
            below = energy - self.table_edges[i - 1][0] if i > 0 else math.inf
            above = self.table_edges[i + 1][0] - energy if i + 1 < len(self.table_edges) else math.inf
            low = energy - min(cl.JUMP_SEARCH, cl.JUMP_SEARCH_SHARE * below)
            high = energy + min(cl.JUMP_SEARCH, cl.JUMP_SEARCH_SHARE * above)
            best, ratio = None, JUMP_LEAST_RATIO
            for k in range(len(energies) - 1):
                if not low <= 0.5 * (energies[k] + energies[k + 1]) <= high or not f2[k] > 0:
                    continue
                if f2[k + 1] / f2[k] > ratio:
                    best, ratio = k, f2[k + 1] / f2[k]
            if best is not None:
                energy = 0.5 * (energies[best] + energies[best + 1])
                self.jumps.append((float(energies[best]), float(energies[best + 1])))
            energy = round(energy, cl.EDGE_DECIMALS)
            # one edge a jump (xraylib's shells closer than the table resolves)
            if not found or energy > found[-1][0]:
                found.append((energy, shell))
        return found

    def interval(self, energy):
        return 0

    def values(self, energy):
        return self.table.values(energy)

    def edge_distance(self, energy):
        return min([abs(energy / e - 1) for e in self.edge_energies] + [1.0])

    neighbourhood = cl.Element.neighbourhood

    def in_spike(self, energy):
        return False


class TabulatedGrid(cl.Grid):
    """The grid of a tabulated source: the base points of atomsf.dat's grid,
    the tabulated energies beside each edge and the ends of each edge's
    neighbourhood, refined as there."""

    def seeds(self):
        element = self.element
        decades = math.log10(element.last / element.first)
        count = round(decades * cl.BASE_POINTS_PER_DECADE)
        energies = {cl.six_digits(element.first * 10 ** (decades * i / count))
                    for i in range(count + 1)}
        for edge in element.edge_energies:
            energies |= {cl.six_digits(edge * (1 - cl.EDGE_NEIGHBOURHOOD)),
                         cl.six_digits(edge * (1 + cl.EDGE_NEIGHBOURHOOD))}
            for energy in element.table.energy:
                if abs(energy / edge - 1) <= EDGE_SEED_NEIGHBOURHOOD:
                    energies.add(self.grid_energy(float(energy)))
        kept = []
        for energy in sorted(energies):
            energy = min(max(energy, element.first), element.last)
            if kept and energy / kept[-1][0] - 1 < SEED_APART:
                continue
            kept.append(self.point(energy))
        return kept

    def split_energy(self, a, b):
        """A tabulated energy inside the interval first, the one nearest to its
        middle in ln E: the library's interpolation has a kink at each (linear
        pieces, or a spline through the points about the energy), which
        halving would approach only slowly."""
        energies = self.element.table.energy
        low, high = np.searchsorted(energies, a[0], side="right"), np.searchsorted(energies, b[0])
        middle = math.sqrt(a[0] * b[0])
        inside = [self.grid_energy(float(e)) for e in energies[low:high]]
        inside = [e for e in inside if a[0] < e < b[0]]
        if inside:
            return min(inside, key=lambda e: abs(math.log(e / middle)))
        return super().split_energy(a, b)


def check_tabulated(element, grid, points):
    """Ascending energies over the whole span, points on both sides of every
    edge, the tabulated energies beside each edge's jump among them, and
    ascending edges."""
    problems = []
    energies = [p[0] for p in points]
    if energies != sorted(set(energies)):
        problems.append("energies not ascending")
    if energies[0] != element.first or energies[-1] != element.last:
        problems.append(f"grid spans {energies[0]}-{energies[-1]} eV")
    for edge in element.edge_energies:
        i = bisect.bisect_left(energies, edge)
        if not 0 < i < len(energies):
            problems.append(f"edge {edge} eV has no points beside it")
    for low, high in element.jumps:
        for energy in (grid.grid_energy(low), grid.grid_energy(high)):
            if element.first <= energy <= element.last and energy not in energies:
                problems.append(f"the tabulated energy {energy} eV beside a jump is no grid point")
    if element.edge_energies != sorted(set(element.edge_energies)):
        problems.append("edges not ascending")
    return problems


def build(source, z):
    """The element of make_atomsf's grid builder, its points and the problems
    of the grid."""
    symbol = periodictable.elements[z].symbol
    if source.word == "chantler":
        table = ChantlerTable(symbol)
        table.check(source.first, source.last)
    elif source.word == "kissel":
        table = KisselTable(z, source.first, source.last)
    else:
        table = HenkeTable(z)
    element = TabulatedElement(z, table, source.first, source.last,
                               own_edges=source.word != "kissel")
    grid = TabulatedGrid(element)
    points = grid.build()
    return element, points, check_tabulated(element, grid, points), grid.failures


def header(source, step_count):
    last_symbol = periodictable.elements[source.last_z].symbol
    above = ("none: the source has no data there, and a request is refused" if source.no_data_above
             else "end values")
    conventions = {
        "chantler": """\
#   f' f''   C. T. Chantler, J. Phys. Chem. Ref. Data 24 (1995) 71 and 29 (2000)
#            597 (the FFAST tables of NIST), as xraydb tabulates them:
#            f' = xraydb.f1_chantler (Chantler's f1 less Z: it holds his
#            relativistic and nuclear Thomson terms), f'' = f2_chantler;
#            xraydb interpolates f1 by a cubic spline through the 7 tabulated
#            points about the energy and f2 log-log, so that its edges are
#            steep rises between two tabulated energies, not steps.
#   edges    the middle of the two tabulated energies between which f'' rises
#            most, within some eV of xraylib's edge energy (EdgeEnergy).""",
        "kissel": """\
#   f' f''   the anomalous scattering factors of L. Kissel, B. Zhou, S. C. Roy,
#            S. K. Sen Gupta and R. H. Pratt, Acta Cryst. A51 (1995) 271 (S-matrix
#            f'' from the photoeffect cross sections, f' by dispersion relation),
#            as xraylib tabulates and interpolates them: f' = Fi, f'' = -Fii
#            (xraylib gives f'' with the opposite sign). xraylib's table has
#            no points at the edges: f'' rises over some hundred eV about each
#            (Cu K: from 0.53 at 8737 eV to 3.69 at 9158 eV), and f' dips
#            less deep than in the other tables.
#   edges    xraylib's edge energies (EdgeEnergy).""",
        "henke": """\
#   f' f''   B. L. Henke, E. M. Gullikson and J. C. Davis, At. Data Nucl. Data
#            Tables 54 (1993) 181 (the tables of the Center for X-Ray Optics, with
#            their later updates), as periodictable tabulates them:
#            f' = f1 - Z (f1 holds Henke's relativistic correction,
#            Z* = Z - (Z/82.5)^2.37), f'' = f2; periodictable interpolates both
#            linearly in energy, and its tables end at 30 keV.
#   edges    the middle of the two tabulated energies between which f'' rises
#            most (Henke's tables have points 0.1 eV below and above the sharp
#            edges), within some eV of xraylib's edge energy (EdgeEnergy).""",
    }[source.word]
    return f"""\
# fprime_{source.word}.dat - f' and f'' of the elements for xtalyx from {source.title}'s
# tables, hydrogen (Z=1) to {periodictable.elements[source.last_z].name} (Z={source.last_z}).
#
# Generated by data/make_fprime.py with {source.package} {source.version}; do not edit by hand.
# Regenerate:  /usr/bin/python3 data/make_fprime.py {source.word} > data/fprime_{source.word}.dat
#
# f' f'' source: {source.origin()}
# f' f'' above the grid: {above}
#
# Sources:
{conventions}
#
# The sign convention is that of atomsf.dat: f'' > 0 absorbs (Im chi0 < 0).
#
# Layout of an entry (one an element, H to {last_symbol}):
#   SYMBOL  Z
#   {cl.GRID_MARKER}
#     count
#     energy f' f''  energy f' f''  ...  (count triplets, {cl.TRIPLETS_PER_LINE} a line)
#   # edges [eV]: SHELL energy  SHELL energy  ...
#
# The grid gives f' and f'' at count photon energies [eV], ascending, from
# {source.first:g} to {source.last:g} eV, to five significant digits, with points on both sides
# of every K, L1-L3, M1-M5 and N1-N7 edge in that span. Within {cl.EDGE_NEIGHBOURHOOD:.1%} of an
# edge energies are written to {cl.EDGE_DECIMALS} decimals (elsewhere to six digits).
# Interpolated with f' linear in ln(energy) and ln f'' linear in ln(energy),
# the grid follows its source to 0.02 electrons in f' and 0.5 % (or 0.002
# electrons) in f'' at energies more than 0.5 % away from an edge, and to
# 0.05 electrons and 1 % (or 0.005 electrons) from 1 eV beside the K and L3
# edges outward. Below {source.first:g} eV the values at {source.first:g} eV are taken; above
# {source.last:g} eV: {above}.
#
# At {step_count} places the source itself has a step or a sharp kink; there the
# interval of the grid that holds it is less than {cl.STEP_WIDTH:.1%} wide, or than
# {cl.STEP_WIDTH_BESIDE_EDGE:g} eV within {cl.EDGE_NEIGHBOURHOOD:.1%} of an edge.
#
"""


def make(source):
    entries, problems, step_count = [], [], 0
    for z in range(1, source.last_z + 1):
        element, points, element_problems, steps = build(source, z)
        symbol = periodictable.elements[z].symbol
        problems += [f"{symbol}: {p}" for p in element_problems]
        step_count += len(steps)
        entries.append(f"{symbol.upper()} {z}\n")
        entries += cl.grid_lines(points)
        entries += cl.edge_line(element)
    if problems:
        sys.stderr.write("make_fprime.py: " + "\nmake_fprime.py: ".join(problems) + "\n")
        sys.exit(1)
    sys.stdout.write(header(source, step_count) + "".join(entries))


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SOURCES:
        sys.stderr.write("usage: make_fprime.py chantler|kissel|henke\n")
        sys.exit(2)
    make(SOURCES[sys.argv[1]])


if __name__ == "__main__":
    main()
