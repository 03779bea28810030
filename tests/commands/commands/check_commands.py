#!/usr/bin/python3
"""Checks the one-shot commands' CSV and JSON outputs by parsing them.

    check_commands.py PROGRAM

- bragg: d and 2theta against gemmi.UnitCell.calculate_d (cubic Si, hexagonal
  alpha-quartz with four-index planes, a triclinic cell), the same numbers in
  CSV and JSON, an energy sweep's values;
- angle: the cosine formula of a cubic cell, the sign variants of the -a dialogue;
- optics: GaAs from 5 to 30 keV against the refraction dialogue (-r) at the
  same energies, to its printed digits; mu photo = 4 pi beta / lambda (total
  attenuation: check_materials.py);
- lines: the emission-line table;
- every --help shows an example that runs, --version, a write error on
  standard output.
The program lies beside its atomic data file (the build directory).
"""
import csv
import functools
import io
import json
import math
import os
import re
import sys
from decimal import Decimal

import gemmi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from reference import (CU_KALFA1, DALTON_KG, DALTON_KG_DIALOGUE, HC,  # noqa: E402
                       HC_DIALOGUE, Checks, run as run_program)

PROGRAM = os.path.abspath(sys.argv[1])
check = Checks(quiet=True)
failures = check.failures
run = functools.partial(run_program, PROGRAM)


def rows(*args):
    """The rows of a command's CSV output; its JSON output must hold the same."""
    done = run(*args, "--format", "csv")
    check(done.returncode == 0 and done.stderr == "", f"{args}: status {done.returncode}")
    table = list(csv.DictReader(io.StringIO(done.stdout)))
    objects = json.loads(run(*args, "--format", "json").stdout)
    check(len(objects) == len(table), f"{args}: as many JSON objects as CSV rows")
    for line, obj in zip(table, objects):
        check(list(line.keys()) == list(obj.keys()), f"{args}: the same keys in CSV and JSON")
        for key, text in line.items():
            value = obj[key]
            same = (value is None and text == "") or (
                isinstance(value, (int, float)) and float(text) == value) or value == text
            check(same, f"{args}: {key} {text!r} in CSV, {value!r} in JSON")
    return objects


def close(x, y, relative=1e-12):
    return abs(x - y) <= relative * max(abs(x), abs(y))


def bragg_against_gemmi():
    cases = [
        # (xtalyx cell options, gemmi.UnitCell parameters, planes as typed, (h, k, l))
        (["--cell", "5.4309"], (5.4309, 5.4309, 5.4309, 90, 90, 90),
         ["111", "2,2,0", "311", "9,9,9"], [(1, 1, 1), (2, 2, 0), (3, 1, 1), (9, 9, 9)]),
        (["--cell", "4.9134,5.4052", "--system", "hexagonal"],
         (4.9134, 4.9134, 5.4052, 90, 90, 120),
         ["1,0,-1,1", "11-20", "1,0,1", "-2,1,1,3"], [(1, 0, 1), (1, 1, 0), (1, 0, 1), (-2, 1, 3)]),
        (["--cell", "5.1,6.2,7.3,80,95,105", "--system", "triclinic"],
         (5.1, 6.2, 7.3, 80, 95, 105), ["1-23", "0,4,-1"], [(1, -2, 3), (0, 4, -1)]),
    ]
    for options, parameters, typed, planes in cases:
        cell = gemmi.UnitCell(*parameters)
        out = rows("bragg", *options, "--line", "Cu-Kalfa1", *typed)
        check(len(out) == len(planes), f"bragg {options}: a row a plane")
        for row, hkl in zip(out, planes):
            d = cell.calculate_d(list(hkl))
            check((row["h"], row["k"], row["l"]) == hkl, f"bragg {hkl}: indices")
            if "i" in row:
                check(row["i"] == -(hkl[0] + hkl[1]), f"bragg {hkl}: i = -(h+k)")
            check(close(row["d_A"], d), f"bragg {hkl}: d {row['d_A']} against gemmi {d}")
            check(close(row["stol_per_A"], 1 / (2 * d)), f"bragg {hkl}: sin(theta)/lambda")
            x = CU_KALFA1 / (2 * d)
            if x <= 1:
                two_theta = 2 * math.degrees(math.asin(x))
                check(close(row["two_theta_deg"], two_theta, 1e-10),
                      f"bragg {hkl}: 2theta {row['two_theta_deg']} against {two_theta}")
                check(row["note"] is None, f"bragg {hkl}: no note")
            else:
                check(row["theta_deg"] is None and row["two_theta_deg"] is None
                      and "lambda > 2d" in row["note"], f"bragg {hkl}: no reflection said")


