#!/usr/bin/python3
"""Writes the atomic data file atomsf.dat for hydrogen (Z=1) to californium (Z=98).

Run with Debian's interpreter, which has python3-gemmi and python3-xraylib:
    /usr/bin/python3 data/make_atomsf.py > data/atomsf.dat
    /usr/bin/python3 data/make_atomsf.py --reference > tests/core/dispersion/dispersion_reference.csv
    /usr/bin/python3 data/make_atomsf.py --edges > tests/core/dispersion/edge_reference.csv

The second form writes f' and f'' of the file's sources at random energies that
are no grid points, to check the interpolation of the grid against; the third
the same at 1 to 50 eV below and above every K and L3 edge.
"""
import bisect
import math
import random
import sys

import gemmi
import xraylib

HC_EV_ANGSTROM = 12398.518264025246
# The five reference lines of the file, in the order of their dispersion pairs.
REFERENCE_LINES = [
    ("Cr-Kalfa1", 2.28962),
    ("Fe-Kalfa1", 1.93597),
    ("Cu-Kalfa1", 1.540562),
    ("Mo-Kalfa1", 0.7093),
    ("Ag-Kalfa1", 0.559408),
]
REFERENCE_ENERGIES = [HC_EV_ANGSTROM / wavelength for _, wavelength in REFERENCE_LINES]
LAST_Z = 98
# Highest atomic number the Cromer-Liberman code of this gemmi covers.
LAST_CROMER_LIBERMAN_Z = 92

# Energy grid [eV].
GRID_FIRST, GRID_LAST = 1000.0, 100000.0
BASE_POINTS_PER_DECADE = 8
# Shells whose absorption edges get points on both sides (N edges of the
# heavy elements lie above 1 keV as well).
EDGE_SHELLS = "K L1 L2 L3 M1 M2 M3 M4 M5 N1 N2 N3 N4 N5 N6 N7".split()
# Points beside an edge, on both sides: at EDGE_NEAREST and EDGE_RATIO times
# that again and again, out to EDGE_NEIGHBOURHOOD of the edge energy, and one
# point at that distance. f' of an unbroadened edge diverges as ln|E - E_edge|
# (the Kramers-Kronig transform of the step of f''); within EDGE_NEIGHBOURHOOD
# an interval is halved in ln|E - E_edge|, so that refining gives points
# spaced geometrically in the distance to the edge.
EDGE_NEAREST = 0.1  # eV
EDGE_RATIO = 3.0
EDGE_NEIGHBOURHOOD = 5e-3  # relative to the edge energy
# Edge energies are written to this many decimals [eV].
EDGE_DECIMALS = 3
# The Cromer-Liberman code has its own binding energies, up to some eV away
# from xraylib's edge energies (radon L3: 14619.0 against 14610 eV); its f''
# jumps there. Each edge of xraylib takes the energy of the one jump of f''
# within this distance, and no farther than this share of the distance to a
# neighbouring edge.
JUMP_SEARCH = 40.0  # eV
JUMP_SEARCH_SHARE = 0.45
JUMP_SCAN_STEP = 0.25  # eV
JUMP_LEAST = 0.05  # electrons: a smaller rise of f'' within a step is no jump
# Interpolation targets when refining, below what the file promises
# (|df'| <= 0.02, |df''| <= 0.5 % or 0.002 at > 0.5 % from an edge).
FPRIME_TARGET = 0.012
FDOUBLEPRIME_TARGET = 0.003
FDOUBLEPRIME_FLOOR = 0.0012
# and within EDGE_NEIGHBOURHOOD of an edge (the file promises |df'| <= 0.05,
# |df''| <= 1 % or 0.005 from 1 eV beside an edge outward)
FPRIME_EDGE_TARGET = 0.025
EDGE_CLEARANCE = 0.005  # the random energies of the reference table keep this far from an edge
SMALLEST_INTERVAL = 2e-5  # relative width below which refinement gives up
STEP_WIDTH = 2e-3  # below this width an error that halving does not reduce is a step
STEP_WIDTH_BESIDE_EDGE = 0.5  # eV, the same within an edge's neighbourhood

