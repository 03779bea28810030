#!/usr/bin/python3
"""Checks `xtalyx curve` against computations of its own and against the dialogue.

    check_curves.py PROGRAM

- rocking: Si 004, 220 and 111 at Cu-Kalfa1 (sigma, symmetric) from the library's Si:
  peak and FWHM of the printed curve within 2 % of the Darwin-Prins formula evaluated
  here with numpy (doc/physics.md; Authier 2001 ch. 4) from chi computed here: the
  diamond structure's eight atoms, f0 from atomsf.dat's nine coefficients read by the
  tests' own parser (tests/support/reference.py), f' f'' of its Cu-Kalfa1 pair, B of the library's CIF; and equal,
  to the curve's sampling, to what `reflect` and the -x dialogue report;
- mirror: Si and Au at 8 keV against the Fresnel formula with Nevot-Croce roughness
  evaluated here from the delta and beta that `optics` prints (to 1e-6 absolute), with
  delta and beta near xraylib's refractive index, and R falling to 1/2 near the
  critical angle that the refraction dialogue (-r) prints;
- dispersion: Ga and As (K edges) and Au (L edges): the grid's own values exactly (the
  grid read here), the rows beside each edge of xraylib's EdgeEnergy marked, a
  start:stop range the grid's points within it, a sweep the documented interpolation;
- pictures: an SVG with the title, axis labels and legend, a text plot after the
  numbers; the powder pattern of Si with --doublet: its axis from just before (1 1 1),
  one stick a line at each wavelength, the strongest lines' indices (those the diamond
  structure allows at N = h^2 + k^2 + l^2) over their sticks; a missing gnuplot, an
  unwritable plot file and an unknown suffix give one line on standard error and status 1
  and leave nothing under the plot file's name, for every command that draws.
"""
import cmath
import csv
import functools
import io
import math
import os
import re
import sys
import tempfile

import numpy as np
import xraylib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import (CU_KALFA1, CU_KALFA2, HC, KALFA2_TO_KALFA1, Checks,  # noqa: E402
                       diamond_chi, dispersion_at, half_maximum_width, read_atomsf,
                       run as run_program)

ATOMSF = os.path.join(HERE, "..", "..", "..", "data", "atomsf.dat")
PROGRAM = os.path.abspath(sys.argv[1])
SI_A = 5.431020511  # Angstrom, the library's Si (CODATA 2018)
SI_B = 0.4632  # Angstrom^2, the library's Si (Sears & Shelley 1991)
check = Checks()
failures = check.failures
run = functools.partial(run_program, PROGRAM)


def csv_rows(*args):
    done = run(*args, "--format", "csv")
    check(done.returncode == 0 and done.stderr == "", f"{' '.join(args)}: status 0, no message")
    return list(csv.DictReader(io.StringIO(done.stdout)))


ATOMS = read_atomsf(ATOMSF)


# --- Rocking curves ---------------------------------------------------------------

def measure(x, y):
    """Peak and full width at half maximum of a sampled curve, crossings interpolated."""
    i = int(np.argmax(y))
    return y[i], half_maximum_width(x, y, i)


def silicon_chi(hkl):
    """chi_0, chi_h, chi_-h and theta_B of diamond-structure Si at Cu-Kalfa1."""
    coefficients, pairs, _ = ATOMS["SI"]
    return diamond_chi(coefficients, pairs[4], pairs[5], SI_A, SI_B, CU_KALFA1, hkl)


def darwin_prins(hkl):
    """Peak and FWHM (urad) of the symmetric sigma curve, dense numpy samples."""
    chi0, chih, chihbar, theta = silicon_chi(hkl)
    sin2 = math.sin(2 * theta)
    width = 2 * math.sqrt(abs(chih * chihbar)) / sin2
    offset = -chi0.real / sin2 + np.linspace(-4 * width, 4 * width, 80001)
    eta = (offset * sin2 + chi0) / np.sqrt(chih * chihbar + 0j)
    root = np.sqrt(eta * eta - 1)
    curve = abs(chih / chihbar) * np.minimum(abs(eta + root) ** 2, abs(eta - root) ** 2)
    peak, fwhm = measure(offset * 1e6, curve)
    return peak, fwhm