def monoclinic_unique_axes():
    """The fourth number of a monoclinic --cell is gamma (c unique, as the
    dialogue asks) unless b is unique, by --unique-axis or by its name."""
    import gemmi
    for args, cell in ((["5,6,7,100"], (5, 6, 7, 90, 90, 100)),
                       (["5,6,7,gamma=100"], (5, 6, 7, 90, 90, 100)),
                       (["5,6,7,beta=100"], (5, 6, 7, 90, 100, 90)),
                       (["5,6,7,100", "--unique-axis", "b"], (5, 6, 7, 90, 100, 90))):
        out = rows("bragg", "--system", "monoclinic", "--cell", *args, "--line", "Cu-Kalfa1",
                   "1,2,3")
        d = gemmi.UnitCell(*cell).calculate_d([1, 2, 3])
        check(close(out[0]["d_A"], d, 1e-12), f"monoclinic {args}: d {out[0]['d_A']} against {d}")
        axis = "b" if cell[4] != 90 else "c"
        check(out[0]["note"].startswith(f"monoclinic, {axis} unique"),
              f"monoclinic {args}: the note names the {axis} axis")


def bragg_sweeps():
    out = rows("bragg", "--cell", "5.4309", "--energy", "5keV:30keV:0.5keV", "111")
    energies = [row["energy_eV"] for row in out]
    check(energies == [5000 + 500 * i for i in range(51)], "energy sweep: 5 to 30 keV, stop included")
    check(all(close(row["wavelength_A"], HC / row["energy_eV"]) for row in out),
          "energy sweep: lambda = hc / E")
    # CODATA 2018: Si(333) at 8048 eV, lambda = 1.5405591 A (the older hc gives 1.5405713).
    out = rows("bragg", "--cell", "5.431020511", "--energy", "8048eV", "3,3,3")
    check(round(out[0]["wavelength_A"], 7) == 1.5405591, "CODATA hc: 8048 eV is 1.5405591 A")
    # A unit written once serves the whole range.
    check(rows("bragg", "--cell", "5.4309", "--energy", "8:10:1keV", "111")
          == rows("bragg", "--cell", "5.4309", "--energy", "8keV:10keV:1keV", "111"),
          "8:10:1keV is 8keV:10keV:1keV")
    mirror = rows("curve", "mirror", "--crystal", "Au", "--energy", "10keV", "--angles",
                  "0.1:0.5:0.1deg")
    check([round(row["grazing_angle_deg"], 9) for row in mirror] == [0.1, 0.2, 0.3, 0.4, 0.5],
          "0.1:0.5:0.1deg is in degrees throughout")
    out = rows("bragg", "--cell", "5.4309", "--wavelength", "1:1.3:0.1,2.5", "220")
    check([round(row["wavelength_A"], 12) for row in out] == [1, 1.1, 1.2, 1.3, 2.5],
          "wavelength sweep and list")
    out = rows("bragg", "--cell", "5.4309", "--line", "Cu-Kalfa1,mo-kalfa1", "111")
    check([row["wavelength_A"] for row in out] == [1.540562, 0.7093], "two lines by name")
    # The three kinds of radiation together, in the order given.
    out = rows("bragg", "--cell", "5.4309", "--energy", "8keV", "--line", "Cu-Kalfa1",
               "--wavelength", "1.5,1.6", "111")
    check([row["wavelength_A"] for row in out] == [HC / 8000, 1.540562, 1.5, 1.6],
          "--energy, --line and --wavelength in the order given")
    # The spellings in use for the table's names.
    out = rows("bragg", "--cell", "5.4309", "--line",
               "CuKa1,Cu-Ka1,Cu-Kalpha1,Cu-K\u03b11,cu kalfa1,Cu-Kb1,Mo-K\u03b21", "111")
    check([row["wavelength_A"] for row in out] == [1.540562] * 5 + [1.392218, 0.632288],
          "other spellings of the lines")