# Cross-check of the two sources (Z <= 92): where they differ by more than
# this, beyond the windows around edges in which unbroadened (Cromer-Liberman)
# and smoothed tabulated (Kissel) edges necessarily differ, one of them is at fault.
CHECK_STEP = 5e-4  # relative step of the scan
CHECK_EDGE_WINDOW = 0.03  # or a quarter of the interval between two edges
CHECK_FPRIME = (2.0, 0.15)  # electrons, fraction
CHECK_FDOUBLEPRIME = (0.1, 0.15)
# A run of disagreement narrower than this is a spike of the code, not a
# fault of a whole range.
SPIKE_WIDTH = 0.015
SPIKE_MARGIN = 0.005

# Elements and count of the random energies of the reference table.
REFERENCE_SYMBOLS = ("C O Al Si Ti V Fe Ni Cu Ga Ge As Zr Mo Ag Sn I Ba Ce Gd W Pt Au Pb Bi U Pu"
                     .split())
REFERENCE_ENERGIES_PER_ELEMENT = 60
REFERENCE_SEED = 20070101
# The table beside the edges: these shells, at these distances below and above [eV].
EDGE_TABLE_SHELLS = ("K", "L3")
EDGE_TABLE_OFFSETS = tuple(sign * d for d in (1, 2, 5, 10, 20, 50) for sign in (-1, 1))
EDGE_SIDE_CLEARANCE = 0.2  # eV
EDGE_TABLE_APART = 0.05  # eV: xraylib's edge energy a second centre when this far away
TRIPLETS_PER_LINE = 50
# The line that begins a grid, before its count: a comment to a reader of the
# classic layout, and no text a classic file holds by chance.
GRID_MARKER = "# grid:"


def cromer_liberman(z, energy):
    return gemmi.cromer_liberman(z=z, energy=energy)


def kissel(z, energy):
    # xraylib takes keV and gives f'' with the opposite sign.
    return xraylib.Fi(z, energy / 1000), -xraylib.Fii(z, energy / 1000)


def edges(z):
    """Absorption edges of element z inside the grid's span [eV], ascending."""
    found = []
    for shell in EDGE_SHELLS:
        try:
            energy = 1000 * xraylib.EdgeEnergy(z, getattr(xraylib, shell + "_SHELL"))
        except ValueError:
            continue
        if GRID_FIRST * (1 + 1e-3) < energy < GRID_LAST * (1 - 1e-3):
            found.append((energy, shell))
    return sorted(found)


def jump_of_fdoubleprime(z, low, high):
    """The energy in (low, high) where f'' of Cromer-Liberman jumps, found by
    bisection to well below the edge decimals, or None when it has no jump or
    more than one there."""
    steps = max(1, math.ceil((high - low) / JUMP_SCAN_STEP))
    energies = [low + (high - low) * i / steps for i in range(steps + 1)]
    values = [cromer_liberman(z, e)[1] for e in energies]
    rises = [i for i in range(steps) if values[i + 1] - values[i] > JUMP_LEAST]
    if len(rises) != 1:
        return None
    a, b = energies[rises[0]], energies[rises[0] + 1]
    below, above = values[rises[0]], values[rises[0] + 1]
    while b - a > 1e-6:
        middle = 0.5 * (a + b)
        if cromer_liberman(z, middle)[1] - below > 0.5 * (above - below):
            b = middle
        else:
            a = middle
    if cromer_liberman(z, b)[1] - cromer_liberman(z, a)[1] <= JUMP_LEAST:
        return None  # a steep rise, no step
    return b


def source_edges(z, table, moved=True):
    """The edges as the source has them: for Cromer-Liberman (moved) each edge
    of xraylib moved to the jump of f'' beside it, where there is one; Kissel's
    tables as xraylib interpolates them have no jump, their edges stay.
    Energies rounded to EDGE_DECIMALS."""
    found = []
    for i, (energy, shell) in enumerate(table):
        if moved and z <= LAST_CROMER_LIBERMAN_Z:
            below = energy - table[i - 1][0] if i > 0 else math.inf
            above = table[i + 1][0] - energy if i + 1 < len(table) else math.inf
            low = max(energy - min(JUMP_SEARCH, JUMP_SEARCH_SHARE * below), GRID_FIRST * (1 + 1e-3))
            high = min(energy + min(JUMP_SEARCH, JUMP_SEARCH_SHARE * above), GRID_LAST * (1 - 1e-3))
            jump = jump_of_fdoubleprime(z, low, high)
            if jump is not None:
                energy = jump
        found.append((round(energy, EDGE_DECIMALS), shell))
    return found


