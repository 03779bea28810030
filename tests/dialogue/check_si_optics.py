#!/usr/bin/env python3
"""Checks the optical constants of silicon from the real atomic data file.

Runs the built program by its path, so it reads the atomsf.dat the build put
beside it, for 8 Si in the cubic cell a = 5.4309 A at Cu-Kalfa1 and Mo-Kalfa1,
and compares with reference values of delta, beta and the critical angle.

References, for Si of density 2.329 g/cm^3 at 8.048 and 17.480 keV (xraylib 4.0.0):
  delta = 1 - xraylib.Refractive_Index_Re("Si", E, 2.329): 7.577e-6 and 1.587e-6;
  beta from photoabsorption alone, mu lambda / (4 pi) with mu = xraylib.CS_Photo(14, E)
  * 2.329: 1.79e-7 and 8.13e-9 (the report's f'' omits Compton and Rayleigh
  scattering, as this does; Cromer-Liberman and xraylib's cross sections differ
  by a few per cent, hence the wider tolerance on beta).
  f'' per Si: 0.33 at Cu-Kalfa1 and 0.07 at Mo-Kalfa1 (Cromer-Liberman,
  gemmi.cromer_liberman(z=14, energy=E): 0.330 and 0.0704).
"""
import os
import re
import subprocess
import sys
import tempfile

NUMBER = r"([-+0-9.eE]+)"


def reports(output):
    decrements = re.findall(r"1 - refractive_index = \(" + NUMBER + "," + NUMBER + r"\)", output)
    angles = re.findall(r"critical angle       = " + NUMBER + " deg", output)
    sums = re.findall(r"sum of dispersion corrections = \(" + NUMBER + "," + NUMBER + r"\)", output)
    return [(float(d), float(b), float(a), float(fi) / 8)
            for (d, b), a, (_, fi) in zip(decrements, angles, sums)]


def within(name, value, reference, relative):
    ok = abs(value - reference) <= relative * abs(reference)
    print(f"{'ok ' if ok else 'BAD'} {name} = {value:g} (reference {reference:g} +- {relative:.0%})")
    return ok


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run([program, "-r"], cwd=work, capture_output=True, timeout=30,
                              input=b"c\n5.4309\nCu-Kalfa1\nsi\n8\n.\nMo-Kalfa1\n0\n")
        with open(os.path.join(work, "xtalyx.dat"), encoding="utf-8") as f:
            records = f.read().count("Formula:\tSI 8 ")
    output = done.stdout.decode()
    found = reports(output)
    ok = done.returncode == 0 and len(found) == 2 and records == 2
    ok = ok and "Program  xtalyx  (version January 2007) - end." in output
    if len(found) == 2:
        (d_cu, b_cu, angle_cu, fi_cu), (d_mo, b_mo, _, fi_mo) = found
        ok &= within("delta at Cu-Kalfa1", d_cu, 7.58e-6, 0.01)
        ok &= within("beta at Cu-Kalfa1", b_cu, 1.75e-7, 0.05)
        ok &= 0.2225 <= angle_cu <= 0.2235
        print(f"critical angle at Cu-Kalfa1 = {angle_cu} deg (0.2225 to 0.2235)")
        ok &= within("f'' per Si at Mo-Kalfa1", fi_mo, 0.07, 0.1)
        ok &= within("f'' per Si at Cu-Kalfa1", fi_cu, 0.33, 0.05)
        ok &= within("delta at Mo-Kalfa1", d_mo, 1.59e-6, 0.01)
        ok &= within("beta at Mo-Kalfa1", b_mo, 7.9e-9, 0.05)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