def angles():
    out = rows("angle", "--cell", "5.4309", "--variants", "111", "1,1,0")
    variants = [(row["h2"], row["k2"], row["l2"]) for row in out]
    check(variants == [(-1, -1, 0), (-1, 1, 0), (1, -1, 0), (1, 1, 0)], "the -a order of variants")
    for row in out:
        p, q = (row["h1"], row["k1"], row["l1"]), (row["h2"], row["k2"], row["l2"])
        c = sum(a * b for a, b in zip(p, q)) / math.sqrt(
            sum(a * a for a in p) * sum(b * b for b in q))
        check(close(row["angle_deg"], math.degrees(math.acos(c)), 1e-12), f"angle {p} {q}")
        check(close(row["acute_deg"], math.degrees(math.acos(abs(c))), 1e-12), f"acute {p} {q}")
    out = rows("angle", "--cell", "5.4309", "111", "-2,-2,-2")
    check(out[0]["angle_deg"] == 180 and out[0]["acute_deg"] == 0, "antiparallel planes")


def printed_values(report):
    """The numbers of one -r report by name."""
    number = r"([-+0-9.e]+)"
    patterns = {
        "wavelength_A": r"Wavelength:\t" + number, "energy_eV": r"Energy: " + number,
        "sum_f0": r"sum of atomic scatt. factors  = " + number,
        "sum_f1,sum_f2": r"sum of dispersion corrections = \(" + number + "," + number,
        "electron_density_per_A3": r"electron density \[1/A\^3\]      = " + number,
        "relative_mass": r"total relative mass           = " + number,
        "density_g_per_cm3": r"mass density \[g/cm\^3\]         = " + number,
        "F0_re,F0_im": r"structure factor     = \(" + number + "," + number,
        "chi0_re,chi0_im": r"susceptibility 0     = \(" + number + "," + number,
        "delta,beta": r"1 - refractive_index = \(" + number + "," + number,
        "critical_angle_deg": r"critical angle       = " + number,
    }
    values = {}
    for keys, pattern in patterns.items():
        found = re.search(pattern, report)
        check(found is not None, f"-r report has {keys}")
        if found:
            values.update(zip(keys.split(","), found.groups()))
    return values


def within_printed_digits(value, text):
    """value rounds to text: within half a unit of its last printed digit."""
    exponent = Decimal(text).as_tuple().exponent
    return abs(value - float(text)) <= 0.5 * 10.0 ** exponent * (1 + 1e-9)


# The refraction dialogue converts energies with its own hc (HC_DIALOGUE), 7.9 ppm
# above CODATA 2018; the commands take CODATA.
# Quantities of f' f'', which the two look up at energies 7.9 ppm apart: near
# an edge (As K, 11.867 keV) f' moves by some thousandths of an electron.
DISPERSION_SUMS = ("sum_f1", "sum_f2")
DISPERSION_KEYS = ("F0_re", "F0_im", "chi0_re", "chi0_im", "delta", "beta")


