#!/usr/bin/python3
"""Checks --temperature through the commands' JSON, against the published expansion
fits and the Debye model evaluated apart from the program (the functions of
tests/core/thermal/thermal_reference.py: scipy's quad of the papers' alpha(T), B(T) with
gemmi's masses and scipy's constants).

    check_temperature.py PROGRAM

- bragg: Si's d(111) at 22.5 C is CODATA 2018's a / sqrt(3) within 2e-7; d of Si and Ge
  at temperatures across their fits is a(T0) times the integral of the published alpha;
  a scan of theta_B falls as T rises where alpha > 0 and rises where alpha < 0 (Si below
  121 K); K and C (and °C) give the same rows;
- reflect: Si(333) at 8048 eV moves by more than three Darwin widths from 295 K to 80 K,
  by Bragg's law with the fit's a(T); |chi_h| at 80 K that of the diamond structure with
  a(80 K) and the Debye model's B(80 K) (reference.py's diamond_chi); the note names the
  temperature, the fit and its sources, and the model;
- list, curve rocking, optics and curve optics follow the cell: 2theta by Bragg's law,
  the density and delta by the cell's volume, also with another source of f' f'';
- a CIF keeps its cell and, unless scaled, its B; scaled, B(T)/B(T0) of the Debye
  temperature that gives the file's B at the temperature it states; a bare --cell is
  taken as given; each with its note.
"""
import functools
import math
import os
import sys
import tempfile

import gemmi
from scipy.optimize import brentq

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "tests", "core", "thermal"))
from reference import HC, Checks, diamond_chi, dispersion_at, read_atomsf  # noqa: E402
from reference import json_rows, run as run_program  # noqa: E402
import thermal_reference as fits  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
check = Checks()
run = functools.partial(run_program, PROGRAM)
rows = functools.partial(json_rows, PROGRAM, check)
ATOMS = read_atomsf(os.path.join(ROOT, "data", "atomsf.dat"))

SI_A, SI_T0 = 5.431020511, 295.65  # CODATA 2018, at 22.5 C
GE_A, GE_T0 = 5.657906, 298.15  # Baker & Hart 1975, at 25 C (the library's)


def si_ratio(t):
    """a(t) / a(295.65 K): NIST's alpha below 120 K, Okada & Tokumaru's above."""
    return math.exp(fits.integral(fits.silicon_alpha, SI_T0, t, [120]))


def bragg_d(crystal, t, plane="111"):
    r = rows("bragg", "--crystal", crystal, "--energy", "8048eV", plane, "--temperature", t)
    return r[0]["d_A"] if r else math.nan


def cells():
    d = bragg_d("Si", "22.5C")
    check(abs(d / (SI_A / math.sqrt(3)) - 1) < 2e-7, f"Si d(111) at 22.5 C: {d} A, CODATA a/sqrt 3")
    worst = 0
    for t in (13, 20, 50, 80, 119.5, 120.5, 200, 500, 1000, 1500):
        worst = max(worst, abs(bragg_d("Si", f"{t}K") / (SI_A / math.sqrt(3) * si_ratio(t)) - 1))
    check(worst < 1e-9, f"Si d(111) from 13 to 1500 K by the fits' integral (worst {worst:.1e})")
    worst = 0
    for t in (100, 200, 293, 400, 550):
        ratio = fits.germanium_ratio(GE_T0, t)
        worst = max(worst, abs(bragg_d("Ge", f"{t}K") / (GE_A / math.sqrt(3) * ratio) - 1))
    check(worst < 1e-9, f"Ge d(111) from 100 to 550 K by Li's cubics (worst {worst:.1e})")
    # One temperature in K, C and °C: the same rows, notes and all.
    texts = [run("bragg", "--crystal", "Si", "--energy", "8048eV", "333", "--temperature", t,
                 "--format", "json").stdout for t in ("80K", "-193.15C", "-193.15°C")]
    check(texts[0] == texts[1] == texts[2] and texts[0], "80K, -193.15C and -193.15°C alike")


