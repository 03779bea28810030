#!/usr/bin/env python3
"""Writes the whole-dialogue cases of the reflection mode (-x).

The crystals are chosen so that every number of a report follows from
textbook formulas, evaluated here independently of the program: polonium
with f0 = 84 at every angle, f' = f'' = 0 and B = 0 (data/simple.dat),
simple cubic (P m -3 m, one atom) or body-centred (I m -3 m, two atoms), so
that F_h = 84 n for every allowed reflection and
    chi = -r_e lambda^2 F / (pi V),
    Darwin width w = 2 C |chi_h| / sin 2theta   (C = 1 or |cos 2theta|),
    FWHM of the Darwin curve without absorption = 3 / (2 sqrt 2) w
      (R = (|eta| - sqrt(eta^2 - 1))^2 = 1/2 at |eta| = 3 / (2 sqrt 2)),
    integrated reflectivity (8/3) C |chi_h| / sin 2theta = 4/3 w (Darwin 1914; over
      eta the curve integrates to 8/3), each of the incident beam's width,
    widths in energy dE = E dtheta / tan theta (Bragg's law differentiated),
    peak reflectivity 1, extinction length lambda sin theta / (pi C |chi_h|),
    refraction shift -Re chi_0 / sin 2theta
(A. Authier, Dynamical Theory of X-ray Diffraction (2001) ch. 4-5;
Als-Nielsen & McMorrow, Elements of Modern X-ray Physics, 2nd ed., ch. 6).

    python3 tests/dialogue/make_reflection_cases.py tests/dialogue/cases
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference import CU_KALFA1, DALTON_KG, HC, R_E  # noqa: E402

ARCSEC = 648000 / math.pi
A_PO = 3.359
F_PO = 84.0
COMMAND = ("*** type L to choose another wavelength/energy, A for the asymmetry angle, "
           "X to exit, otherwise continue: ")
SAVED = "Results saved in file xtalyx.dat\n" + COMMAND
MENU = ("Crystal structure from the Library, a Cif file, or Typed in: *\n"
        "  Library     Cif         Typed:       ")


def z(x):
    return x + 0.0


def cplx(re, im):
    return f"({z(re):.6g}, {z(im):.6g})"


def angle(rad):
    return f"{rad * ARCSEC:.4f} arcsec = {rad * 1e6:.4f} urad"


def report(hkl, wavelength, atoms, forbidden=False, asymmetry=0.0):
    """The report of a cubic polonium cell with `atoms` atoms (1: P, 2: I);
    asymmetry: the angle phi between surface and planes in degrees."""
    h, k, l = hkl
    volume = A_PO ** 3
    d = A_PO / math.sqrt(h * h + k * k + l * l)
    s = 1 / (2 * d)
    text = (f"\nReflection ({h} {k} {l}) at wavelength {wavelength:.7g} A, "
            f"energy {HC / wavelength:.7g} eV\n")
    text += f"  d = {d:.7g} A   sin(theta)/lambda = {s:.7g} 1/A\n"
    x = wavelength / (2 * d)
    theta = math.asin(x) if x <= 1 else None
    if theta is not None:
        text += (f"  theta_B = {math.degrees(theta):.5f} deg   "
                 f"2 theta = {math.degrees(2 * theta):.5f} deg\n")
    else:
        text += "  no Bragg reflection: the wavelength exceeds 2 d\n"
    text += "  atom      f0(s)       f'          f''        exp(-B s^2)  occupancy  atoms\n"
    text += f"  {'Po':<8}{84:<12.6g}{0:<12.6g}{0:<12.6g}{1:<13.6g}{1:<11.4g}{atoms}\n"
    f0 = F_PO * atoms
    fh = 0.0 if forbidden else f0
    text += "  F_0    = " + cplx(f0, 0) + "\n"
    text += "  F_h    = " + cplx(fh, 0) + f"   |F_h|  = {fh:.6g}\n"
    text += "  F_-h   = " + cplx(fh, 0) + f"   |F_-h| = {fh:.6g}\n"
    if forbidden:
        text += ("  forbidden by symmetry: the reflection conditions of I m -3 m exclude it\n")
        return text
    if theta is None:
        return text
    if asymmetry and abs(asymmetry) > math.degrees(theta):
        # No Bragg case: the beams would pass through opposite faces.
        return text + (f"  no Bragg case: theta_B = {math.degrees(theta):.5g} deg is below the "
                       f"asymmetry {abs(asymmetry):.5g} deg, the beams would pass through "
                       "opposite faces (a Laue case)\n")
    chi0 = -R_E * wavelength ** 2 * f0 / (math.pi * volume)
    chih = -R_E * wavelength ** 2 * fh / (math.pi * volume)
    text += "  chi_0  = " + cplx(chi0, 0) + "\n"
    text += "  chi_h  = " + cplx(chih, 0) + "\n"
    text += "  chi_-h = " + cplx(chih, 0) + "\n"
    phi = math.radians(asymmetry)
    # In at theta - phi, out at theta + phi: b = gamma_0 / gamma_h.
    gamma0, gammah = math.sin(theta - phi), math.sin(theta + phi)
    b = -gamma0 / gammah
    if asymmetry:
        text += f"  asymmetry angle {asymmetry:.5g} deg: b = {b:.6g}\n"
    else:
        text += "  symmetric Bragg case (b = -1)\n"
    sin2 = math.sin(2 * theta)
    factors = (1.0, abs(math.cos(2 * theta)))
    widths = [2 * c * abs(chih) / sin2 for c in factors]
    incidence = [w / math.sqrt(abs(b)) for w in widths]
    exit_widths = [w * math.sqrt(abs(b)) for w in widths]
    # Extinction length lambda sqrt(gamma_0 |gamma_h|) / (pi C |chi_h|) and the
    # shift of the centre (1 - b) Re chi_0 / (2 b sin 2theta) (Authier 2001, ch. 4).
    lengths = [wavelength * math.sqrt(gamma0 * gammah) / (math.pi * c * abs(chih)) / 1e4
               for c in factors]
    shift = (1 - b) * chi0 / (2 * b * sin2)

    def row(name, values):
        return f"  {name:<32}{values[0]:<32}{values[1]}\n"

    energy = HC / wavelength
    tan = math.tan(theta)

    def in_energy(width):
        de = energy * width / tan
        return f"{de * 1e3:.4f} meV, dE/E {de / energy:.4g}"

    fwhms = [3 / (2 * math.sqrt(2)) * w for w in incidence]

    text += f"{'':34}{'sigma':<32}pi\n"
    text += row("polarisation factor C", [f"{c:.6f}" for c in factors])
    text += row("Darwin width (total reflection)", [angle(w) for w in widths])
    if asymmetry:
        text += row("  seen by the incident beam", [angle(w) for w in incidence])
        text += row("  seen by the reflected beam", [angle(w) for w in exit_widths])
    text += row("  in energy (incident beam)", [in_energy(w) for w in incidence])
    text += row("FWHM of the reflectivity curve", [angle(w) for w in fwhms])
    text += row("  in energy", [in_energy(w) for w in fwhms])
    text += row("peak reflectivity", ["1.0000", "1.0000"])
    text += row("integrated reflectivity",
                [f"{4 / 3 * w * 1e6:.4f} urad, {energy * 4 / 3 * w / tan * 1e3:.4f} meV"
                 for w in incidence])
    text += row("extinction length", [f"{x:.4f} um" for x in lengths])
    text += "  refraction shift of the peak      " + angle(shift) + "\n"
    text += "  absorption: mu = 0 1/cm, absorption length = infinite\n"
    return text


def record(structure, formula, group, body):
    return ("\n==========================================================\n"
            f"\nStructure:\t{structure}, cell content {formula}, space group {group}\n"
            "Crystal system:\tCubic\nLattice parameters:\n"
            f"  a={A_PO:g} A, b={A_PO:g} A, c={A_PO:g} A, alfa=90 deg, beta=90 deg, gama=90 deg\n"
            + body)


def structure_report(name, group_line, site_line, count, formula, density):
    return (f"\nStructure:\t{name}\nSpace group:\t{group_line}\n"
            "Atoms of the asymmetric unit:\n"
            "   site      element        x          y          z      occupancy  B [A^2]\n"
            f"{site_line}\nAtoms in the cell: {count}\nFormula of the cell: {formula}\n"
            f"Density: {density:.5g} g/cm^3\n\n")


def density(atoms):
    # The standard atomic weight of polonium as gemmi tabulates it
    # (gemmi.Element("Po").weight = 209.0), CODATA 1973 u as the program.
    return atoms * 209.0 * DALTON_KG * 1e27 / A_PO ** 3


def include(name):
    """A common text run on from the text before it."""
    return f"\n<no newline>\n@include {name}\n"


LATTICE = include("po_lattice")
PO_SITE = "   Po1       Po         0.000000   0.000000   0.000000    1.0000    0.0000"
# The prompts of the first indices, and before them of the radiation, after a structure.
INDICES = "@include choose\n<no newline>\n\nH K L = "
PROMPTS = "@include wavelengths\n" + INDICES
# Simple cubic polonium as the library and the CIF give it, then the prompts.
PO_STRUCTURE = (LATTICE + structure_report("Po", "221 P m -3 m (Hall symbol -P 4 2 3)", PO_SITE,
                                           1, "Po", density(1)) + PROMPTS)
# The program as lib/xtalyx beside the polonium data file.
ARGS = "args: -x\nargv0: lib/xtalyx\natomsf: simple.dat\n"
LIBRARY_MENU = "@include banner\n" + MENU + "Crystals in the library:\n  Po\nCrystal: "


def library_case():
    r100, r111 = report((1, 0, 0), CU_KALFA1, 1), report((1, 1, 1), CU_KALFA1, 1)
    far = report((1, 0, 0), 8.0, 1)
    out = f"""# The reflection mode with a structure from the crystal library (polonium:
