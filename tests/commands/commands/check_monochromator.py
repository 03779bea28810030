#!/usr/bin/python3
"""Checks `xtalyx monochromator` through its JSON against computations apart from it.

    check_monochromator.py PROGRAM

- Si 111 at 8 keV against the Darwin-Prins figures of tests/core/monochromator/
  monochromator_reference.txt (numpy and scipy, written by monochromator_reference.py): one
  crystal's FWHM and integral, the (+,-) pair's acceptance, peak and integral of R^2 and the
  FWHM of its rocking curve (the correlation of R with itself), four bounces' R^4, the (+,+)
  pair's band with a divergence far above the widths (the convolution at 2 e tan theta_B),
  all within 1e-3; the harmonic energies of Si 333 and 444 at 8, 12 and 20 keV from the
  refraction-corrected Bragg condition, about 1e-4 below n E; the detuning to half the rocking
  curve and the third harmonic's rejection without and with it;
- two crystals of different reflections, Si 111 and Ge 111 at 12 keV, from the program's own
  single-crystal curves (curve rocking) evaluated here with numpy: in (+,-) the product of the
  two curves at the deviations a ray meets (its angle the same at both, its energy moving each
  by e tan theta_B), in (+,+) with a wide divergence the convolution at e (tan theta_1 +
  tan theta_2), a band of at most (w_1 + w_2) / (tan theta_1 + tan theta_2);
- the harmonic rejection improving with the detuning faster than the fundamental falls; a
  divergence far above the Darwin width passing dE/E of the divergence times cot theta_B
  within 20 %; the (+,-) pair's rocking curve and passed integral the same from no divergence
  to far above the widths, its band the convolution of R^2 with the divergence; Si 222 marked
  weak; a flat band's and a spectrum file's passed fraction, spectrum files refused;
- the DuMond diagram's lines, from the script a stand-in gnuplot keeps: each band's edges
  at the slope tan theta_B / E of Bragg's law, as far apart as the acceptance, the source's
  rectangle; the (+,+) pair's second band of the opposite slope.
"""
import functools
import json
import math
import os
import re
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import HC, Checks, half_maximum_width, run as run_program  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
REFERENCE = os.path.join(HERE, "..", "..", "core", "monochromator",
                         "monochromator_reference.txt")
SI_A = 5.431020511  # Angstrom, the library's Si (CODATA 2018)
GE_A = 5.657906  # Angstrom, the library's Ge
check = Checks()
run = functools.partial(run_program, PROGRAM)


def rows(*args, cwd=None, env=None):
    done = run("monochromator", *args, "--format", "json", cwd=cwd, env=env)
    check(done.returncode == 0 and done.stderr == "",
          f"monochromator {' '.join(args)}: status 0, no message ({done.stderr.strip()})")
    return json.loads(done.stdout) if done.returncode == 0 else []


def row(table, order, bounces):
    return next(r for r in table if r["order"] == order and r["bounces"] == bounces)


def near(x, want, tolerance):
    return x is not None and abs(x / want - 1) < tolerance


def read_reference():
    ref = {"harmonic": {}}
    with open(REFERENCE, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] in ("sigma", "pi"):
                keys = ("single_fwhm", "single_integral", "two_fwhm", "two_integral", "two_peak",
                        "rocking_fwhm", "four_fwhm", "four_integral", "plus_band")
                ref[words[0]] = dict(zip(keys, map(float, words[1:])))
            elif words[0] == "harmonic":
                ref["harmonic"][(float(words[1]), int(words[2]))] = float(words[3])
            elif words[0] == "detuning":
                ref["detuning"] = [float(w) for w in words[1:]]
    return ref


REF = read_reference()
URAD = 1e-6


