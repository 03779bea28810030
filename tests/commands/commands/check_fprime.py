#!/usr/bin/python3
"""Checks --fprime-source and --fprime-table through the commands' JSON, against the
reference libraries of each source, their delta and beta computed here.

    check_fprime.py PROGRAM

- optics --formula --density: delta and beta of Si, Cu, GaAs and W at energies off their
  edges, from Chantler (xraydb.xray_delta_beta), Kissel (xraylib's Refractive_Index_Re,
  and beta = r_e lambda^2 / (2 pi) sum n_i f''_i with xraylib's Fii) and Henke
  (periodictable.xsf.index_of_refraction), delta within 0.2 % and beta within 1.5 %
  (the program interpolates each source's grid);
- reflect: chi_0 of Si and GaAs crystals is -2 (delta + i beta) of the same references at
  the crystals' densities, and F_h differs with the source;
- a user's table: its values within its energies (at its rows exactly), the source's
  outside them, each row saying which; the structure factor of reflect follows it;
- curve dispersion with several sources: one table whose columns are each source's
  alone, against the reference libraries' f' and f'' (0.05 e or 1 %); Henke's columns
  empty above 30 keV with a note;
- Henke above 30 keV refused, naming its range, where it is the only source; a stack of
  more media than the reads of f' f'' a request may make refused before any is read.
"""
import functools
import math
import os
import sys
import tempfile

import periodictable
import xraydb
import xraylib
from periodictable import xsf
from scipy import constants

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import HC, R_E, Checks  # noqa: E402
from reference import json_rows, run as run_program  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
check = Checks()
run = functools.partial(run_program, PROGRAM)
rows = functools.partial(json_rows, PROGRAM, check)

# Materials by formula and density (g/cm^3), each at energies off its edges (eV).
MATERIALS = [
    ("Si", {"Si": 1}, 2.329, [6000, 8000, 14000, 20000, 28000]),
    ("Cu", {"Cu": 1}, 8.96, [6000, 8000, 14000, 20000, 28000]),
    ("GaAs", {"Ga": 1, "As": 1}, 5.3176, [6000, 8000, 14000, 20000, 28000]),
    ("W", {"W": 1}, 19.3, [6000, 8000, 14000, 20000, 28000]),
]


def kissel_beta(atoms, density, energy):
    """r_e lambda^2 / (2 pi) sum n_i f''_i, xraylib's Fii (negative where it absorbs)."""
    mass = sum(n * xraylib.AtomicWeight(xraylib.SymbolToAtomicNumber(e)) for e, n in atoms.items())
    units = density / mass * constants.Avogadro * 1e-24  # formula units per A^3
    wavelength = HC / energy
    f2 = sum(-n * xraylib.Fii(xraylib.SymbolToAtomicNumber(e), energy / 1000)
             for e, n in atoms.items())
    return R_E * wavelength ** 2 / (2 * math.pi) * units * f2


def references(formula, atoms, density, energy):
    """(delta, beta) of each source's reference library."""
    henke = xsf.index_of_refraction(formula, density=density, energy=energy / 1000)
    return {
        "chantler": xraydb.xray_delta_beta(formula, density, energy)[:2],
        "kissel": (1 - xraylib.Refractive_Index_Re(formula, energy / 1000, density),
                   kissel_beta(atoms, density, energy)),
        "henke": (1 - henke.real, -henke.imag),
    }


def optics_against_references():
    for formula, atoms, density, energies in MATERIALS:
        text = ",".join(f"{e}eV" for e in energies)
        for source in ("chantler", "kissel", "henke"):
            got = rows("optics", "--formula", formula, "--density", f"{density}g/cm3", "--energy",
                       text, "--fprime-source", source)
            worst = [0, 0]
            for row, energy in zip(got, energies):
                delta, beta = references(formula, atoms, density, energy)[source]
                worst[0] = max(worst[0], abs(row["delta"] / delta - 1))
                worst[1] = max(worst[1], abs(row["beta"] / beta - 1))
            check(len(got) == len(energies) and worst[0] < 2e-3 and worst[1] < 1.5e-2,
                  f"optics {formula} from {source}: delta within {worst[0]:.1e}, beta within "
                  f"{worst[1]:.1e} of the reference library")
            check(all(f"f' f'' from {source.capitalize()}" in r["note"] for r in got),
                  f"optics {formula} from {source}: every row names the source")


def reflect_against_references():
    library = {c["name"]: c for c in rows("crystals")}
    # The crystal, the atoms of its formula unit and the units in its cell.
    for crystal, atoms, units in (("Si", {"Si": 1}, 8), ("GaAs", {"Ga": 1, "As": 1}, 4)):
        a = library[crystal]["a_A"]
        # The density of the cell's atoms, from the reference library's masses.
        mass = units * sum(n * xraydb.atomic_mass(e) for e, n in atoms.items())
        density = mass / constants.Avogadro / (a * 1e-8) ** 3
        f = {}
        for source in ("cl", "chantler", "kissel", "henke"):
            got = rows("reflect", "--crystal", crystal, "--energy", "8keV,17.5keV", "400",
                       "--fprime-source", source)
            f[source] = got[0]["F_abs"] if got else None
            if source == "cl":
                continue
            worst = [0, 0]
            for row in got:
                delta, beta = references(crystal, atoms, density, row["energy_eV"])[source]
                worst[0] = max(worst[0], abs(row["chi0_re"] / (-2 * delta) - 1))
                worst[1] = max(worst[1], abs(row["chi0_im"] / (-2 * beta) - 1))
            check(len(got) == 2 and worst[0] < 2e-3 and worst[1] < 1.5e-2,
                  f"reflect {crystal} from {source}: chi_0 = -2 (delta + i beta) of the "
                  f"reference (within {worst[0]:.1e} and {worst[1]:.1e})")
        check(len(set(f.values())) == 4, f"reflect {crystal} 400: F_h differs with the source")