class Element:
    """The sources of f' and f'' of one element over the grid's span: the
    intervals between its edges, each with the source used there, and the
    spikes of the Cromer-Liberman code that the grid steps over. With a
    source, that source over the whole span, about xraylib's edges."""

    def __init__(self, z, source=None):
        self.z = z
        self.table_edges = edges(z)  # xraylib's
        self.edges = source_edges(z, self.table_edges, moved=source is None)
        self.edge_energies = [e for e, _ in self.edges]
        self.bounds = [GRID_FIRST] + self.edge_energies + [GRID_LAST]
        default = cromer_liberman if z <= LAST_CROMER_LIBERMAN_Z else kissel
        self.sources = [source or default] * (len(self.bounds) - 1)
        self.spikes = []  # (low, high) energy windows
        self.swapped = []  # indices of intervals given to Kissel
        if source is None and z <= LAST_CROMER_LIBERMAN_Z:
            self.cross_check()

    def interval(self, energy):
        return min(max(bisect.bisect_right(self.bounds, energy) - 1, 0), len(self.bounds) - 2)

    def values(self, energy):
        return self.sources[self.interval(energy)](self.z, energy)

    def edge_distance(self, energy):
        return min([abs(energy / e - 1) for e in self.edge_energies] + [1.0])

    def neighbourhood(self, energy):
        """The edge within EDGE_NEIGHBOURHOOD of the energy, the nearer of two,
        or 0."""
        nearest = 0.0
        for edge in self.edge_energies:
            if nearest == 0.0 or abs(energy - edge) < abs(energy - nearest):
                nearest = edge
        if nearest and abs(energy - nearest) <= EDGE_NEIGHBOURHOOD * nearest:
            return nearest
        return 0.0

    def in_spike(self, energy):
        return any(low <= energy <= high for low, high in self.spikes)

    def cross_check(self):
        steps = int(math.log(GRID_LAST / GRID_FIRST) / math.log(1 + CHECK_STEP))
        for index in range(len(self.bounds) - 1):
            low, high = self.bounds[index], self.bounds[index + 1]
            window = min(CHECK_EDGE_WINDOW, 0.25 * math.log(high / low))
            inner_low = low if index == 0 else low * (1 + window)
            inner_high = high if index == len(self.bounds) - 2 else high * (1 - window)
            runs, checked = [], []
            first_step = math.ceil(math.log(inner_low / GRID_FIRST) / math.log(1 + CHECK_STEP))
            for step in range(max(first_step, 0), steps + 1):
                energy = GRID_FIRST * (1 + CHECK_STEP) ** step
                if energy > inner_high:
                    break
                checked.append(step)
                cl, ki = cromer_liberman(self.z, energy), kissel(self.z, energy)
                bad = (abs(cl[0] - ki[0]) > max(CHECK_FPRIME[0], CHECK_FPRIME[1] * abs(ki[0]))
                       or abs(cl[1] - ki[1]) > max(CHECK_FDOUBLEPRIME[0], CHECK_FDOUBLEPRIME[1] * ki[1]))
                if bad:
                    if runs and step - runs[-1][3] <= 3:
                        runs[-1][1], runs[-1][3] = energy, step
                    else:
                        runs.append([energy, energy, step, step])
            if not checked:
                continue
            broad = False
            for low_e, high_e, first, last in runs:
                if high_e / low_e - 1 >= SPIKE_WIDTH or last - first + 1 >= 0.5 * len(checked):
                    broad = True
                elif first > checked[0] and last < checked[-1]:
                    self.spikes.append((low_e / (1 + SPIKE_MARGIN), high_e * (1 + SPIKE_MARGIN)))
                # else a narrow run at an end of the checked range: the edge beyond it
            if broad:
                self.sources[index] = kissel
                self.swapped.append(index)
        self.spikes = [(low, high) for low, high in self.spikes
                       if self.sources[self.interval(math.sqrt(low * high))] is cromer_liberman]

    def interval_name(self, index):
        names = ["1 keV"] + [shell for _, shell in self.edges] + ["100 keV"]
        return f"{names[index]}-{names[index + 1]}"


def energy_text(energy):
    """Reference energies exactly and the others as they are rounded (to 6
    digits, or to EDGE_DECIMALS beside an edge): the shortest text that reads
    back as the same number."""
    if energy in REFERENCE_ENERGIES:
        return repr(energy)
    text = f"{energy:.6g}"
    return text if float(text) == energy else repr(energy)