def darwin_prins_figures():
    """Si 111 at 8 keV: the program's figures against the reference's, sigma and pi."""
    two = rows("--crystal", "Si", "--energy", "8keV", "--rocking-points", "241", "111")
    four = rows("--crystal", "Si", "--energy", "8keV", "--bounces", "4", "--rocking-points", "0",
                "111")
    plus = rows("--crystal", "Si", "--energy", "8keV", "--arrangement", "++", "--divergence",
                "8mrad", "--rocking-points", "0", "111")
    for pol in ("sigma", "pi"):
        ref = REF[pol]
        one, both = row(two, 1, 1), row(two, 1, 2)
        cases = [
            ("one crystal's FWHM", one[f"acceptance_{pol}_urad"] * URAD, ref["single_fwhm"]),
            ("one crystal's integral", one[f"integrated_angle_{pol}_urad"] * URAD,
             ref["single_integral"]),
            ("(+,-) acceptance, FWHM of R^2", both[f"acceptance_{pol}_urad"] * URAD,
             ref["two_fwhm"]),
            ("(+,-) integral of R^2", both[f"integrated_angle_{pol}_urad"] * URAD,
             ref["two_integral"]),
            ("(+,-) peak R^2", both[f"peak_{pol}"], ref["two_peak"]),
            ("(+,-) rocking curve, the correlation's FWHM", both[f"rocking_fwhm_{pol}_urad"] * URAD,
             ref["rocking_fwhm"]),
            ("four bounces' FWHM of R^4", row(four, 1, 4)[f"acceptance_{pol}_urad"] * URAD,
             ref["four_fwhm"]),
            ("four bounces' integral of R^4", row(four, 1, 4)[f"integrated_angle_{pol}_urad"] * URAD,
             ref["four_integral"]),
            ("(+,+) band with 8 mrad, the convolution at 2 e tan theta_B",
             row(plus, 1, 2)[f"band_{pol}_dE_over_E"], ref["plus_band"]),
        ]
        for what, got, want in cases:
            check(near(got, want, 1e-3), f"Si 111 8 keV {pol}: {what} {got:.7g}, Darwin-Prins "
                  f"{want:.7g}")


def harmonic_energies():
    for energy in (8000.0, 12000.0, 20000.0):
        table = rows("--crystal", "Si", "--energy", f"{energy:g}eV", "--harmonics=4",
                     "--rocking-points", "0", "111")
        for n in (3, 4):
            got = row(table, n, 2)["energy_eV"]
            want = REF["harmonic"][(energy, n)]
            shift = 1 - got / (n * energy)
            check(abs(got - want) < 1e-3 * (n * energy - want) and 0.5e-4 < shift < 2e-4
                  and row(table, n, 1)["h"] == n,
                  f"Si {n}{n}{n} under Si 111 at {energy:g} eV: {got:.5f} eV, the refraction-"
                  f"corrected Bragg condition {want:.5f} eV, {shift:.3g} below n E")
        weak = [row(table, 2, b) for b in (1, 2)]
        check(all(r["blocked"] == "weak" and r["peak_beam"] is None and "weak" in r["note"]
                  for r in weak) and weak[1]["rejection_beam"] is None,
              f"Si 222 at {2 * energy:g} eV marked weak, no number given")


