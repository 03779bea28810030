"""What the Python test scripts share: the program's constants, running the program and
keeping the checks that failed, the width of a sampled peak, and chi of a diamond-structure
crystal from the data file's coefficients, computed apart from the program.

numpy is imported where it is used: scripts run by an interpreter without it import this
module for the constants and the harness.
"""
import subprocess
import tempfile

# Photon energy in eV times wavelength in Angstrom from the exact SI h, c and e
# (CODATA 2018): the constant of the commands and of the reflection mode (-x).
HC = 12398.419843320026
# The classic dialogue's (-b, -a, -r) older constant, 7.9 ppm above CODATA 2018.
HC_DIALOGUE = 12398.518264025246
# Classical electron radius in Angstrom, CODATA 2018 (2.8179403262e-15 m): the constant of the
# commands and of the reflection mode (-x); the refraction mode's (-r) older CODATA 1973 one.
R_E = 2.8179403262e-5
R_E_DIALOGUE = 2.817938e-5
# The atomic mass constant in kg, CODATA 2018; the refraction mode's CODATA 1973 one.
DALTON_KG = 1.66053906660e-27
DALTON_KG_DIALOGUE = 1.6605655e-27
CU_KALFA1 = 1.540562  # Angstrom, International Tables Vol. C Table 4.2.2.1
MO_KALFA1 = 0.7093  # Angstrom, the same table (0.709300 A*)
# Kalfa2 in Angstrom: J. A. Bearden, Rev. Mod. Phys. 39 (1967) 78.
CU_KALFA2 = 1.54439
MO_KALFA2 = 0.71359
# Intensity of Kalfa2 over Kalfa1: the statistical weights 2j + 1 of the 2p1/2 and 2p3/2
# holes, 2 against 4 (the half-scale Kalfa2 of W. A. Rachinger, J. Sci. Instrum. 25
# (1948) 254; International Tables Vol. C (2004) 2.3.3.2).
KALFA2_TO_KALFA1 = 0.5


# --- Running the program and keeping the checks ---------------------------------------

class Checks:
    """Checks that go on after a failure, keeping the failures for the exit status. Each
    prints a line, "ok" or "BAD"; quiet ones print only the failures."""

    def __init__(self, quiet=False):
        self.failures = []
        self.count = 0
        self.quiet = quiet

    def __call__(self, condition, what):
        self.count += 1
        if not condition:
            self.failures.append(what)
            print(("FAILED: " if self.quiet else "BAD ") + what)
        elif not self.quiet:
            print("ok  " + what)


def run(program, *args, stdin=None, stdout=subprocess.PIPE, cwd=None, env=None, text=True,
        timeout=60):
    """The program run with args in a temporary directory of its own (or in cwd), its
    standard error and, unless sent elsewhere, its standard output captured."""
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run([program, *args], cwd=cwd or work, input=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, env=env, text=text, timeout=timeout)


def json_rows(program, check, *args):
    """The rows of a command's JSON; none, and a failed check, when it fails or says anything
    on standard error."""
    import json
    done = run(program, *args, "--format", "json")
    if done.returncode != 0 or done.stderr:
        check(False, f"{' '.join(args)}: status {done.returncode} {done.stderr.strip()}")
        return []
    return json.loads(done.stdout)


# --- Sampled peaks ------------------------------------------------------------------------

def parabola_top(x, y, i):
    """Abscissa of the vertex of the parabola through samples i - 1, i, i + 1 (equal
    steps)."""
    y0, y1, y2 = y[i - 1], y[i], y[i + 1]
    return x[i] + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2) * (x[1] - x[0])


def half_maximum_width(x, y, i, height=None):
    """Full width at height / 2 (default: the sample's) of the peak at sample i of a
    sampled curve: the nearest samples below it on either side, the crossings
    interpolated linearly."""
    import numpy as np
    half = (y[i] if height is None else height) / 2
    lo = i
    while y[lo] >= half:
        lo -= 1
    hi = i
    while y[hi] >= half:
        hi += 1
    left = np.interp(half, [y[lo], y[lo + 1]], [x[lo], x[lo + 1]])
    right = np.interp(half, [y[hi], y[hi - 1]], [x[hi], x[hi - 1]])
    return right - left


# --- The program's atomic data file, read here ------------------------------------------

def read_atomsf(path):
    """Symbol -> (nine coefficients, ten reference numbers, grid [(E, f', f'')]).

    An entry: symbol, mass, nine coefficients, ten reference-line numbers, then the number
    n of energy-grid points and n triples (energy, f', f''); comment lines left out."""
    words = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                words.extend(line.split())
    table, i = {}, 0
    while i < len(words):
        numbers = [float(w) for w in words[i + 2:i + 21]]
        count = int(words[i + 21])
        grid = [tuple(float(w) for w in words[i + 22 + 3 * k:i + 25 + 3 * k])
                for k in range(count)]
        table[words[i]] = (numbers[:9], numbers[9:], grid)
        i += 22 + 3 * count
    return table


def dispersion_at(grid, energy):
    """The data file's interpolation: f' linear in ln E, ln f'' linear in ln E."""
    import numpy as np
    energies = [p[0] for p in grid]
    j = int(np.searchsorted(energies, energy, side="right"))
    a, b = grid[j - 1], grid[j]
    t = np.log(energy / a[0]) / np.log(b[0] / a[0])
    f2 = a[2] * (b[2] / a[2]) ** t if a[2] > 0 and b[2] > 0 else a[2] + t * (b[2] - a[2])
    return a[1] + t * (b[1] - a[1]), f2


def diamond_chi(coefficients, fp, fpp, a, b_iso, wavelength, hkl):
    """chi_0, chi_h, chi_-h and theta_B of a diamond-structure crystal (origin choice 1):
    the eight atoms with f0 from the nine coefficients, f' and f'' as given, the Debye-Waller
    factor exp(-B s^2), chi = -r_e lambda^2 F / (pi V)."""
    import numpy as np
    fcc = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]
    sites = [np.add(t, base) for t in fcc for base in ((0, 0, 0), (.25, .25, .25))]
    s = np.sqrt(sum(i * i for i in hkl)) / (2 * a)

    def f0(s):
        c = coefficients
        return sum(c[2 * i] * np.exp(-c[2 * i + 1] * s * s) for i in range(4)) + c[8]

    def total(h, s, debye):
        f = (f0(s) + fp + 1j * fpp) * debye
        return sum(f * np.exp(2j * np.pi * np.dot(h, x)) for x in sites)

    scale = -R_E * wavelength ** 2 / (np.pi * a ** 3)
    debye = np.exp(-b_iso * s * s)
    return (scale * total((0, 0, 0), 0.0, 1.0), scale * total(hkl, s, debye),
            scale * total(tuple(-i for i in hkl), s, debye), np.arcsin(wavelength * s))


def crystallographic(small):
    """The small structure with each site's occupancy divided among its repeats:
    gemmi sums every site over all operations, so a site on a special position
    counts (operations / distinct images) times."""
    small.setup_cell_images()
    ops = small.find_spacegroup().operations()
    images = {}
    for site in small.get_all_unit_cell_sites():
        images[site.label] = images.get(site.label, 0) + 1
    for site in small.sites:
        site.occ *= images[site.label] / len(ops)
    return small