def six_digits(energy):
    return float(f"{energy:.6g}")


def value_text(value):
    # Five significant digits; "+ 0.0" keeps a rounded -0 from showing its sign.
    return f"{float(f'{value:.5g}') + 0.0:.5g}"


def interpolate(a, b, energy):
    """f', f'' at energy between grid points a and b, (E, f', f'', ...) each:
    f' linear in ln E, f'' linear in ln f'' against ln E where both are positive."""
    t = math.log(energy / a[0]) / math.log(b[0] / a[0])
    fprime = a[1] + t * (b[1] - a[1])
    if a[2] > 0 and b[2] > 0:
        fdoubleprime = a[2] * (b[2] / a[2]) ** t
    else:
        fdoubleprime = a[2] + t * (b[2] - a[2])
    return fprime, fdoubleprime


def close_enough(values, reference):
    return (abs(values[0] - reference[0]) <= FPRIME_TARGET
            and abs(values[1] - reference[1]) <= max(FDOUBLEPRIME_FLOOR,
                                                     FDOUBLEPRIME_TARGET * abs(reference[1])))


class Grid:
    def __init__(self, element, pairs=()):
        self.element = element
        # the classic rounded pairs, for the reference energies; without them
        # the reference energies are no grid points
        self.pairs = pairs
        self.failures = []

    def point(self, energy):
        """The grid point at energy, already rounded as the file writes it."""
        if self.pairs and energy in REFERENCE_ENERGIES:
            fprime, fdoubleprime = self.pairs[REFERENCE_ENERGIES.index(energy)]
        else:
            fprime, fdoubleprime = (float(value_text(v)) for v in self.element.values(energy))
        return (energy, fprime, fdoubleprime, self.element.neighbourhood(energy))

    def grid_energy(self, energy):
        """An energy as the file writes it: to EDGE_DECIMALS beside an edge,
        where points are some 0.1 eV apart, elsewhere to six digits."""
        if self.element.neighbourhood(energy):
            return round(energy, EDGE_DECIMALS)
        return six_digits(energy)

    def edge_seeds(self, index):
        """The points beside edge number index, on both sides, at distances
        growing by EDGE_RATIO from EDGE_NEAREST up to two thirds of the
        neighbourhood (short of the seed at its end), nearer to it than to
        any other edge and inside the grid's span."""
        energies = self.element.edge_energies
        edge = energies[index]
        below = edge - energies[index - 1] if index > 0 else math.inf
        above = energies[index + 1] - edge if index + 1 < len(energies) else math.inf
        points = set()
        distance = EDGE_NEAREST
        while distance < EDGE_NEIGHBOURHOOD * edge / 1.5:
            if distance < 0.5 * below and edge - distance > GRID_FIRST:
                points.add(round(edge - distance, EDGE_DECIMALS))
            if distance < 0.5 * above and edge + distance < GRID_LAST:
                points.add(round(edge + distance, EDGE_DECIMALS))
            distance *= EDGE_RATIO
        return points

    def seeds(self):
        element = self.element
        decades = math.log10(GRID_LAST / GRID_FIRST)
        count = round(decades * BASE_POINTS_PER_DECADE)
        energies = {six_digits(GRID_FIRST * 10 ** (decades * i / count)) for i in range(count + 1)}
        # and one point at the end of each edge's neighbourhood
        for edge in element.edge_energies:
            energies |= {six_digits(edge * (1 - EDGE_NEIGHBOURHOOD)),
                         six_digits(edge * (1 + EDGE_NEIGHBOURHOOD))}
        fixed = set(REFERENCE_ENERGIES) if self.pairs else set()
        for index in range(len(element.edge_energies)):
            fixed |= self.edge_seeds(index)
        kept = []
        for energy in sorted(energies | fixed):
            energy = min(max(energy, GRID_FIRST), GRID_LAST)
            if element.in_spike(energy) or (kept and energy == kept[-1][0]):
                continue
            # base points near an edge or a fixed point would only crowd it
            if kept and energy / kept[-1][0] - 1 < 5e-5:
                if energy in fixed:
                    if kept[-1][0] in fixed:
                        kept.append(self.point(energy))
                    else:
                        kept[-1] = self.point(energy)
                continue
            kept.append(self.point(energy))
        return kept

    def interpolation_error(self, a, b):
        """Largest interpolation error between a and b relative to the target
        (above 1: split), at test points away from edges and spikes."""
        element = self.element
        if element.interval(a[0]) != element.interval(b[0]):
            return 0.0
        worst = 0.0
        for t in (1 / 6, 2 / 6, 3 / 6, 4 / 6, 5 / 6):
            energy = a[0] * (b[0] / a[0]) ** t
            if element.in_spike(energy):
                continue
            got, want = interpolate(a, b, energy), element.values(energy)
            target = FPRIME_EDGE_TARGET if element.neighbourhood(energy) else FPRIME_TARGET
            worst = max(worst, abs(got[0] - want[0]) / target,
                        abs(got[1] - want[1]) / max(FDOUBLEPRIME_FLOOR,
                                                    FDOUBLEPRIME_TARGET * abs(want[1])))
        return worst

    def split_energy(self, a, b):
        edge = a[3]
        if edge and edge == b[3] and (a[0] - edge) * (b[0] - edge) > 0:
            # f' goes as ln|E - edge|: halve the interval in that distance
            side = 1 if a[0] > edge else -1
            return edge + side * math.sqrt(abs(a[0] - edge) * abs(b[0] - edge))
        middle = math.sqrt(a[0] * b[0])
        for low, high in self.element.spikes:
            if low <= middle <= high:
                middle = low / (1 + 1e-4) if low > a[0] * (1 + 1e-4) else high * (1 + 1e-4)
        return middle

    def refine(self, a, b, parent_error, out):
        """Appends the points after a up to b. A smooth function's error falls
        about fourfold a halving; where it does not, in a narrow interval, the
        source steps there, and the interval is left as it is."""
        error = self.interpolation_error(a, b)
        if error > 1:
            beside = a[3] and a[3] == b[3]
            narrow = (b[0] - a[0] < STEP_WIDTH_BESIDE_EDGE if beside
                      else b[0] / a[0] - 1 < STEP_WIDTH)
            middle = self.grid_energy(self.split_energy(a, b))
            if (narrow and error > 0.5 * parent_error) or not a[0] < middle < b[0] \
                    or (b[0] / a[0] - 1 < SMALLEST_INTERVAL and not beside):
                self.failures.append((a[0], b[0]))
            else:
                m = self.point(middle)
                self.refine(a, m, error, out)
                self.refine(m, b, error, out)
                return
        out.append(b)

    def build(self):
        points = self.seeds()
        done = [points[0]]
        for a, b in zip(points, points[1:]):
            self.refine(a, b, math.inf, done)
        return done