def detuning():
    ref_rotation, ref_tuned, ref_detuned = REF["detuning"][1:]
    table = rows("--crystal", "Si", "--energy", "8keV", "--polarisation", "1", "--harmonics=3",
                 "--detune", "50%", "--rocking-points", "0", "111")
    fundamental, third = row(table, 1, 2), row(table, 3, 2)
    check(near(abs(fundamental["detune_urad"]) * URAD, ref_rotation, 2e-3)
          and near(fundamental["kept_sigma"], 0.5, 1e-6),
          f"--detune 50%: {fundamental['detune_urad']:.5g} urad, half the rocking curve's "
          f"peak at {ref_rotation / URAD:.5g} urad")
    check(near(third["rejection_sigma"], ref_tuned, 1e-3)
          and near(third["rejection_detuned_sigma"], ref_detuned, 2e-2),
          f"Si 333 rejection {third['rejection_sigma']:.5g} tuned, "
          f"{third['rejection_detuned_sigma']:.4g} detuned; computed here {ref_tuned:.5g}, "
          f"{ref_detuned:.4g}")
    # The fundamental keeps the fraction asked for; the harmonic's share of it falls faster,
    # the more so the farther the detuning.
    last = None
    for percent in (90, 70, 50, 30):
        table = rows("--crystal", "Si", "--energy", "8keV", "--divergence", "10urad",
                     "--harmonics=3", "--detune", f"{percent}%", "--rocking-points", "0", "111")
        kept = row(table, 1, 2)["kept_beam"]
        third = row(table, 3, 2)
        improvement = third["rejection_detuned_beam"] / third["rejection_beam"]
        check(near(kept, percent / 100, 1e-4) and improvement < kept
              and (last is None or improvement < last),
              f"--detune {percent}%: the fundamental keeps {kept:.4f}, Si 333's rejection "
              f"improves by {improvement:.3g}")
        last = improvement


def divergence_band():
    theta = math.asin(HC / 8000 * math.sqrt(3) / (2 * SI_A))
    table = rows("--crystal", "Si", "--energy", "8keV", "--divergence", "1mrad",
                 "--rocking-points", "0", "111")
    got = row(table, 1, 2)["band_beam_dE_over_E"]
    want = 1e-3 / math.tan(theta)
    check(near(got, want, 0.2), f"1 mrad over Si 111 (+,-): dE/E {got:.4g}, divergence times "
          f"cot theta_B {want:.4g}")


def whatever_the_divergence():
    """The (+,-) pair of one reflection: its rocking curve is the correlation of R with itself
    and its passed band's integral (E / tan theta_B) times that of R^2 whatever the divergence,
    from none to far above the Darwin width; the band the convolution of R^2 with the
    divergence at e tan theta_B (numpy, the program's own curve)."""
    theta = math.asin(HC / 8000 * math.sqrt(3) / (2 * SI_A))
    x, y, _, _ = curve_of("Si", "8keV", "111")
    step = x[1] - x[0]
    for divergence in ("0urad", "0.01urad", "1urad", "3urad", "10urad", "50urad"):
        got = row(rows("--crystal", "Si", "--energy", "8keV", "--divergence", divergence, "111"),
                  1, 2)
        rocking = got["rocking_fwhm_sigma_urad"] * URAD
        passed = got["passed_sigma_eV"] * math.tan(theta) / 8000
        g = float(divergence[:-4]) * URAD
        r2 = y * y
        if g > 0:
            s = g / (2 * math.sqrt(2 * math.log(2)))
            k = np.arange(-int(6 * s / step) - 1, int(6 * s / step) + 2) * step
            kernel = np.exp(-k * k / (2 * s * s))
            r2 = np.convolve(r2, kernel / kernel.sum(), mode="same")
        band = half_maximum_width(x, r2, int(np.argmax(r2))) / math.tan(theta)
        check(near(rocking, REF["sigma"]["rocking_fwhm"], 1e-3)
              and near(passed, REF["sigma"]["two_integral"], 1e-3)
              and near(got["band_sigma_dE_over_E"], band, 1e-3),
              f"--divergence {divergence}: rocking curve {rocking / URAD:.5g} urad, passed "
              f"{passed / URAD:.6g} urad times E / tan theta_B, dE/E "
              f"{got['band_sigma_dE_over_E']:.5g}; "
              f"Darwin-Prins {REF['sigma']['rocking_fwhm'] / URAD:.5g}, "
              f"{REF['sigma']['two_integral'] / URAD:.6g}, the convolution {band:.5g}")