def user_table():
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "si.dat")
        with open(path, "w") as out:
            out.write("# energy f' f''\n8000 -1.5 0.2\n8100 -1.6 0.25\n")
        args = ("optics", "--formula", "Si", "--density", "2.329g/cm3", "--energy",
                "7.9keV,8keV,8.1keV,8.2keV")
        plain = rows(*args)
        table = rows(*args, "--fprime-table", f"Si={path}")
        inside = [r["sum_f1"] for r in table[1:3]] == [-1.5, -1.6] and \
            [r["sum_f2"] for r in table[1:3]] == [0.2, 0.25]
        outside = all(table[i]["sum_f1"] == plain[i]["sum_f1"]
                      and table[i]["sum_f2"] == plain[i]["sum_f2"] for i in (0, 3))
        notes = table[1]["note"] == f"f' f'' of Si from {path}" and table[0]["note"] == \
            f"f' f'' of Si from Cromer-Liberman: 7900 eV is outside {path} (8000-8100 eV)"
        check(len(table) == 4 and inside and outside and notes,
              "a user's table within its energies, the source outside them, each row saying")
        reflect = [rows("reflect", "--crystal", "Si", "--energy", e, "400", *more)[0]["F_im"]
                   for e, more in (("8keV", ()), ("8keV", ("--fprime-table", f"Si={path}")),
                                   ("9keV", ()), ("9keV", ("--fprime-table", f"Si={path}")))]
        check(reflect[0] != reflect[1] and reflect[2] == reflect[3],
              "reflect: F_h from the table at 8 keV, from the source at 9 keV")


def dispersion_side_by_side():
    energies = "5keV:29keV:6keV,31keV"
    sources = ("cl", "chantler", "kissel", "henke")
    both = rows("curve", "dispersion", "--element", "Cu", "--energy", energies, "--fprime-source",
                ",".join(sources))
    alone = {s: rows("curve", "dispersion", "--element", "Cu", "--energy", energies,
                     "--fprime-source", s) for s in sources[:3]}
    same = all(both[i][f"f_prime_{s}"] == alone[s][i]["f_prime"]
               and both[i][f"f_double_prime_{s}"] == alone[s][i]["f_double_prime"]
               for s in sources[:3] for i in range(len(both)))
    check(len(both) == 6 and same, "curve dispersion: each source's columns as it gives them alone")
    henke = [(r["f_prime_henke"], r["f_double_prime_henke"]) for r in both]
    check(henke[-1] == (None, None) and both[-1]["note"] == "henke: no data above 30000 eV"
          and all(v is not None for v in henke[0][:-1]),
          "Henke's columns empty above 30 keV, said")
    worst = 0
    for row in both[:-1]:
        e = row["energy_eV"]
        f1, f2 = periodictable.elements.Cu.xray.scattering_factors(energy=e / 1000)
        expected = {"chantler": (xraydb.f1_chantler("Cu", e), xraydb.f2_chantler("Cu", e)),
                    "kissel": (xraylib.Fi(29, e / 1000), -xraylib.Fii(29, e / 1000)),
                    "henke": (f1 - 29, f2)}
        for s, (fp, fpp) in expected.items():
            for got, want in ((row[f"f_prime_{s}"], fp), (row[f"f_double_prime_{s}"], fpp)):
                worst = max(worst, abs(got - want) / max(0.05, 0.01 * abs(want)))
    check(worst < 1, f"curve dispersion of Cu: each source within 0.05 e or 1 % of its "
                     f"library (worst {worst:.2f} of the tolerance)")


def refusals():
    done = run("reflect", "--crystal", "Si", "--energy", "40keV", "400", "--fprime-source",
               "henke")
    check(done.returncode == 2 and "Henke's tables end at 30000 eV" in done.stderr,
          "Henke above 30 keV refused, naming its range")
    done = run("curve", "dispersion", "--element", "Cu", "--energy", "31keV", "--fprime-source",
               "henke")
    check(done.returncode == 2 and "1000 to 30000 eV" in done.stderr,
          "curve dispersion of Henke alone above 30 keV refused, naming its range")
    # 1000 layers of tungsten, each of its own density, on silicon: 1001 media, an entry of
    # Chantler's each, one beyond the reads a request may make; refused before any is read.
    stack = "/".join(f"W@{10 + i / 1000:.3f}g/cm3:1nm" for i in range(1000)) + " on Si"
    done = run("curve", "mirror", "--stack", stack, "--energy", "8keV", "--fprime-source",
               "chantler")
    check(done.returncode == 2
          and done.stderr.endswith(": 1001 entries and tables of f' f'' to read: expected at "
                                   "most 1000 (fewer elements or layers, or Cromer-Liberman's "
                                   "f' f'', --fprime-source cl)\n"),
          "a stack of 1001 media with Chantler's f' f'' refused, status 2")


optics_against_references()
reflect_against_references()
user_table()
dispersion_side_by_side()
refusals()
sys.exit(1 if check.failures else 0)