def dialogue_widths(hkl):
    """sigma FWHM (urad) and peak as the -x report prints them."""
    answers = "l\nSi\nCu-Kalfa1\n{} {} {}\nx\n".format(*hkl)
    text = run("-x", stdin=answers).stdout
    fwhm = re.search(r"FWHM of the reflectivity curve\s+\S+ arcsec = (\S+) urad", text)
    peak = re.search(r"peak reflectivity\s+(\S+)", text)
    return float(fwhm.group(1)), float(peak.group(1))


def rocking_curves():
    for hkl in ((0, 0, 4), (2, 2, 0), (1, 1, 1)):
        name = "Si({})".format("".join(map(str, hkl)))
        rows = csv_rows("curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1",
                        "{},{},{}".format(*hkl), "--points", "4001")
        check(list(rows[0].keys()) == ["offset_urad", "offset_arcsec", "R_sigma", "R_pi",
                                       "R_unpolarised", "note"], f"{name}: the columns")
        x = np.array([float(r["offset_urad"]) for r in rows])
        arcsec = np.array([float(r["offset_arcsec"]) for r in rows])
        sigma = np.array([float(r["R_sigma"]) for r in rows])
        pi = np.array([float(r["R_pi"]) for r in rows])
        unpolarised = np.array([float(r["R_unpolarised"]) for r in rows])
        check(np.allclose(arcsec, x * 1e-6 * 648000 / math.pi, rtol=1e-12), f"{name}: arcsec")
        check(np.allclose(unpolarised, (sigma + pi) / 2, rtol=1e-12),
              f"{name}: unpolarised is the mean of sigma and pi")
        peak, fwhm = measure(x, sigma)
        want_peak, want_fwhm = darwin_prins(hkl)
        check(abs(peak / want_peak - 1) < 0.02 and abs(fwhm / want_fwhm - 1) < 0.02,
              f"{name}: peak {peak:.5f}, FWHM {fwhm:.4f} urad; Darwin-Prins here "
              f"{want_peak:.5f}, {want_fwhm:.4f} urad")
        # 4001 points over 6 Darwin widths: the crossings are interpolated to well
        # below 1e-3 urad; the dialogue prints 4 decimals.
        x_fwhm, x_peak = dialogue_widths(hkl)
        check(abs(fwhm - x_fwhm) < 1e-3 and abs(peak - x_peak) < 1e-4,
              f"{name}: FWHM {fwhm:.4f} urad and peak {peak:.4f} as -x prints them "
              f"({x_fwhm}, {x_peak})")
        reflect = csv_rows("reflect", "--crystal", "Si", "--line", "Cu-Kalfa1",
                           "{},{},{}".format(*hkl))[0]
        pi_peak, pi_fwhm = measure(x, pi)
        check(abs(fwhm - float(reflect["fwhm_sigma_urad"])) < 1e-3
              and abs(peak - float(reflect["peak_sigma"])) < 1e-5
              and abs(pi_fwhm - float(reflect["fwhm_pi_urad"])) < 1e-3
              and abs(pi_peak - float(reflect["peak_pi"])) < 1e-5,
              f"{name}: sigma and pi FWHM and peak as reflect gives them")


# --- Mirror reflectivity ----------------------------------------------------------

def fresnel(alpha, delta, beta, sigma=0.0, wavelength=1.0):
    """doc/physics.md's small-angle Fresnel reflectivity with Nevot-Croce roughness
    (Als-Nielsen & McMorrow ch. 3; Nevot & Croce 1980)."""
    q = cmath.sqrt(alpha * alpha - 2 * delta + 2j * beta)
    r = (alpha - q) / (alpha + q)
    k = 2 * math.pi / wavelength
    r *= cmath.exp(-2 * k * k * alpha * q * sigma * sigma)
    return abs(r) ** 2


def critical_angle_of_dialogue(cell, symbol, count):
    answers = f"c\n{cell}\n-8000\n{symbol}\n{count}\n.\n0\n"
    text = run("-r", stdin=answers).stdout
    return math.radians(float(re.search(r"critical angle\s+= (\S+) deg", text).group(1)))