def optics_against_refraction_dialogue():
    energies = list(range(5000, 30001, 1000))
    out = rows("optics", "--cell", "5.65325", "--formula", "GaAs", "--z", "4",
               "--energy", "5keV:30keV:1keV")
    check([row["energy_eV"] for row in out] == energies, "optics: 5 to 30 keV by 1 keV")
    check(all(close(row["wavelength_A"], HC / row["energy_eV"], 1e-15) for row in out),
          "optics: lambda = hc / E with CODATA hc")
    # The dialogue at the same wavelengths, typed in full.
    wavelengths = [HC / e for e in energies]
    out = rows("optics", "--cell", "5.65325", "--formula", "GaAs", "--z", "4",
               "--wavelength", ",".join(repr(w) for w in wavelengths))
    answers = "c\n5.65325\n" + repr(wavelengths[0]) + "\nGa\n4\nAs\n4\n.\n" + "".join(
        f"{w!r}\n" for w in wavelengths[1:]) + "0\n"
    dialogue = run("-r", stdin=answers)
    check(dialogue.returncode == 0, "-r runs")
    reports = dialogue.stdout.split("\nWavelength:")[1:]
    check(len(reports) == len(energies), "-r: a report an energy")
    for row, report in zip(out, reports):
        for key, text in printed_values("Wavelength:" + report).items():
            if key == "energy_eV":
                agree = close(float(text), HC_DIALOGUE / row["wavelength_A"], 1e-6)
            elif key in DISPERSION_SUMS:
                agree = abs(row[key] - float(text)) < 0.01
            elif key in DISPERSION_KEYS:
                agree = close(row[key], float(text), 1e-4)
            elif key == "density_g_per_cm3":
                # The dialogue keeps its CODATA 1973 atomic mass unit, the command CODATA 2018's.
                agree = within_printed_digits(row[key] * DALTON_KG_DIALOGUE / DALTON_KG, text)
            else:
                agree = within_printed_digits(row[key], text)
            check(agree, f"optics at {row['energy_eV']} eV: {key} {row[key]!r} against -r {text}")
        beta, wavelength = row["beta"], row["wavelength_A"]
        mu = 4 * math.pi * beta / wavelength * 1e8
        check(close(row["mu_photo_per_cm"], mu),
              f"optics: mu photo = 4 pi beta / lambda at {row['energy_eV']}")
        check(close(row["absorption_length_um"], 1e4 / mu), "optics: absorption length 1/mu photo")
        check(close(row["mu_rho_photo_cm2_per_g"], mu / row["density_g_per_cm3"]),
              "optics: mu/rho photo = mu photo / rho")
    same = rows("optics", "--cell", "5.65325", "--formula", "Ga 4 As 4", "--energy", "8keV")
    check(same[0]["F0_re"] == out[3]["F0_re"], "optics: 'Ga 4 As 4' is GaAs times 4")
    check(all(row["note"] is None for row in out), "optics: 5 to 30 keV inside the data")


def energies_beyond_the_data():
    """Beyond the energy grid of the data file (1 to 100 keV) every command that takes f'
    and f'' refuses the energy with the grid's range (status 2); inside it none notes end
    values. The dialogue -r keeps them, and says so (tests/dialogue)."""
    commands = (("reflect", "--crystal", "Si", "220", "200"),
                ("list", "--crystal", "Si", "--two-theta-max", "10"),
                ("curve", "rocking", "--crystal", "Si", "220", "--points", "5"),
                ("optics", "--cell", "5.65325", "--formula", "GaAs"),
                ("curve", "optics", "--material", "water"),
                ("curve", "mirror", "--crystal", "Au"),
                ("curve", "mirror", "--stack", "W:2nm on Si", "--scan", "energy", "--angle", "5mrad"),
                ("curve", "dispersion", "--element", "Ga"))
    # The energy typed (a range for curve dispersion) and the one the message names, eV.
    beyond = (("150keV", "150keV:160keV:5keV", 150000), ("0.5keV", "0.5keV:0.9keV:0.2keV", 500),
              ("10eV", "10eV:20eV:5eV", 10))
    for args in commands:
        ranged = args[1] == "dispersion"
        for single, span, ev in beyond:
            done = run(*args, "--energy", span if ranged else single)
            check(done.returncode == 2 and done.stdout == ""
                  and f"a photon energy of {ev:g} eV lies outside the f' f'' data of " in
                  done.stderr and "1000 to 100000 eV" in done.stderr,
                  f"{' '.join(args)} at {ev:g} eV: refused with the data's range "
                  f"({done.returncode}, {done.stderr.strip()})")
        out = rows(*args, "--energy", "50keV:52keV:1keV" if ranged else "50keV")
        check(out and not any("end values" in (row.get("note") or "") for row in out),
              f"{args[0]} at 50 keV: no end values")
    forbidden = rows("reflect", "--crystal", "Si", "200", "--energy", "50keV")[0]["note"]
    check(forbidden.startswith("forbidden by symmetry"), "reflect: the note of Si 200")


def lines():
    out = rows("lines")
    names = [row["line"] for row in out]
    check(len(names) == 19 and names[6] == "Cu-Kalfa1", "lines: the table of 19 lines")
    check(out[6]["wavelength_A"] == CU_KALFA1, "lines: Cu-Kalfa1 wavelength")
    check(all(close(row["energy_eV"], HC / row["wavelength_A"]) for row in out), "lines: energies")


COMMANDS = ("bragg", "angle", "optics", "reflect", "list", "lines", "crystals", "materials",
            "filter", "curve", "monochromator")


