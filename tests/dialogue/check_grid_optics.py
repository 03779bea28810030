#!/usr/bin/python3
"""Checks delta and beta of the refraction report between the reference lines.

Runs the built program with the real atomic data file beside it for Si at
Au-Kalfa1 and rutile TiO2 at Ti-Kalfa1 (just below the Ti K edge), and compares
1 - n with the textbook sums evaluated here from Cromer-Liberman's f', f''
computed directly at the wavelength (gemmi.cromer_liberman):
    delta + i beta = r_e lambda^2 / (2 pi V) sum n (Z + f' + i f'')
(Als-Nielsen & McMorrow, Elements of Modern X-ray Physics, 2nd ed., eq. 3.7).
"""
import math
import os
import re
import sys

import gemmi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference import HC_DIALOGUE, R_E_DIALOGUE, run  # noqa: E402

NUMBER = r"([-+0-9.eE]+)"

CASES = [
    # (name, answers before the formula, wavelength, volume, [(Z, count)])
    ("Si at Au-Kalfa1", "c\n5.4309\nAu-Kalfa1\n", 0.180195, 5.4309 ** 3, [(14, 8)]),
    ("TiO2 at Ti-Kalfa1", "t\n4.5937\n2.9587\nTi-Kalfa1\n", 2.74851, 4.5937 ** 2 * 2.9587,
     [(22, 2), (8, 4)]),
]
SYMBOLS = {14: "si", 22: "ti", 8: "o"}


def expected(wavelength, volume, atoms):
    energy = HC_DIALOGUE / wavelength
    total = complex(0, 0)
    for z, count in atoms:
        fp, fpp = gemmi.cromer_liberman(z=z, energy=energy)
        total += count * complex(z + fp, fpp)
    return R_E_DIALOGUE * wavelength ** 2 / (2 * math.pi * volume) * total


def main():
    program = os.path.abspath(sys.argv[1])
    ok = True
    for name, start, wavelength, volume, atoms in CASES:
        formula = "".join(f"{SYMBOLS[z]}\n{n}\n" for z, n in atoms)
        done = run(program, "-r", stdin=(start + formula + ".\n0\n").encode(), text=False,
                   timeout=30)
        found = re.findall(r"1 - refractive_index = \(" + NUMBER + "," + NUMBER + r"\)",
                           done.stdout.decode())
        if done.returncode != 0 or len(found) != 1:
            print(f"BAD {name}: status {done.returncode}, {len(found)} reports")
            ok = False
            continue
        delta, beta = (float(x) for x in found[0])
        reference = expected(wavelength, volume, atoms)
        for what, value, ref in (("delta", delta, reference.real), ("beta", beta, reference.imag)):
            good = abs(value - ref) <= 0.01 * abs(ref)
            print(f"{'ok ' if good else 'BAD'} {name}: {what} = {value:g}, "
                  f"Cromer-Liberman {ref:g} (+-1 %)")
            ok &= good
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