def scans():
    """theta_B(T) of Si(333) at 8048 eV: monotonic on each side of a(T)'s least value."""
    def thetas(temperatures):
        return [rows("bragg", "--crystal", "Si", "--energy", "8048eV", "333", "--temperature",
                     f"{t}K")[0]["theta_deg"] for t in temperatures]

    warm = thetas(range(130, 1501, 110))
    check(all(b < a for a, b in zip(warm, warm[1:])),
          "Si: theta_B falls from 130 to 1500 K, where alpha > 0")
    cold = thetas(range(20, 116, 5))
    check(all(b > a for a, b in zip(cold, cold[1:])),
          "Si: theta_B rises from 20 to 115 K, where alpha < 0")
    ge = [rows("bragg", "--crystal", "Ge", "--energy", "8048eV", "333", "--temperature",
               f"{t}K")[0]["theta_deg"] for t in range(100, 551, 50)]
    check(all(b < a for a, b in zip(ge, ge[1:])), "Ge: theta_B falls from 100 to 550 K")


def cooled_silicon():
    energy = 8048
    wavelength = HC / energy
    at = {t: rows("reflect", "--crystal", "Si", "--energy", f"{energy}eV", "333",
                  "--temperature", f"{t}K")[0] for t in (295, 80)}
    shift = (at[80]["theta_deg"] - at[295]["theta_deg"]) * math.pi / 180 * 1e6  # urad
    darwin = max(r["darwin_sigma_urad"] for r in at.values())
    check(shift > 3 * darwin, f"Si(333) at 8048 eV from 295 K to 80 K: {shift:.1f} urad, "
                              f"{shift / darwin:.1f} Darwin widths ({darwin:.2f} urad)")
    d = {t: SI_A / math.sqrt(27) * si_ratio(t) for t in at}
    expected = (math.asin(wavelength / (2 * d[80])) - math.asin(wavelength / (2 * d[295]))) * 1e6
    check(abs(shift - expected) < 1e-3, f"... by Bragg's law with the fit's a(T): {expected:.4f}")
    # chi_h at 80 K: a(80 K) and B(80 K) of the Debye model fitted to B = 0.4632 at 295 K.
    mass = gemmi.Element("Si").weight
    theta = brentq(lambda th: fits.debye_b(mass, th, 295) - 0.4632, 50, 5000, xtol=1e-12)
    coefficients, _, grid = ATOMS["SI"]
    fp, fpp = dispersion_at(grid, energy)
    _, chih, _, _ = diamond_chi(coefficients, fp, fpp, SI_A * si_ratio(80),
                                fits.debye_b(mass, theta, 80), wavelength, (3, 3, 3))
    check(abs(at[80]["chih_abs"] / abs(chih) - 1) < 1e-6,
          f"|chi_h| at 80 K: {at[80]['chih_abs']:.7g}, a(80 K) and B(80 K) {abs(chih):.7g}")
    note = at[80]["note"]
    check(all(part in note for part in ("cell at 80 K from 295.65 K", "NIST cryogenic Si",
                                        "Okada & Tokumaru 1984", "(fit 13-1500 K)",
                                        "B at 80 K by the Debye model")),
          f"the note names the temperature, the fit, its sources and the model: {note}")


def followers():
    """Powder lines, rocking curves and the forward optics take the cell at T."""
    line = rows("list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--temperature", "80K")[0]
    d = SI_A / math.sqrt(3) * si_ratio(80)
    check(abs(line["two_theta_deg"] - 2 * math.degrees(math.asin(1.540562 / (2 * d)))) < 1e-9,
          "list: 2theta of Si 111 at 80 K by Bragg's law")
    rocking = rows("curve", "rocking", "--crystal", "Si", "--energy", "8048eV", "333",
                   "--temperature", "80K", "--points", "3")
    check(len(rocking) == 3, "curve rocking at 80 K")
    base = rows("optics", "--crystal", "Si", "--energy", "8keV")[0]
    cold = rows("optics", "--crystal", "Si", "--energy", "8keV", "--temperature", "80K")[0]
    volume = si_ratio(80) ** 3
    check(abs(cold["density_g_per_cm3"] * volume / base["density_g_per_cm3"] - 1) < 1e-12
          and abs(cold["delta"] * volume / base["delta"] - 1) < 1e-12,
          "optics: density and delta at 80 K by the cell's volume")
    curve = rows("curve", "optics", "--crystal", "Si", "--energy", "8keV", "--temperature", "80K")
    check(curve and curve[0]["delta"] == cold["delta"], "curve optics: optics' delta at 80 K")
    # With another source of f' f'': both hold, chi_0 that source's over the cell at 80 K.
    args = ("reflect", "--crystal", "Si", "--energy", "8keV", "400", "--fprime-source", "chantler")
    warm, cold = rows(*args)[0], rows(*args, "--temperature", "80K")[0]
    check(abs(cold["chi0_re"] * volume / warm["chi0_re"] - 1) < 1e-12
          and cold["note"].startswith("f' f'' from Chantler; cell at 80 K"),
          f"reflect at 80 K with Chantler's f' f'': {cold['note']}")