def help_version_and_write_errors():
    for name in ("bragg", "angle", "optics", "lines", "materials", "filter", "monochromator"):
        done = run(name, "--help")
        check(done.returncode == 0 and f"Usage: xtalyx {name}" in done.stdout, f"{name} --help")
        example = re.search(r"Example:\n  xtalyx (.*)\n", done.stdout)
        check(example is not None, f"{name} --help shows an example")
        if example:
            ran = run(*example.group(1).split())
            check(ran.returncode == 0 and ran.stdout and not ran.stderr,
                  f"{name}: the example of its help runs")
        check(run("help", name).stdout == done.stdout, f"xtalyx help {name} is {name} --help")
        version = run(name, "--version")
        check(version.returncode == 0 and version.stdout.startswith("xtalyx "), f"{name} --version")
    # Every help within 100 columns.
    for args in [("help",)] + [(c, "--help") for c in COMMANDS] + [
            ("curve", c, "--help") for c in ("rocking", "mirror", "dispersion", "optics",
                                            "transmission")]:
        text = run(*args).stdout
        widest = max(len(line) for line in text.splitlines())
        check(text and widest <= 100, f"xtalyx {' '.join(args)}: {widest} columns at most")
    with open("/dev/full", "w") as full:
        done = run("lines", stdout=full)
    check(done.returncode == 1 and done.stderr ==
          "xtalyx lines: cannot write the results: No space left on device\n",
          f"write error: status {done.returncode}, {done.stderr!r}")


# The default table of every command fits 100 characters up to its note (a text
# that runs on); --wide and CSV keep every column, and every table value is the
# CSV's to the table's digits.
NARROW = [
    ("optics", "--crystal", "Si", "--energy", "8keV"),
    ("reflect", "--crystal", "Si", "--energy", "8keV", "111", "004"),
    ("reflect", "--crystal", "quartz", "--energy", "8keV", "1,0,-1,1"),
    ("reflect", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue", "--thickness",
     "200um", "--polarisation", "0.5", "220"),
    ("crystals",),
    ("materials",),
    ("filter", "Al:25um", "Be:1mm", "Kapton:50um", "--air", "1m", "--energy", "8keV"),
    ("curve", "rocking", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue",
     "--thickness", "100um", "--polarisation", "0.5", "--scan", "energy", "220"),
    ("monochromator", "--crystal", "Si", "--energy", "8keV", "--divergence", "10urad",
     "--harmonics", "--detune", "50%", "--rocking-points", "0", "111"),
    ("monochromator", "--crystal", "Si", "--energy", "12keV", "--bandwidth", "2eV", "111"),
]


def narrow_tables():
    for args in NARROW:
        table = run(*args).stdout.splitlines()
        wide = run(*args, "--wide").stdout.splitlines()
        keys = run(*args, "--format", "csv").stdout.splitlines()[0].split(",")
        note = table[0].find(" note") if table[0].endswith("note") else -1
        width = max(len(line[:note] if note >= 0 else line) for line in table)
        check(width <= 100, f"{' '.join(args)}: the table is {width} characters wide")
        check(len(wide[0].split()) >= len(table[0].split()) and wide[0] != table[0],
              f"{' '.join(args)}: --wide shows more columns")
        check(len(keys) > 0 and all(k for k in keys), f"{' '.join(args)}: CSV has every column")
    # --columns chooses in every format, in the order given.
    csv_rows = run("reflect", "--crystal", "Si", "--energy", "8keV", "111", "--format", "csv",
                   "--columns", "theta_deg,h,fwhm_pi_urad").stdout.splitlines()
    full = rows("reflect", "--crystal", "Si", "--energy", "8keV", "111")[0]
    check(csv_rows[0] == "theta_deg,h,fwhm_pi_urad"
          and [float(x) for x in csv_rows[1].split(",")] ==
          [full["theta_deg"], full["h"], full["fwhm_pi_urad"]],
          "reflect --columns: those columns, in that order, with the CSV's values")