def mirrors():
    wavelength = HC / 8000
    for crystal, cell, symbol, count, density in (("Si", 5.431020511, "si", 8, 2.329),
                                                  ("Au", 4.0783, "au", 4, 19.32)):
        optics = csv_rows("optics", "--crystal", crystal, "--energy", "8keV")[0]
        delta, beta = float(optics["delta"]), float(optics["beta"])
        # xraylib's own f' and cross sections at the element's handbook density.
        check(abs(delta / (1 - xraylib.Refractive_Index_Re(crystal, 8.0, density)) - 1) < 0.03
              and abs(beta / xraylib.Refractive_Index_Im(crystal, 8.0, density) - 1) < 0.1,
              f"{crystal} mirror: delta {delta:.6g} and beta {beta:.6g} near xraylib's")
        rows = csv_rows("curve", "mirror", "--crystal", crystal, "--energy", "8keV",
                        "--roughness", "5")
        worst = 0.0
        for row in rows:
            alpha = float(row["grazing_angle_mrad"]) / 1000
            worst = max(worst, abs(float(row["R"]) - fresnel(alpha, delta, beta)),
                        abs(float(row["R_rough"]) - fresnel(alpha, delta, beta, 5.0, wavelength)))
        check(worst < 1e-6, f"{crystal} mirror: R and R_rough as the Fresnel formula here "
                            f"(largest difference {worst:.2g})")
        critical = math.sqrt(2 * delta)
        alphas = [float(r["grazing_angle_mrad"]) / 1000 for r in rows]
        check(len(rows) == 301 and alphas[0] == 0 and abs(alphas[-1] / (3 * critical) - 1) < 1e-12,
              f"{crystal} mirror: by default 0 to 3 critical angles in 300 steps")
        reflectivity = [float(r["R"]) for r in rows]
        i = next(i for i, r in enumerate(reflectivity) if r < 0.5)
        half = np.interp(0.5, [reflectivity[i], reflectivity[i - 1]], [alphas[i], alphas[i - 1]])
        printed = critical_angle_of_dialogue(cell, symbol, count)
        # The dialogue prints 4 digits in degrees; with absorption the half point of the
        # Fresnel curve lies a little off sqrt(2 delta) (beta/delta 0.02 for Si, 0.1 for Au).
        check(abs(half / printed - 1) < 0.03,
              f"{crystal} mirror: R = 1/2 at {half * 1e3:.4f} mrad, the dialogue's critical "
              f"angle {printed * 1e3:.4f} mrad")
        # A sweep in degrees gives the same numbers as in mrad.
        deg = csv_rows("curve", "mirror", "--crystal", crystal, "--energy", "8keV", "--angles",
                       "0.1deg:0.5deg:0.1deg")
        check([round(float(r["grazing_angle_deg"]), 12) for r in deg] == [0.1, 0.2, 0.3, 0.4, 0.5]
              and all(abs(float(r["R"]) - fresnel(math.radians(float(r["grazing_angle_deg"])),
                                                   delta, beta)) < 1e-6 for r in deg),
              f"{crystal} mirror: angles in degrees")


# --- f' and f'' across edges ----------------------------------------------------