def check_grid(element, points, references=True):
    """No interval straddles an edge; the reference energies are grid points
    (with references)."""
    problems = []
    energies = [p[0] for p in points]
    for edge in element.edge_energies:
        i = bisect.bisect_left(energies, edge)
        nearest = EDGE_NEAREST + 0.5 * 10 ** -EDGE_DECIMALS
        if not (0 < i < len(energies) and energies[i - 1] < edge < energies[i]
                and edge - energies[i - 1] < nearest and energies[i] - edge < nearest):
            problems.append(f"edge {edge} eV has no points beside it")
    for energy in REFERENCE_ENERGIES if references else ():
        if energy not in energies:
            problems.append(f"reference energy {energy} eV is no grid point")
    if energies != sorted(set(energies)):
        problems.append("energies not ascending")
    return problems


def coefficient_line(element):
    coefs = element.it92.get_coefs()  # a1..a4, b1..b4, c
    a, b, c = coefs[0:4], coefs[4:8], coefs[8]
    interleaved = [value for pair in zip(a, b) for value in pair] + [c]
    return " ".join(repr(value) for value in interleaved)


def reference_pairs(z):
    """f' and f'' at the five reference lines, four decimals, as the classic
    layout has them; "+ 0.0" keeps a rounded -0 from showing its sign."""
    source = cromer_liberman if z <= LAST_CROMER_LIBERMAN_Z else kissel
    return [tuple(round(v, 4) + 0.0 for v in source(z, energy)) for energy in REFERENCE_ENERGIES]


def dispersion_line(pairs):
    return " ".join(f"{v:.4f}" for pair in pairs for v in pair)