# Every command that computes: the same note key in every row of its JSON, null where there
# is nothing to say (never an empty text).
NOTED = [
    ("bragg", "--cell", "5.4309", "--energy", "8keV", "111", "999"),
    ("angle", "--cell", "5.4309", "111", "110"),
    ("optics", "--material", "water", "--energy", "8keV"),
    ("reflect", "--crystal", "Si", "--energy", "8keV", "111", "200"),
    ("list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--two-theta-max", "60"),
    ("filter", "Al:25um", "Be:1mm", "--energy", "8keV"),
    ("curve", "rocking", "--crystal", "Si", "--energy", "8keV", "--points", "3", "111"),
    ("curve", "mirror", "--material", "Au", "--energy", "8keV", "--angles", "1:2:1mrad"),
    ("curve", "mirror", "--stack", "[W:1.2nm/B4C:1.8nm]x10 on Si", "--energy", "8keV",
     "--peaks", "1"),
    ("curve", "dispersion", "--element", "Fe", "--energy", "7:7.2:0.1keV"),
    ("curve", "optics", "--material", "Be", "--energy", "8keV"),
    ("curve", "transmission", "Al:25um", "--energy", "8keV"),
    ("monochromator", "--crystal", "Si", "--energy", "8keV", "--harmonics=3", "111"),
]


def one_face_for_notes():
    for args in NOTED:
        out = json.loads(run(*args, "--format", "json").stdout)
        notes = [row.get("note", "absent") for row in out]
        check(out and all(n is None or (isinstance(n, str) and n and n != "absent")
                          for n in notes), f"{' '.join(args)}: a note in every row, null or said")
    # A note says its condition shortly, the element being the curve's own; what a note of
    # an edge means is said once, below an aligned table.
    fe = rows("curve", "dispersion", "--element", "Fe", "--energy", "7:7.2:0.01keV")
    said = [row["note"] for row in fe if row["note"]]
    check(said and all(len(n) <= 40 and "Fe" not in n for n in said)
          and "near the K edge (7112 eV)" in said and "below the K edge (7112 eV)" in said,
          "curve dispersion near the Fe K edge: one short note a condition")
    table = run("reflect", "--crystal", "GaAs", "--energy", "10.3keV", "111", "400").stdout
    lines = table.splitlines()
    check(lines[0].split()[-1] != "note"
          and lines[-2:] == ["note: near the Ga K edge (10367 eV)",
                             "note: near an absorption edge f' and f'' depend on the chemical "
                             "state; the tabulated values are those of free atoms"],
          "reflect near the Ga K edge: the note every row has, once below the table")
    # A note of some rows stays in theirs; a table without notes has no note column.
    table = run("bragg", "--cell", "5.4309", "--energy", "8keV", "111", "999").stdout.splitlines()
    check(table[0].endswith("note") and table[2].endswith("0.1594626")
          and table[3].endswith("no reflection: lambda > 2d"), "bragg: the note of one row")
    table = run("bragg", "--cell", "5.4309", "--energy", "8keV", "111").stdout.splitlines()
    check("note" not in table[0] and len(table) == 3, "bragg: no note, no note column")


def reflect_face():
    # The narrow table shows chi_h and the extinction length beside the widths.
    table = run("reflect", "--crystal", "Si", "--energy", "8keV", "111", "333").stdout
    head = table.splitlines()[0]
    check("|chi_h|" in head and "ext. s" in head and "Darwin in s" in head
          and max(len(line) for line in table.splitlines()) <= 100,
          "reflect: chi_h and the extinction length in the narrow table, 100 characters")
    # An unknown column: the keys the table has, by group, no line over 100 characters.
    done = run("reflect", "--crystal", "Si", "--energy", "8keV", "111", "--columns", "fwhm")
    lines = done.stderr.splitlines()
    check(done.returncode == 2 and len(lines) > 5 and max(len(line) for line in lines) <= 100
          and "  structure factors: F_abs, F_re, F_im, Fbar_re, Fbar_im" in lines
          and any(line.startswith("  Darwin widths: darwin_sigma_urad") for line in lines),
          "reflect --columns fwhm: the keys by group, within 100 columns")


bragg_against_gemmi()
bragg_sweeps()
narrow_tables()
one_face_for_notes()
reflect_face()
monoclinic_unique_axes()
angles()
optics_against_refraction_dialogue()
energies_beyond_the_data()
lines()
help_version_and_write_errors()
print(f"{check.count} checks, {len(failures)} failed")
sys.exit(1 if failures else 0)