def dispersion():
    shells = {"K": xraylib.K_SHELL, "L1": xraylib.L1_SHELL, "L2": xraylib.L2_SHELL,
              "L3": xraylib.L3_SHELL}
    for symbol, z, edges in (("Ga", 31, ["K"]), ("As", 33, ["K"]), ("Au", 79, ["L3", "L2", "L1"])):
        grid = ATOMS[symbol.upper()][2]
        rows = csv_rows("curve", "dispersion", "--element", symbol)
        values = [(float(r["energy_eV"]), float(r["f_prime"]), float(r["f_double_prime"]))
                  for r in rows]
        check(values == grid, f"{symbol}: all {len(grid)} grid points, exactly")
        for shell in edges:
            edge = 1000 * xraylib.EdgeEnergy(z, shells[shell])
            below = max(i for i, p in enumerate(grid) if p[0] < edge)
            marked = [i for i, r in enumerate(rows)
                      if f"below the {shell} edge" in r["note"]
                      or f"above the {shell} edge" in r["note"]]
            check(marked == [below, below + 1]
                  and rows[below]["note"].startswith(f"below the {shell} edge")
                  and rows[below + 1]["note"].startswith(f"above the {shell} edge")
                  and grid[below + 1][2] > grid[below][2],
                  f"{symbol}: the rows beside its {shell} edge at {edge:.1f} eV marked, "
                  "f'' jumping up")
        # The grid's points within a range, and a sweep between them.
        low, high = 0.95 * 1000 * xraylib.EdgeEnergy(z, shells[edges[0]]), 1.05 * 1000 * \
            xraylib.EdgeEnergy(z, shells[edges[-1]])
        ranged = csv_rows("curve", "dispersion", "--element", symbol, "--energy",
                          f"{low:.0f}eV:{high:.0f}eV")
        inside = [p for p in grid if round(low) <= p[0] <= round(high)]
        check([(float(r["energy_eV"]), float(r["f_prime"]), float(r["f_double_prime"]))
               for r in ranged] == inside, f"{symbol}: the grid's {len(inside)} points in a range")
        sweep = csv_rows("curve", "dispersion", "--element", symbol, "--energy",
                         f"{low:.0f}eV:{high:.0f}eV:7eV")
        good = len(sweep) == int((round(high) - round(low)) / 7) + 1
        for r in sweep:
            f1, f2 = dispersion_at(grid, float(r["energy_eV"]))
            good &= math.isclose(float(r["f_prime"]), f1, rel_tol=1e-12, abs_tol=1e-12)
            good &= math.isclose(float(r["f_double_prime"]), f2, rel_tol=1e-12, abs_tol=1e-12)
        check(good, f"{symbol}: a 7 eV sweep interpolated as the data file says")
        # One energy, and a list of them, interpolated alike.
        at = (low + high) / 2
        one = csv_rows("curve", "dispersion", "--element", symbol, "--energy",
                       f"{at / 1000:.4f}keV,{low:.0f}eV")
        f1, f2 = dispersion_at(grid, round(at / 1000, 4) * 1000)
        check(len(one) == 2 and math.isclose(float(one[0]["f_prime"]), f1, rel_tol=1e-12)
              and math.isclose(float(one[0]["f_double_prime"]), f2, rel_tol=1e-12)
              and float(one[1]["energy_eV"]) == round(low),
              f"{symbol}: f' and f'' at {at / 1000:.4f} keV and {low:.0f} eV")


# --- Pictures ---------------------------------------------------------------------

