#!/usr/bin/python3
"""Writes the attenuation data file attenuation.dat: photon cross sections of
hydrogen (Z=1) to californium (Z=98) from 1 keV to 200 keV.

Source: xraylib (T. Schoonjans et al., Spectrochim. Acta B 66 (2011) 776) as
Debian's python3-xraylib ships it: CS_Photo (photoionisation), CS_Rayl
(coherent, Rayleigh) and CS_Compt (incoherent, Compton), cm^2/g, and
AtomicWeight, the relative atomic mass those cm^2/g were divided by.

Run with Debian's interpreter, which has python3-xraylib:
    /usr/bin/python3 data/make_attenuation.py > data/attenuation.dat

Each element has its own energy grid: a few points a decade, both sides of
every absorption edge in the range, and points added where log-log
interpolation between neighbours misses xraylib by more than TARGET.
"""
import math
import sys

import xraylib

LAST_Z = 98
GRID_FIRST, GRID_LAST = 1000.0, 200000.0  # eV
BASE_POINTS_PER_DECADE = 10
# Largest relative error of log-log interpolation, tested at the quarter
# points of every interval, for each of the three cross sections. The file
# promises three times this.
TARGET = 1e-3
SMALLEST_INTERVAL = 1e-4  # relative width below which an interval is not split
DIGITS = 5  # significant digits of the cross sections
# Absorption edges are where CS_Photo jumps. They are found by a scan in
# relative steps of EDGE_SCAN_STEP for a rise of log(sigma) by more than
# EDGE_SCAN_RISE (between edges sigma falls), then located by bisection; a rise
# that shrinks below EDGE_JUMP with the interval is a steep stretch, no jump.
# xraylib's jumps lie up to 0.5 % from its own EdgeEnergy (Rn: 2891.99 eV
# against 2884 eV), and a few edges of EdgeEnergy have no jump of CS_Photo at
# all (W M4: a steep rise from M5 instead), so the file follows CS_Photo.
EDGE_SCAN_STEP = 1e-4
EDGE_SCAN_RISE = 2e-4
EDGE_JUMP = 1e-4
BISECTIONS = 60


def kev(ev):
    return ev / 1000.0


def cross_sections(z, ev):
    """(photo, coherent, incoherent) in cm^2/g at ev."""
    e = kev(ev)
    return (xraylib.CS_Photo(z, e), xraylib.CS_Rayl(z, e), xraylib.CS_Compt(z, e))


def energy_text(ev):
    """An energy as written to the file, eV: grid points have five significant digits
    (at most one decimal above 1 keV), edges two decimals."""
    return f"{ev:.2f}".rstrip("0").rstrip(".")


def written(ev):
    return float(f"{ev:.{DIGITS}g}")


def photo(z, ev):
    return xraylib.CS_Photo(z, kev(ev))


def locate_jump(z, a, b):
    """The energy of a jump of CS_Photo between a and b with its limits below and
    above, or None when the rise there is no jump."""
    fa, fb = math.log(photo(z, a)), math.log(photo(z, b))
    for _ in range(BISECTIONS):
        m = 0.5 * (a + b)
        if not a < m < b:
            break
        fm = math.log(photo(z, m))
        # The jump is in the half across which log f rises more.
        if fm - fa >= fb - fm:
            b, fb = m, fm
        else:
            a, fa = m, fm
    if fb - fa < EDGE_JUMP:
        return None
    return round(0.5 * (a + b), 2), math.exp(fa), math.exp(fb)


def edges_of(z):
    """(energy, photo below, photo above) of every jump of CS_Photo in the range."""
    found = []
    e, f = GRID_FIRST, math.log(photo(z, GRID_FIRST))
    while e < GRID_LAST:
        e2 = min(e * (1 + EDGE_SCAN_STEP), GRID_LAST)
        f2 = math.log(photo(z, e2))
        if f2 - f > EDGE_SCAN_RISE:
            jump = locate_jump(z, e, e2)
            if jump is not None:
                found.append(jump)
        e, f = e2, f2
    return found


def interpolate(e0, f0, e1, f1, e):
    t = math.log(e / e0) / math.log(e1 / e0)
    return tuple(math.exp(math.log(a) + t * (math.log(b) - math.log(a))) for a, b in zip(f0, f1))


