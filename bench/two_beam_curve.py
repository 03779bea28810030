#!/usr/bin/python3
"""Times numpy on the rocking curve of two_beam_bench's BM_braggPlateUsual: R and T of a
10 um Si(004) plate at Cu Kalfa1, sigma, 100,000 points over 20 Darwin widths, the usual
two-beam form of a Bragg plate (Zachariasen 1945 eq. 3.130), vectorised.

    /usr/bin/python3 bench/two_beam_curve.py [--runs 21] [--bench BUILD/bench/two_beam_bench]

Prints the median time per point; with --bench also runs the C++ benchmark of the same
curve for the figure beside it.
"""
import argparse
import statistics
import subprocess
import time

import numpy as np

POINTS = 100000
R_E = 2.8179403262e-5  # Angstrom, CODATA 2018
WAVELENGTH = 1.540562  # Angstrom
VOLUME = 160.1932929605161  # Angstrom^3, a = 5.431020511 A
SPACING = 1.357755127752557  # Angstrom, (0 0 4)
F0 = 114.0184 + 2.6416j
FH = 58.35636844033526 + 2.4807722764436995j
THICKNESS = 1e5  # Angstrom


def curve(offsets, chi0, chih, chihb, theta):
    b = -1.0
    sin2 = np.sin(2 * theta)
    coupling = np.sqrt(abs(b)) * np.sqrt(chih * chihb)
    eta = (-b * offsets * sin2 + (1 - b) * chi0 / 2) / coupling
    root = np.sqrt(eta * eta - 1)
    w1, w2 = -eta + root, -eta - root
    ratio = coupling / chihb
    k = 2 * np.pi / WAVELENGTH
    e1 = (coupling * w1 + chi0) / (2 * np.sin(theta))
    e2 = (coupling * w2 + chi0) / (2 * np.sin(theta))
    swap = e1.imag > e2.imag
    e1, e2 = np.where(swap, e2, e1), np.where(swap, e1, e2)
    c1 = ratio * np.where(swap, w2, w1)
    c2 = ratio * np.where(swap, w1, w2)
    q = np.exp(-1j * k * (e1 - e2) * THICKNESS)
    denominator = c2 - c1 * q
    reflected = abs(c1 * c2 * (1 - q) / denominator) ** 2
    transmitted = abs((c2 - c1) * np.exp(-1j * k * e1 * THICKNESS) / denominator) ** 2
    return reflected, transmitted


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--bench")
    args = parser.parse_args()
    scale = -R_E * WAVELENGTH ** 2 / (np.pi * VOLUME)
    chi0, chih = scale * F0, scale * FH
    theta = np.arcsin(WAVELENGTH / (2 * SPACING))
    darwin = 2 * abs(chih) / np.sin(2 * theta)
    centre = -chi0.real / np.sin(2 * theta)
    offsets = centre + np.linspace(-10 * darwin, 10 * darwin, POINTS)
    times = []
    for _ in range(args.runs):
        start = time.perf_counter()
        values, _ = curve(offsets, chi0, chih, chih, theta)
        times.append(time.perf_counter() - start)
    print(f"numpy {np.__version__}: {statistics.median(times) / POINTS * 1e9:.1f} ns per point "
          f"(median of {args.runs}, peak {values.max():.4f})")
    if args.bench:
        subprocess.run([args.bench, "--benchmark_filter=BM_braggPlateUsual"], check=True)


if __name__ == "__main__":
    main()