def each_crystals_cut():
    """--asymmetry and --thickness of each crystal: the first bounce is the first crystal's
    reflection as reflect has it; a thick crystal and a 5 um plate in either order pass the
    product of their curves (curve rocking, numpy); a channel-cut's second wall meets the
    beam at the opposite asymmetry, said once."""
    table = rows("--crystal", "Si", "--energy", "12keV", "--asymmetry", "5,-5",
                 "--rocking-points", "0", "111")
    reflect = json.loads(run("reflect", "--crystal", "Si", "--energy", "12keV", "--asymmetry",
                             "5", "111", "--format", "json").stdout)[0]
    check(near(row(table, 1, 1)["acceptance_sigma_urad"], reflect["fwhm_sigma_urad"], 1e-6),
          "--asymmetry 5,-5: the first crystal's curve as reflect --asymmetry 5 has it")
    thick, plate = curve_of("Si", "12keV", "111"), curve_of("Si", "12keV", "111", "5um")
    a = np.linspace(-200, 200, 40001) * URAD

    def centred(curve):
        x, y, _, r = curve
        return np.interp(r["shift_urad"] * URAD - a, x, y, left=0, right=0)
    product = centred(thick) * centred(plate)
    want = half_maximum_width(a, product, int(np.argmax(product))) / URAD
    for order, first in ((",5um", thick), ("5um,", plate)):
        table = rows("--crystal", "Si", "--energy", "12keV", "--thickness", order,
                     "--rocking-points", "0", "111")
        one, two = row(table, 1, 1), row(table, 1, 2)
        check(near(one["acceptance_sigma_urad"], first[3]["fwhm_sigma_urad"], 1e-6)
              and near(two["acceptance_sigma_urad"], want, 1e-3),
              f"--thickness {order}: the first crystal's FWHM {one['acceptance_sigma_urad']:.5g} "
              f"urad, the pair's {two['acceptance_sigma_urad']:.5g}, the product of the curves "
              f"{want:.5g} urad")
    four = rows("--crystal", "Si", "--energy", "12keV", "--bounces", "4", "--asymmetry", "5",
                "--rocking-points", "0", "111")
    check(all("opposite asymmetry" in r["note"] for r in four),
          "--bounces 4 --asymmetry 5: the channel-cut's second wall at -5 deg, in the notes")


def curve_of(crystal, energy, hkl, thickness=None):
    """The program's single-crystal curve: offsets (rad), R sigma, theta_B and reflect's row."""
    plate = ["--thickness", thickness] if thickness else []
    done = run("curve", "rocking", "--crystal", crystal, "--energy", energy, "--window", "40",
               "--points", "8001", *plate, hkl, "--format", "json")
    curve = json.loads(done.stdout)
    x = np.array([r["offset_urad"] for r in curve]) * URAD
    y = np.array([r["R_sigma"] for r in curve])
    reflect = json.loads(run("reflect", "--crystal", crystal, "--energy", energy, *plate, hkl,
                             "--format", "json").stdout)[0]
    return x, y, math.radians(reflect["theta_deg"]), reflect