CIF = """data_cu
_cell_length_a 3.6149
_cell_length_b 3.6149
_cell_length_c 3.6149
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_space_group_name_H-M_alt 'F m -3 m'
_cell_measurement_temperature 100
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
Cu1 Cu 0 0 0 0.25
"""


def files_and_cells():
    with tempfile.TemporaryDirectory() as work:
        cif = os.path.join(work, "cu.cif")
        with open(cif, "w") as f:
            f.write(CIF)
        args = ("reflect", "--cif", cif, "--energy", "8keV", "222")
        plain = rows(*args)[0]
        kept = rows(*args, "--temperature", "300K")[0]
        scaled = rows(*args, "--temperature", "300K", "--scale-displacements")[0]
    check(kept["theta_deg"] == plain["theta_deg"] and kept["F_abs"] == plain["F_abs"]
          and "cell as given (measured at 100 K)" in kept["note"]
          and "B as the file gives them, not scaled to 300 K" in kept["note"],
          f"a CIF at 300 K: its cell and B as given, said: {kept['note']}")
    # Scaled: exp(-(B(300) - B(100)) s^2) of the Debye temperature that gives 0.25 at 100 K.
    mass = gemmi.Element("Cu").weight
    theta = brentq(lambda th: fits.debye_b(mass, th, 100) - 0.25, 20, 5000, xtol=1e-12)
    s2 = (plain["stol_per_A"]) ** 2
    ratio = math.exp(-(fits.debye_b(mass, theta, 300) - 0.25) * s2)
    check(abs(scaled["F_abs"] / plain["F_abs"] / ratio - 1) < 1e-6
          and scaled["theta_deg"] == plain["theta_deg"]
          and f"Theta_D from B at 100 K: Cu1 {theta:.1f} K" in scaled["note"],
          f"a CIF's B scaled to 300 K by the Debye model (Theta_D {theta:.1f} K)")
    cell = rows("bragg", "--cell", "5.4309", "--energy", "8048eV", "111", "--temperature", "80K")
    bare = rows("bragg", "--cell", "5.4309", "--energy", "8048eV", "111")
    check(cell[0]["d_A"] == bare[0]["d_A"]
          and cell[0]["note"] == "cell as given: a bare cell has no expansion fit",
          "a bare --cell at 80 K: as given, said")


def weighed():
    """The Debye model's work weighed before it runs: 203 evaluations a site scaled (each
    Debye temperature bisected), at most 2e7 in all, so 98523 sites are one too many;
    their B kept as the file gives them cost nothing."""
    sites = 98523
    n = 47  # a grid of distinct positions 8.5 A apart, 47^3 > sites
    lines = ["data_many", "_cell_length_a 400", "_cell_length_b 400", "_cell_length_c 400",
             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             "_space_group_name_H-M_alt 'P 1'", "_cell_measurement_temperature 100",
             "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x",
             "_atom_site_fract_y _atom_site_fract_z _atom_site_B_iso_or_equiv"]
    lines += [f"C{i} C {i % n / n:.5f} {i // n % n / n:.5f} {i // n // n / n:.5f} 0.5"
              for i in range(sites)]
    with tempfile.TemporaryDirectory() as work:
        cif = os.path.join(work, "many.cif")
        with open(cif, "w") as f:
            f.write("\n".join(lines) + "\n")
        args = ("reflect", "--cif", cif, "--energy", "8keV", "100", "--temperature", "300K")
        kept = run(*args)
        scaled = run(*args, "--scale-displacements")
    check(kept.returncode == 0, f"a file's B kept at 300 K: nothing to weigh {kept.stderr.strip()}")
    said = f"{sites} sites at a temperature makes up to {sites * 203} evaluations"
    check(scaled.returncode == 2 and said in scaled.stderr and "by --cell" in scaled.stderr,
          f"{sites} sites scaled to 300 K refused, status 2: {scaled.stderr.strip()}")


cells()
scans()
cooled_silicon()
followers()
files_and_cells()
weighed()
sys.exit(1 if check.failures else 0)