def point_values_text(energy, fprime, fdoubleprime):
    """At a reference energy the pair as the ten numbers have it."""
    if energy in REFERENCE_ENERGIES:
        return f"{fprime:.4f} {fdoubleprime:.4f}"
    return f"{value_text(fprime)} {value_text(fdoubleprime)}"


def grid_lines(points):
    """The marker line with the count, then the triplets."""
    lines = [f"{GRID_MARKER}\n", f"  {len(points)}\n"]
    for start in range(0, len(points), TRIPLETS_PER_LINE):
        row = points[start:start + TRIPLETS_PER_LINE]
        lines.append("  " + "  ".join(f"{energy_text(e)} {point_values_text(e, fp, fpp)}"
                                      for e, fp, fpp, _ in row) + "\n")
    return lines


def edge_line(element):
    """The edges the grid is built around, as a comment line after the entry's
    grid: a reader of the classic layout passes over it like any comment."""
    if not element.edges:
        return []
    return ["# edges [eV]: " + "  ".join(f"{shell} {energy_text(energy)}"
                                         for energy, shell in element.edges) + "\n"]


def fault_notes(swaps, spikes, step_count):
    """Comment lines after the last entry: a look-up reads the file from its
    start and word by word through the header, so the long lists come last."""
    swap_lines = "".join(f"#     {line}\n" for line in swaps) or "#     none\n"
    spike_lines = "".join(f"#     {line}\n" for line in spikes) or "#     none\n"
    return f"""\
#
# Cromer-Liberman and Kissel are compared over the whole span for Z up to {LAST_CROMER_LIBERMAN_Z}.
# Away from edges (by {CHECK_EDGE_WINDOW:.0%}, or by a quarter of the interval between two edges) they
# differ by less than {CHECK_FPRIME[0]:g} electrons or {CHECK_FPRIME[1]:.0%} in f' and {CHECK_FDOUBLEPRIME[0]:g} electrons or
# {CHECK_FDOUBLEPRIME[1]:.0%} in f'', except in these intervals between edges, where the
# Cromer-Liberman code of this gemmi is at fault (for gold at 2384 eV it gives
# f' = -15.4 where Kissel gives -33.8 and Henke's tables -36.6; above the M5
# and M4 edges of the heavy elements and the L3 and L2 edges of Cu to Kr its f''
# rises far above the measured values) and Kissel's values are used:
{swap_lines}#
# and except in narrow spikes of the Cromer-Liberman code away from any edge,
# where no grid point is placed, so that the grid steps over them [eV]:
{spike_lines}#
# At {step_count} places the source itself has a step or a sharp kink; there the
# interval of the grid that holds it is less than {STEP_WIDTH:.1%} wide, or than
# {STEP_WIDTH_BESIDE_EDGE:g} eV within {EDGE_NEIGHBOURHOOD:.1%} of an edge.
#
"""