def mismatched_pairs():
    """Si 111 and Ge 111 at 12 keV from the program's own single-crystal curves."""
    x1, y1, t1, r1 = curve_of("Si", "12keV", "111")
    x2, y2, t2, r2 = curve_of("Ge", "12keV", "111")
    c1, c2 = r1["shift_urad"] * URAD, r2["shift_urad"] * URAD
    energy = 12000.0

    def r_at(x, y, at):
        return np.interp(at, x, y, left=0, right=0)
    minus = rows("--crystal", "Si", "--energy", "12keV", "--second", "Ge:111",
                 "--rocking-points", "0", "111")
    got = row(minus, 1, 2)
    # At a fixed energy both meet the ray at their centre minus its angle a.
    a = np.linspace(-300, 300, 60001) * URAD
    t = r_at(x1, y1, c1 - a) * r_at(x2, y2, c2 - a)
    want = half_maximum_width(a, t, int(np.argmax(t)))
    check(near(got["acceptance_sigma_urad"] * URAD, want, 1e-3),
          f"Si 111 + Ge 111 (+,-): acceptance {got['acceptance_sigma_urad']:.5g} urad, the "
          f"product of the curves {want / URAD:.5g} urad")
    # The central ray against its energy: each curve at its centre plus e tan theta_B.
    e = np.linspace(-4e-4, 4e-4, 80001)
    t = r_at(x1, y1, c1 + e * math.tan(t1)) * r_at(x2, y2, c2 + e * math.tan(t2))
    width = half_maximum_width(e, t, int(np.argmax(t))) * energy
    integral = np.trapz(t, e) * energy
    check(near(got["width_energy_sigma_meV"] / 1000, width, 1e-3)
          and near(got["integrated_energy_sigma_meV"] / 1000, integral, 1e-3),
          f"Si 111 + Ge 111 (+,-) at a fixed angle: FWHM {got['width_energy_sigma_meV']:.5g} meV, "
          f"integral {got['integrated_energy_sigma_meV']:.5g} meV; from the curves "
          f"{width * 1000:.5g}, {integral * 1000:.5g} meV")
    plus = rows("--crystal", "Si", "--energy", "12keV", "--second", "Ge:111", "--arrangement",
                "++", "--divergence", "8mrad", "--rocking-points", "0", "111")
    band = row(plus, 1, 2)["band_sigma_dE_over_E"]
    # A ray at a meets the first at c1 - a + e t1, the second at c2 + a + e t2: over a wide
    # divergence, the convolution of the centred curves at e (t1 + t2).
    step = 0.02 * URAD
    u = np.arange(-20000, 20001) * step
    f1, f2 = r_at(x1, y1, c1 + u), r_at(x2, y2, c2 + u)
    conv = np.convolve(f1, f2, mode="same") * step
    want = half_maximum_width(u, conv, int(np.argmax(conv))) / (math.tan(t1) + math.tan(t2))
    widths = (r1["fwhm_sigma_urad"] + r2["fwhm_sigma_urad"]) * URAD
    check(near(band, want, 1e-3) and band < widths / (math.tan(t1) + math.tan(t2)),
          f"Si 111 + Ge 111 (+,+), 8 mrad: dE/E {band:.5g}, the convolution of the curves "
          f"{want:.5g}, below (w1 + w2) / (tan theta_1 + tan theta_2) = "
          f"{widths / (math.tan(t1) + math.tan(t2)):.4g}")


def sources():
    """A flat band and a spectrum file: the fraction of the source's photons passed."""
    flat = row(rows("--crystal", "Si", "--energy", "12keV", "--bandwidth", "10eV",
                    "--rocking-points", "0", "111"), 1, 2)
    check(near(flat["fraction_beam"], flat["passed_beam_eV"] / 10, 1e-9)
          and flat["passed_beam_eV"] < 10,
          f"--bandwidth 10eV: {flat['passed_beam_eV']:.4g} eV of it passed, the fraction "
          f"{flat['fraction_beam']:.4g}")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "flat.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("# energy flux\n11995 2\n12005, 2\n")
        table = rows("--crystal", "Si", "--energy", "12keV", "--spectrum", path,
                     "--rocking-points", "0", "111")
    tabulated = row(table, 1, 2)
    check(near(tabulated["passed_beam_eV"], 2 * flat["passed_beam_eV"], 1e-6)
          and near(tabulated["fraction_beam"], flat["fraction_beam"], 1e-6),
          "--spectrum of 2 photons/eV over the same 10 eV: twice the passed flux, the same "
          "fraction")