# The texts a picture holds (Unicode as written), and the x label as the text plot
# spells it in ASCII.
DRAWING = [
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1", "111"],
     ["Si (1 1 1) at 8047.98 eV (1.540562 Å)", "θ − θB (µrad)", "reflectivity", "σ (FWHM",
      "π (FWHM", "unpolarised (FWHM"], "theta - theta_B (urad)"),
    (["curve", "mirror", "--crystal", "Au", "--energy", "8keV", "--roughness", "5"],
     ["Au mirror at 8000 eV", "grazing angle (mrad)", "reflectivity", "smooth surface",
      "roughness 5 Å (Névot–Croce)"], "grazing angle (mrad)"),
    (["curve", "dispersion", "--element", "Au", "--energy", "11keV:15keV"],
     ["Au: anomalous scattering factors f′ and f″ of Cromer-Liberman", "photon energy (eV)",
      "f′, f″ (electrons)", "L3"], "photon energy (eV)"),
    (["curve", "dispersion", "--element", "Cu", "--energy", "8.9keV:9.1keV", "--fprime-source",
      "cl,chantler,kissel,henke"],
     ["Cu: f′ and f″ of Cromer-Liberman, Chantler, Kissel and Henke", "photon energy (eV)",
      "f′, f″ (electrons)", "f′ Cromer-Liberman", "f″ Chantler", "f′ Kissel", "f″ Henke", "K"],
     "photon energy (eV)"),
    (["list", "--crystal", "Si", "--line", "Cu-Kalfa1"],
     ["Si powder pattern at 8047.98 eV (1.540562 Å)", "2θ (°)", "relative intensity", ">111<",
      ">220<"], "2theta (deg)"),
    (["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--doublet"],
     ["and Kα2 (1.54439 Å)", "2θ (°)", "relative intensity", "Kα2 (0.5 of Kα1)"],
     "2theta (deg)"),
    (["curve", "rocking", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue",
      "--thickness", "200um", "--polarisation", "0.5", "220"],
     ["symmetric Laue case, 200 µm plate", "θ − θB (µrad)", "reflectivity, transmission",
      "P = 0.5 (FWHM", "T σ"], "theta - theta_B (urad)"),
    (["filter", "Al:25um", "Be:0.5mm", "--air", "1m", "--energy", "5keV:30keV:1keV"],
     ["Transmission of air:1m + Al:25um + Be:0.5mm", "photon energy (eV)",
      "fraction of the incident beam", "photoabsorbed"], "photon energy (eV)"),
    (["curve", "optics", "--material", "Be", "--energy", "1keV:30keV:1keV", "--draw", "lengths"],
     ["Be: absorption and attenuation lengths", "photon energy (eV)", "length (µm)",
      "attenuation length 1/µ total (with scattering)"], "photon energy (eV)"),
    (["monochromator", "--crystal", "Si", "--energy", "12keV", "--divergence", "20urad",
      "--bandwidth", "2eV", "111"],
     ["DuMond diagram of Si (1 1 1) (+,−) at 12000 eV", "E − E₀ (eV)",
      "angle of the ray a (µrad)", "Si (1 1 1), bounces 1, 2",
      "source: 20 µrad FWHM, 2 eV flat band"], "E - E0 (eV)"),
]


def left_behind(directory):
    return sorted(os.listdir(directory))


NUMBER = r"(-?[0-9.]+)"


def key_placement(svg, x_label):
    """Where an SVG of gnuplot puts the legend against the plot: the plot's frame (the
    closed rectangle of the border), each legend entry's sample line and title, and the x
    label; none where an entry lies within the frame or does not lie below the x label."""
    frames = re.findall(rf"d='M{NUMBER},{NUMBER} L\1,{NUMBER} L{NUMBER},\3 L\4,\2 L\1,\2 Z", svg)
    if not frames:
        return "no frame"
    left, top, bottom, right = (float(v) for v in frames[-1])
    label = re.search(r'translate\(' + NUMBER + ',' + NUMBER + r'\)[^>]*>\s*<text>' +
                      re.escape(x_label) + '</text>', svg)
    if not label:
        return "no x label"
    label_y = float(label.group(2))
    entries = 0
    for group in re.findall(r'<g id="gnuplot_plot_\d+" >(.*?)</g>\n\t</g>', svg, re.S):
        title = re.search(r'translate\(' + NUMBER + ',' + NUMBER + r'\)[^>]*>\s*<text>', group)
        sample = re.search(rf"d='M{NUMBER},{NUMBER} L{NUMBER},\2 ", group)
        if not title:
            continue  # a series without an entry
        entries += 1
        y = float(title.group(2))
        if not sample or not (y > bottom and float(sample.group(2)) > bottom):
            return f"an entry at y = {y} within the frame ({top} to {bottom})"
        # 18-point text: its top some 14 pixels above its base line.
        if not y - 14 > label_y:
            return f"an entry at y = {y} over the x label at y = {label_y}"
    return None if entries else "no legend"