def header():
    return f"""\
# atomsf.dat - atomic data for xtalyx, hydrogen (Z=1) to californium (Z=98).
#
# Generated by data/make_atomsf.py with gemmi {gemmi.__version__} and xraylib {xraylib.__version__};
# do not edit by hand.
# Regenerate:  /usr/bin/python3 data/make_atomsf.py > data/atomsf.dat
#
# f' f'' source: Cromer-Liberman (gemmi {gemmi.__version__}) and Kissel (xraylib {xraylib.__version__})
#
# Sources:
#   atomic mass       standard atomic weights as tabulated in gemmi (Element.weight)
#   a1 b1 ... b4 c    scattering-factor coefficients of the International Tables
#                     for Crystallography, Vol. C (1992), as in gemmi (Element.it92);
#                     f0(s) = sum ai exp(-bi s^2) + c
#   f' f''            anomalous dispersion corrections by the Cromer-Liberman
#                     method (gemmi.cromer_liberman) for Z up to {LAST_CROMER_LIBERMAN_Z}, which
#                     gives 0 for both corrections of hydrogen and helium;
#                     for Z = {LAST_CROMER_LIBERMAN_Z + 1} to {LAST_Z}, and where noted below, the anomalous
#                     scattering factors of Kissel as tabulated in xraylib
#                     (f' = Fi, f'' = -Fii)
#   edges             absorption edge energies of xraylib (EdgeEnergy); for
#                     Cromer-Liberman moved to where its f'' jumps, within some
#                     eV of them (its own binding energies)
#
# Layout of an entry:
#   SYMBOL  atomic-mass
#     a1 b1 a2 b2 a3 b3 a4 b4 c
#     f'(Cr) f''(Cr) f'(Fe) f''(Fe) f'(Cu) f''(Cu) f'(Mo) f''(Mo) f'(Ag) f''(Ag)
#   {GRID_MARKER}
#     count
#     energy f' f''  energy f' f''  ...  (count triplets, {TRIPLETS_PER_LINE} a line)
#   # edges [eV]: SHELL energy  SHELL energy  ...
#
# The ten numbers are f' and f'' at the photon energies of
# {", ".join(name for name, _ in REFERENCE_LINES)}
# (energy = {HC_EV_ANGSTROM} eV A / wavelength), to four decimals.
# Whatever follows them up to the next entry is passed over, except a grid:
# it begins with the comment line "{GRID_MARKER}" right after the ten numbers.
#
# The grid gives f' and f'' at count photon energies [eV], ascending, from
# {GRID_FIRST:g} to {GRID_LAST:g} eV, to five significant digits. It has points on both sides of
# every K, L1-L3, M1-M5 and N1-N7 edge in that span, {EDGE_NEAREST:g} eV from the edge, so
# that no interval between two points straddles an edge. Since f' diverges as
# ln|energy - edge| at an edge, the points close in on it geometrically in the
# distance to it, within {EDGE_NEIGHBOURHOOD:.1%} of its energy, where energies are written to
# {EDGE_DECIMALS} decimals (elsewhere to six digits). Interpolated with f' linear in
# ln(energy) and ln f'' linear in ln(energy), the grid follows its source to
# 0.02 electrons in f' and 0.5 % (or 0.002 electrons) in f'' at energies
# more than 0.5 % away from an edge, and to 0.05 electrons and 1 % (or 0.005
# electrons) from 1 eV beside the K and L3 edges outward. At the five
# reference energies (written with all their digits) the grid holds the ten
# numbers above, so that a reader of either gives the same values there.
#
# The comment line "# edges [eV]:" after a grid names the absorption edges
# inside its span, ascending, each as its shell and its energy, the one the
# grid's points are placed about.
#
# Cromer-Liberman and Kissel are compared over the whole span for Z up to {LAST_CROMER_LIBERMAN_Z}.
# Where the Cromer-Liberman code of this gemmi is at fault - for gold at 2384 eV
# it gives f' = -15.4 where Kissel gives -33.8 and Henke's tables -36.6; above
# the M5 and M4 edges of the heavy elements and the L3 and L2 edges of Cu to Kr
# its f'' rises far above the measured values - Kissel's values are used, and
# narrow spikes of that code away from edges are stepped over. The ranges are
# listed after the last entry of this file.
#
"""


def build_elements():
    entries = []
    for z in range(1, LAST_Z + 1):
        element = Element(z)
        pairs = reference_pairs(z)
        grid = Grid(element, pairs)
        points = grid.build()
        problems = check_grid(element, points)
        element.steps = grid.failures
        entries.append((z, element, pairs, points, problems))
    return entries


def write_data_file(entries):
    swaps, spikes, problems, step_count = [], [], [], 0
    for z, element, pairs, points, element_problems in entries:
        name = gemmi.Element(z).name
        if element.swapped:
            swaps.append(f"{name:<2} " + ", ".join(element.interval_name(i) + " ({:.0f}-{:.0f} eV)"
                                                   .format(element.bounds[i], element.bounds[i + 1])
                                                   for i in element.swapped))
        if element.spikes:
            spikes.append(f"{name:<2} " + ", ".join(f"{low:.0f}-{high:.0f}" for low, high in element.spikes))
        problems += [f"{name}: {p}" for p in element_problems]
        step_count += len(element.steps)
    if problems:
        sys.stderr.write("make_atomsf.py: " + "\nmake_atomsf.py: ".join(problems) + "\n")
        sys.exit(1)
    out = [header()]
    if any(word == "H" for line in out[0].splitlines() for word in line.split()):
        sys.stderr.write("make_atomsf.py: a lone H in the header would end it\n")
        sys.exit(1)
    for z, element, pairs, points, _ in entries:
        gemmi_element = gemmi.Element(z)
        out.append(f"{gemmi_element.name.upper()} {gemmi_element.weight!r}\n")
        out.append(f"  {coefficient_line(gemmi_element)}\n")
        out.append(f"  {dispersion_line(pairs)}\n")
        out += grid_lines(points)
        out += edge_line(element)
    out.append(fault_notes(swaps, spikes, step_count))
    sys.stdout.write("".join(out))