# every number by hand, see make_reflection_cases.py): two reflections, a bare
# Return between them, a new wavelength beyond 2d, X to end; each report is
# appended to the results file.
{ARGS}crystals: library
--- stdin
l
polonium
Cu-Kalfa1
1 0 0

1 1 1
L
8
1 0 0
x
--- stdout
{LIBRARY_MENU}{PO_STRUCTURE}""" + r100 + SAVED + "\nH K L = " + r111 + SAVED + \
        include("wavelengths") + INDICES + far + SAVED + "\n<no newline>\n"
    out += "--- xtalyx.dat\n"
    for body in (r100, r111, far):
        out += record("Po", "Po", "P m -3 m", body)
    return out


def cif_case():
    r100 = report((1, 0, 0), CU_KALFA1, 1)
    return f"""# A structure from a CIF file, a name with a blank; a file that cannot be read
# first. The input ends at the command prompt: line end, status 0.
{ARGS}copy: po.cif
--- stdin
c
missing file.cif
  po.cif  
Cu-Kalfa1
1 0 0
--- stdout
@include banner
{MENU}CIF file: ERROR: missing file.cif: cannot open the file. Try again: {PO_STRUCTURE}""" + \
        r100 + SAVED + "\n"


def typed_case():
    r100 = report((1, 0, 0), CU_KALFA1, 2, forbidden=True)
    r110 = report((1, 1, 0), CU_KALFA1, 2)
    return f"""# A typed structure: the lattice dialogue, a space group (an unknown one and a