def pictures():
    for args, texts, ascii_label in DRAWING:
        name = " ".join(args[:2])
        numbers = run(*args, "--format", "csv")
        with tempfile.TemporaryDirectory() as work:
            done = run(*args, "--format", "csv", "--plot", "out.svg", cwd=work)
            svg = open(os.path.join(work, "out.svg"), encoding="utf-8").read() \
                if os.path.exists(os.path.join(work, "out.svg")) else ""
            check(done.returncode == 0 and done.stdout == numbers.stdout and done.stderr == ""
                  and svg.startswith("<?xml") and "</svg>" in svg
                  and all(t.replace("'", "&apos;") in svg or t in svg for t in texts)
                  and left_behind(work) == ["out.svg"],
                  f"{name} --plot out.svg: the numbers, and a picture with its title, labels "
                  "and legend")
            misplaced = key_placement(svg, texts[1])
            check(misplaced is None, f"{name} --plot out.svg: the legend below the plot and its "
                  f"x label, where it covers no point ({misplaced})")
            text = run(*args, "--format", "csv", "--plot", "-", cwd=work)
            check(text.returncode == 0 and text.stdout.startswith(numbers.stdout)
                  and ascii_label in text.stdout[len(numbers.stdout):]
                  and text.stdout.endswith("\n"),
                  f"{name} --plot -: a text plot after the numbers")
            missing = dict(os.environ, XTALYX_GNUPLOT="/nonexistent")
            cases = [
                ("gnuplot missing", ["--plot", "gone.svg"], missing, numbers.stdout, "gone.svg",
                 "/nonexistent not found"),
                ("a directory for the plot", ["--plot", "adir.svg"], None, numbers.stdout,
                 "adir.svg", "cannot write plot file 'adir.svg'"),
                ("no such folder", ["--plot", "nowhere/x.svg"], None, numbers.stdout, "nowhere",
                 "cannot write plot file 'nowhere/x.svg'"),
                ("an unknown suffix", ["--plot", "picture.gif"], None, "", "picture.gif",
                 "--plot 'picture.gif': unknown picture type"),
            ]
            os.mkdir(os.path.join(work, "adir.svg"))
            before = left_behind(work)
            for what, plot, env, stdout, path, message in cases:
                done = run(*args, "--format", "csv", *plot, env=env, cwd=work)
                lines = done.stderr.splitlines()
                check(done.returncode == 1 and done.stdout == stdout and len(lines) == 1
                      and message in lines[0] and lines[0].startswith(f"xtalyx {args[0]}: ")
                      and left_behind(work) == before
                      and (path == "adir.svg" or not os.path.exists(os.path.join(work, path))),
                      f"{name}, {what}: one line ({lines[0] if lines else ''!r}), status 1, "
                      "nothing left behind")
    with tempfile.TemporaryDirectory() as work:
        for suffix, magic in ((".png", b"\x89PNG"), (".pdf", b"%PDF")):
            done = run(*DRAWING[0][0], "--plot", "out" + suffix, cwd=work)
            with open(os.path.join(work, "out" + suffix), "rb") as f:
                check(done.returncode == 0 and f.read(4) == magic, f"--plot out{suffix}")


def script_data(script, name):
    """The points of a series in a gnuplot script's inline data block."""
    block = re.search(r"\$" + name + r" << EOD\n(.*?)EOD\n", script, re.S).group(1)
    return [tuple(float(x) for x in line.split()) for line in block.splitlines()]


def si_index_sum(two_theta):
    """N = h^2 + k^2 + l^2 of Si's line at 2theta (deg, Cu-Kalfa1): (2 a sin(theta) / lambda)^2."""
    return round((2 * SI_A * math.sin(math.radians(two_theta / 2)) / CU_KALFA1) ** 2)


def si_families(n):
    """The (h k l), h >= k >= l >= 0, of h^2 + k^2 + l^2 = n that the diamond structure does
    not extinguish: all odd, or all even with h + k + l = 4n; the largest first."""
    top = math.isqrt(n)
    return sorted(((h, k, l) for h in range(top + 1) for k in range(h + 1) for l in range(k + 1)
                   if h * h + k * k + l * l == n
                   and (h % 2 == k % 2 == l % 2 == 1
                        or (h % 2 == k % 2 == l % 2 == 0 and (h + k + l) % 4 == 0))),
                  reverse=True)