def write_reference_table():
    """Random energies, log-uniform over the span, no grid point, more than
    0.5 % from an edge and outside the spikes, with f' and f'' of the source
    the file uses there at full precision."""
    rng = random.Random(REFERENCE_SEED)
    out = ["# f' and f'' of the sources of atomsf.dat at random energies, made by\n",
           "# /usr/bin/python3 data/make_atomsf.py --reference; do not edit by hand.\n",
           "symbol,energy_eV,fprime,fdoubleprime,source\n"]
    for symbol in REFERENCE_SYMBOLS:
        z = gemmi.Element(symbol).atomic_number
        element = Element(z)
        builder = Grid(element, reference_pairs(z))
        grid = {p[0] for p in builder.build()}
        steps = [(low / (1 + 1e-3), high * (1 + 1e-3)) for low, high in builder.failures]
        written = 0
        while written < REFERENCE_ENERGIES_PER_ELEMENT:
            energy = float(f"{GRID_FIRST * (GRID_LAST / GRID_FIRST) ** rng.random():.7g}")
            if (energy in grid or element.edge_distance(energy) <= EDGE_CLEARANCE
                    or element.in_spike(energy) or any(low <= energy <= high for low, high in steps)):
                continue
            source = element.sources[element.interval(energy)]
            fprime, fdoubleprime = source(z, energy)
            name = "cromer-liberman" if source is cromer_liberman else "kissel"
            out.append(f"{symbol},{energy!r},{fprime:.9g},{fdoubleprime:.9g},{name}\n")
            written += 1
    sys.stdout.write("".join(out))


def write_edge_table():
    """f' and f'' of the source in force at fixed distances below and above
    every K and L3 edge in the span, Z = 1 to 98: about the edge as the file
    names it, and about xraylib's edge energy where that lies elsewhere.
    Energies within EDGE_SIDE_CLEARANCE of an edge the file names, where the
    source steps, and inside a spike, which the grid steps over, are left out."""
    out = ["# f' and f'' of the sources of atomsf.dat beside the K and L3 edges, made by\n",
           "# /usr/bin/python3 data/make_atomsf.py --edges; do not edit by hand.\n",
           "# about: the edge as atomsf.dat names it (file) or xraylib's EdgeEnergy (xraylib)\n",
           "symbol,shell,about,edge_eV,offset_eV,energy_eV,fprime,fdoubleprime,source\n"]
    for z in range(1, LAST_Z + 1):
        element = Element(z)
        symbol = gemmi.Element(z).name
        for (edge, shell), (table_edge, _) in zip(element.edges, element.table_edges):
            if shell not in EDGE_TABLE_SHELLS:
                continue
            about = [("file", edge)]
            if abs(table_edge - edge) >= EDGE_TABLE_APART:
                about.append(("xraylib", round(table_edge, EDGE_DECIMALS)))
            for name, centre in about:
                for offset in EDGE_TABLE_OFFSETS:
                    energy = round(centre + offset, EDGE_DECIMALS)
                    if (not GRID_FIRST <= energy <= GRID_LAST or element.in_spike(energy)
                            or min(abs(energy - e) for e in element.edge_energies)
                            < EDGE_SIDE_CLEARANCE):
                        continue
                    source = element.sources[element.interval(energy)]
                    fprime, fdoubleprime = source(z, energy)
                    source_name = "cromer-liberman" if source is cromer_liberman else "kissel"
                    out.append(f"{symbol},{shell},{name},{centre!r},{offset:+g},{energy!r},"
                               f"{fprime:.9g},{fdoubleprime:.9g},{source_name}\n")
    sys.stdout.write("".join(out))


def main():
    if sys.argv[1:] == ["--reference"]:
        write_reference_table()
    elif sys.argv[1:] == ["--edges"]:
        write_edge_table()
    elif not sys.argv[1:]:
        write_data_file(build_elements())
    else:
        sys.stderr.write("usage: make_atomsf.py [--reference | --edges]\n")
        sys.exit(2)


if __name__ == "__main__":
    main()