def rounded(values):
    return tuple(float(f"{v:.{DIGITS}g}") for v in values)


def worst_error(z, e0, f0, e1, f1):
    worst = 0.0
    for t in (0.25, 0.5, 0.75):
        e = e0 * (e1 / e0) ** t
        want = cross_sections(z, e)
        got = interpolate(e0, f0, e1, f1, e)
        worst = max(worst, max(abs(g / w - 1) for g, w in zip(got, want)))
    return worst


def refine(z, segment):
    """Points (energy, values) of one edge-free stretch, refined until log-log
    interpolation meets TARGET."""
    points = list(segment)
    i = 0
    while i + 1 < len(points):
        (e0, f0), (e1, f1) = points[i], points[i + 1]
        if e1 / e0 - 1 > SMALLEST_INTERVAL and worst_error(z, e0, f0, e1, f1) > TARGET:
            e = written(math.sqrt(e0 * e1))
            if e0 < e < e1:
                points.insert(i + 1, (e, rounded(cross_sections(z, e))))
                continue
        i += 1
    return points


def element_rows(z):
    """Rows (energy, photo, coherent, incoherent) ascending; an edge twice."""
    base = [written(GRID_FIRST * 10 ** (k / BASE_POINTS_PER_DECADE))
            for k in range(int(round(BASE_POINTS_PER_DECADE * math.log10(GRID_LAST / GRID_FIRST)))
                           + 1)]
    base[-1] = GRID_LAST
    edges = edges_of(z)
    rows = []
    start = (GRID_FIRST, None)
    stretches = []
    for energy, below, above in edges:
        stretches.append((start, (energy, below)))
        start = (energy, above)
    stretches.append((start, (GRID_LAST, None)))
    for (a, above), (b, below) in stretches:
        inside = [e for e in base if a * (1 + SMALLEST_INTERVAL) < e < b * (1 - SMALLEST_INTERVAL)]
        ends = []
        for e, limit in ((a, above), (b, below)):
            coherent, incoherent = cross_sections(z, e)[1:]
            ends.append((e, rounded((limit if limit is not None else photo(z, e),
                                     coherent, incoherent))))
        segment = [ends[0]] + [(e, rounded(cross_sections(z, e))) for e in inside] + [ends[1]]
        rows.extend(refine(z, segment))
    return rows


def main():
    out = sys.stdout
    out.write(
        "# xtalyx attenuation data: photon cross sections of the elements, H (Z=1) to Cf (Z=98)\n"
        f"# Source: xraylib {xraylib.__version__} (T. Schoonjans et al., Spectrochim. Acta B 66"
        " (2011) 776):\n"
        "#   CS_Photo (photoionisation), CS_Rayl (coherent), CS_Compt (incoherent), cm^2/g;\n"
        "#   AtomicWeight, the relative atomic mass the cm^2/g refer to.\n"
        "# Regenerate: /usr/bin/python3 data/make_attenuation.py > data/attenuation.dat\n"
        "# Layout: for each element a line\n"
        "#   element Z SYMBOL ATOMIC-WEIGHT ROWS\n"
        "# then ROWS lines of\n"
        "#   ENERGY[eV] PHOTO COHERENT INCOHERENT   (cm^2/g)\n"
        f"# with energies ascending from {GRID_FIRST:g} to {GRID_LAST:g} eV. An energy written"
        " twice is an\n"
        "# absorption edge: the first line holds the values just below it, the second those at\n"
        "# and above it. Between lines the cross sections are interpolated linearly in\n"
        f"# log(sigma) against log(E); that reproduces xraylib within {3 * TARGET * 100:g} %.\n")
    for z in range(1, LAST_Z + 1):
        rows = element_rows(z)
        out.write(f"element {z} {xraylib.AtomicNumberToSymbol(z)} "
                  f"{xraylib.AtomicWeight(z):g} {len(rows)}\n")
        for e, values in rows:
            out.write(energy_text(e) + " " + " ".join(f"{v:.{DIGITS}g}" for v in values) + "\n")


if __name__ == "__main__":
    main()