def powder_picture():
    """list --plot with --doublet: the script gnuplot gets (a stand-in gnuplot keeps it)
    and the SVG gnuplot draws of Si to 2theta = 140 deg."""
    args = ["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--two-theta-max", "140",
            "--doublet"]
    # Si (1 1 1) by Bragg's law, d = a / sqrt(3): the axis from 5 % of the span before it.
    first = 2 * math.degrees(math.asin(CU_KALFA1 * math.sqrt(3) / (2 * SI_A)))
    with tempfile.TemporaryDirectory() as work:
        fake = os.path.join(work, "gnuplot")
        with open(fake, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\ncat > '{work}/script.gp'\nprintf '<svg></svg>'\n")
        os.chmod(fake, 0o755)
        done = run(*args, "--format", "csv", "--plot", "out.svg", cwd=work,
                   env=dict(os.environ, XTALYX_GNUPLOT=fake))
        with open(os.path.join(work, "script.gp"), encoding="utf-8") as f:
            script = f.read()
    check(done.returncode == 0, "list --doublet --plot: status 0")
    xrange = re.search(r"set xrange \[(\S+):(\S+)\]", script)
    check(xrange and abs(float(xrange.group(1)) - (first - 0.05 * (140 - first))) < 1e-9
          and abs(float(xrange.group(2)) - 140) < 1e-9,
          f"list --plot: 2theta from {first - 0.05 * (140 - first):.4f} (5 % of the span before "
          f"Si (1 1 1) at {first:.4f}) to 140 deg")
    sticks, seconds = script_data(script, "data0"), script_data(script, "data1")
    # One Kalfa1 stick a line: each N once, every N of allowed families to 140 deg
    # (N < 44) among them.
    ns = [si_index_sum(x) for x, _ in sticks]
    allowed = [n for n in range(1, 44) if si_families(n)]
    check(ns == sorted(set(ns)) and max(y for _, y in sticks) == 100
          and next(y for x, y in sticks if abs(x - first) < 1e-9) == 100
          and set(allowed) <= set(ns),
          f"list --plot: one stick a powder line, {len(sticks)} of them, (1 1 1) at 100")
    good = len(seconds) == len(sticks)
    for (x1, y1), (x2, y2) in zip(sticks, seconds):
        d = CU_KALFA1 / (2 * math.sin(math.radians(x1 / 2)))
        good &= (abs(x2 - 2 * math.degrees(math.asin(CU_KALFA2 / (2 * d)))) < 1e-9
                 and math.isclose(y2, KALFA2_TO_KALFA1 * y1, rel_tol=1e-12, abs_tol=1e-12))
    check(good, "list --plot --doublet: a Kalfa2 stick beside each, by Bragg's law at "
          f"{CU_KALFA2} A, half as high")
    labels = re.findall(r'set label "([^"]*)" at first (\S+), first (\S+) center', script)
    on_sticks = all((float(x), float(y)) in sticks and text == "/".join(
        "".join(str(i) for i in hkl) for hkl in si_families(si_index_sum(float(x))))
        for text, x, y in labels)
    texts = [text for text, _, _ in labels]
    check(0 < len(labels) <= 10 and on_sticks
          and {"111", "220", "311", "511/333"} <= set(texts) and "222" not in texts,
          f"list --plot: the indices of the strongest lines over their sticks ({', '.join(texts)})")
    with tempfile.TemporaryDirectory() as work:
        done = run(*args, "--plot", "si.svg", cwd=work)
        svg = open(os.path.join(work, "si.svg"), encoding="utf-8").read() \
            if os.path.exists(os.path.join(work, "si.svg")) else ""
    check(done.returncode == 0 and all(t in svg for t in (
        ">2θ (°)<", ">Si powder pattern at 8047.98 eV (1.540562 Å) and Kα2 (1.54439 Å)<",
        ">Kα2 (0.5 of Kα1)<", ">111<", ">511/333<")),
        "list --plot si.svg: 2θ (°), the doublet in the title and legend, the lines' indices")
    text = run(*args, "--plot", "-")
    check(text.returncode == 0 and "2theta (deg)" in text.stdout and "511/333" in text.stdout
          and "Kalpha2 (0.5 of Kalpha1)" in text.stdout,
          "list --plot -: the text plot in ASCII with the lines' indices")


def main():
    rocking_curves()
    mirrors()
    dispersion()
    pictures()
    powder_picture()
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
