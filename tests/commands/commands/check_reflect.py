#!/usr/bin/env python3
"""Checks `xtalyx reflect` on a crystal whose numbers follow by hand, and
against the -x mode on the same reflection.

Polonium of tests/dialogue/data (f0 = 84 at every angle, f' = f'' = 0, B = 0,
simple cubic a = 3.359 A, one atom): F_h = 84, chi = -r_e lambda^2 F / (pi V),
Darwin width 2 C |chi_h| / sin 2theta, FWHM 3 / (2 sqrt 2) of it, peak 1,
extinction length lambda sin theta / (pi |chi_h|), shift -chi_0 / sin 2theta
(Authier 2001, ch. 4; Als-Nielsen & McMorrow ch. 6). Then Si 111 and 004 of
the real library: the -x report's printed widths and peaks equal reflect's.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import CU_KALFA1, R_E  # noqa: E402

DATA = os.path.join(HERE, "..", "..", "dialogue", "data")
A = 3.359  # Angstrom, the polonium of tests/dialogue/data


def close(a, b, relative=1e-9):
    return abs(a - b) <= relative * abs(b) + 1e-300


def polonium(program, work):
    os.makedirs(os.path.join(work, "lib"))
    shutil.copy(os.path.join(DATA, "simple.dat"), os.path.join(work, "lib", "atomsf.dat"))
    shutil.copytree(os.path.join(DATA, "library"), os.path.join(work, "lib", "crystals"))
    shutil.copy(os.path.join(HERE, "..", "..", "..", "data", "attenuation.dat"), os.path.join(work, "lib"))
    done = subprocess.run(["lib/xtalyx", "reflect", "--crystal", "po", "--line", "Cu-Kalfa1",
                           "100", "111", "--format", "json"], executable=program, cwd=work,
                          capture_output=True, timeout=30)
    rows = json.loads(done.stdout)
    ok = done.returncode == 0 and len(rows) == 2
    for row in rows:
        d = A / math.sqrt(row["h"] ** 2 + row["k"] ** 2 + row["l"] ** 2)
        theta = math.asin(CU_KALFA1 / (2 * d))
        chi = R_E * CU_KALFA1 ** 2 * 84 / (math.pi * A ** 3)
        sin2 = math.sin(2 * theta)
        width = 2 * chi / sin2
        expected = {
            "d_A": d, "two_theta_deg": math.degrees(2 * theta), "F_abs": 84, "F_re": 84,
            "chi0_re": -chi, "chih_abs": chi, "darwin_sigma_urad": width * 1e6,
            "darwin_pi_urad": abs(math.cos(2 * theta)) * width * 1e6,
            "fwhm_sigma_urad": 3 / (2 * math.sqrt(2)) * width * 1e6,
            "extinction_sigma_um": CU_KALFA1 * math.sin(theta) / (math.pi * chi) / 1e4,
            "shift_urad": chi / sin2 * 1e6, "peak_sigma": 1.0,
        }
        for key, value in expected.items():
            # The FWHM and peak are found numerically: 1e-6.
            good = close(row[key], value, 1e-6 if key.startswith(("fwhm", "peak")) else 1e-9)
            ok &= good
            if not good:
                print(f"BAD Po ({row['h']} {row['k']} {row['l']}) {key} = {row[key]}, "
                      f"expected {value}")
    print(f"{'ok ' if ok else 'BAD'} polonium reflections against the formulas")
    return ok


def against_dialogue(program, work):
    ok = True
    for hkl in ("1 1 1", "0 0 4"):
        answers = f"l\nSi\nCu-Kalfa1\n{hkl}\nx\n".encode()
        dialogue = subprocess.run([program, "-x"], cwd=work, input=answers, capture_output=True,
                                  timeout=30).stdout.decode()
        done = subprocess.run([program, "reflect", "--crystal", "Si", "--line", "Cu-Kalfa1",
                               hkl.replace(" ", ","), "--format", "json"], capture_output=True,
                              timeout=30)
        row = json.loads(done.stdout)[0]
        fwhm = re.search(r"FWHM of the reflectivity curve +([0-9.]+) arcsec = ([0-9.]+) urad +"
                         r"([0-9.]+) arcsec = ([0-9.]+) urad", dialogue)
        peak = re.search(r"peak reflectivity +([0-9.]+) +([0-9.]+)", dialogue)
        pairs = [(float(fwhm.group(2)), row["fwhm_sigma_urad"], 4),
                 (float(fwhm.group(4)), row["fwhm_pi_urad"], 4),
                 (float(peak.group(1)), row["peak_sigma"], 4),
                 (float(peak.group(2)), row["peak_pi"], 4)]
        for printed, value, digits in pairs:
            good = f"{value:.{digits}f}" == f"{printed:.{digits}f}"
            ok &= good
            if not good:
                print(f"BAD Si ({hkl}): -x prints {printed}, reflect gives {value}")
    print(f"{'ok ' if ok else 'BAD'} Si 111 and 004: reflect agrees with -x")
    return ok


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        ok = polonium(program, work)
        ok &= against_dialogue(program, work)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