# hexagonal one that the cubic cell does not fit first), the atoms with bad
# answers; then a reflection forbidden by the body centring and an allowed one.
{ARGS}--- stdin
q
t
c
3.359
Q 99
P 63 m c
I m -3 m
.
xx
po
0
0
0
1.5
1
-1
0
.
Cu-Kalfa1
1 0 0

1 1 0
X
--- stdout
@include banner
{MENU}{MENU}{include("menu")}@include po_cubic
Space group (number, Hermann-Mauguin or Hall symbol): ERROR: unknown space group 'Q 99'. Try again: ERROR: the cell does not have the symmetry of P 63 m c. Try again: 
Atom (element): 
Atom (element): ERROR: properties of your strange atom are unknown.

Atom (element):   x =   y =   z =   occupancy = ERROR: occupancy must not exceed 1. Try again:   B [A^2] = ERROR: positive number required. Try again: 
Atom (element) [type . to end]: {LATTICE}""" + \
        structure_report("typed", "229 I m -3 m (Hall symbol -I 4 2 3)",
                         PO_SITE.replace("Po1 ", "Po1 "), 2, "Po2", density(2)) + \
        PROMPTS + r100 + SAVED + "\nH K L = " + r110 + SAVED


def asymmetric_case():
    symmetric = report((1, 1, 0), CU_KALFA1, 1)
    tilted = report((1, 1, 0), CU_KALFA1, 1, asymmetry=5)
    return f"""# Bad answers at the index and asymmetry prompts and an unknown crystal name,
# then the same reflection symmetric and with the planes 5 deg from the
# surface: widths seen by the incident and the reflected beam.
{ARGS}crystals: library
--- stdin
l
Pu
po
Cu-Kalfa1
a b c
1 1 0
A
100
5
1 1 0
x
--- stdout
{LIBRARY_MENU}ERROR: the crystal library has no 'Pu' (did you mean Po?). Try again: {PO_STRUCTURE}""" + \
        "ERROR: expecting three integer numbers. Try again: " + symmetric + SAVED + \
        "Asymmetry angle between surface and planes (deg, 0 for the symmetric case) = " \
        "ERROR: the angle must lie between -90 and 90 degrees. Try again: \nH K L = " + tilted + \
        SAVED + "\n<no newline>\n"


def beyond_case():
    first = report((1, 0, 0), CU_KALFA1, 1)
    beyond = report((1, 0, 0), CU_KALFA1, 1, asymmetry=20)
    steep = report((2, 1, 0), CU_KALFA1, 1, asymmetry=20)
    return f"""# Planes 20 deg from the surface: (1 0 0), theta_B 13.3 deg, has no Bragg case
# and the report says so with its theta_B; (2 1 0), theta_B 30.9 deg, is computed.
{ARGS}crystals: library
--- stdin
l
po
Cu-Kalfa1
1 0 0
A
20
1 0 0

2 1 0
x
--- stdout
{LIBRARY_MENU}{PO_STRUCTURE}""" + first + SAVED + \
        "Asymmetry angle between surface and planes (deg, 0 for the symmetric case) = " \
        "\nH K L = " + beyond + SAVED + "\nH K L = " + steep + SAVED + "\n<no newline>\n"


def main():
    folder = sys.argv[1]
    for name, text in (("reflection_library", library_case()), ("reflection_cif", cif_case()),
                       ("reflection_typed", typed_case()),
                       ("reflection_asymmetric_and_bad_answers", asymmetric_case()),
                       ("reflection_asymmetry_beyond_bragg_angle", beyond_case())):
        with open(os.path.join(folder, name + ".case"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