def spectrum_refusals():
    """Spectrum files the command refuses: one line, the file named, status 1 for its content
    and 2 for a spectrum that misses the energy."""
    cases = [("7990 1\nabc\n", 1, "line 2: expected an energy (eV) and a flux"),
             ("8010 1\n7990 1\n", 1, "the energies of a spectrum must increase"),
             ("7990 -1\n8010 1\n", 1, "the fluxes of a spectrum must be finite and not negative"),
             ("7000 1\n7500 1\n", 2, "it holds 7000 to 7500 eV: expected a spectrum about the "
              "energy, 8000 eV")]
    with tempfile.TemporaryDirectory() as work:
        for text, status, message in cases:
            with open(os.path.join(work, "s.txt"), "w", encoding="utf-8") as f:
                f.write(text)
            done = run("monochromator", "--crystal", "Si", "--energy", "8keV", "--spectrum",
                       "s.txt", "111", cwd=work)
            lines = done.stderr.splitlines()
            check(done.returncode == status and done.stdout == "" and len(lines) == 1
                  and lines[0].startswith("xtalyx monochromator: --spectrum s.txt: ")
                  and message in lines[0],
                  f"--spectrum {text.splitlines()!r}: status {status}, {message!r}")


def script_lines(script, name):
    """The segments of a series in a gnuplot script's inline data, split at NaN."""
    block = re.search(r"\$" + name + r" << EOD\n(.*?)EOD\n", script, re.S).group(1)
    lines, current = [], []
    for text in block.splitlines():
        x, y = (float(v) for v in text.split())
        if math.isnan(x):
            lines.append(current)
            current = []
        else:
            current.append((x, y))
    return lines + [current]


def dumond_script(*args):
    with tempfile.TemporaryDirectory() as work:
        fake = os.path.join(work, "gnuplot")
        with open(fake, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\ncat > '{work}/script.gp'\nprintf '<svg></svg>'\n")
        os.chmod(fake, 0o755)
        table = rows("--crystal", "Si", "--energy", "12keV", *args, "--plot", "out.svg",
                     cwd=work, env=dict(os.environ, XTALYX_GNUPLOT=fake))
        with open(os.path.join(work, "script.gp"), encoding="utf-8") as f:
            return table, f.read()


def slope(segment):
    (x0, y0), (x1, y1) = segment
    return (y1 - y0) / (x1 - x0)


def at_zero(segment):
    (x0, y0), (x1, y1) = segment
    return y0 - x0 * (y1 - y0) / (x1 - x0)


def dumond():
    theta = math.asin(HC / 12000 * math.sqrt(3) / (2 * SI_A))
    # The bands move by tan theta_B in angle per unit of relative energy: urad per eV.
    want = math.tan(theta) / 12000 / URAD
    table, script = dumond_script("--divergence", "20urad", "--bandwidth", "2eV", "111")
    band, source = script_lines(script, "data0"), script_lines(script, "data1")
    width = row(table, 1, 1)["acceptance_sigma_urad"]
    check(len(band) == 2 and all(near(slope(s), want, 1e-6) for s in band)
          and near(abs(at_zero(band[1]) - at_zero(band[0])), width, 1e-9),
          f"DuMond diagram: Si 111's band at {slope(band[0]):.6g} urad/eV, tan theta_B / E = "
          f"{want:.6g}, {width:.5g} urad wide")
    ys = sorted({round(y, 9) for s in source for _, y in s})
    xs = sorted({round(x, 9) for s in source for x, _ in s})
    check(ys == [-10, 10] and xs == [-1, 1] and "set yrange" in script,
          "DuMond diagram: the source's rectangle of 20 urad and 2 eV")
    _, script = dumond_script("--second", "Ge:111", "--arrangement", "++", "111")
    first, second = script_lines(script, "data0"), script_lines(script, "data1")
    ge = math.asin(HC / 12000 * math.sqrt(3) / (2 * GE_A))
    check(near(slope(first[0]), want, 1e-6)
          and near(-slope(second[0]), math.tan(ge) / 12000 / URAD, 1e-3),
          "DuMond diagram of Si 111 and Ge 111 (+,+): the second band's slope -tan theta_B / E "
          "of Ge 111")


def main():
    darwin_prins_figures()
    harmonic_energies()
    detuning()
    divergence_band()
    whatever_the_divergence()
    mismatched_pairs()
    each_crystals_cut()
    sources()
    spectrum_refusals()
    dumond()
    if check.failures:
        print(f"{len(check.failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
