#!/usr/bin/python3
"""Writes thermal_reference.txt, the numbers the thermal tests compare with,
computed here without the program:

- the published expansion coefficients as their papers print them, integrated
  with scipy.integrate.quad (silicon: NIST's equation below 120 K, Okada &
  Tokumaru's above; germanium: Li's two cubics of dL/L, each taken as a ratio
  of lengths within its own range);
- the Debye model of B(T) with phi(x) by quad and the Debye temperature that
  gives the library's B at the temperature its file states (scipy's brentq),
  the constants from scipy.constants (CODATA), the masses from gemmi.

    /usr/bin/python3 tests/core/thermal/thermal_reference.py > tests/core/thermal/thermal_reference.txt
"""
import math

import gemmi
import numpy as np
from scipy import constants
from scipy.integrate import quad
from scipy.optimize import brentq
from scipy.special import erf


def okada(t):
    """Okada & Tokumaru, J. Appl. Phys. 56 (1984) 314, eq. (3), 120-1500 K."""
    return (3.725 * (1 - math.exp(-5.88e-3 * (t - 124))) + 5.548e-4 * t) * 1e-6


def nist_silicon(t):
    """NIST Cryogenic Technologies Group, Material Properties: Silicon, 13-600 K, 1e-8 /K."""
    a, b, c, d, e = 1.00500e-5, -5.99688e-6, 1.25574e-6, -1.12086e-7, 3.63225e-9
    f, g, h = 2.67708e-2, -1.22829e-4, 1.62544e-18
    i, j, k, l = 4.72374e2, -3.58796e4, -1.24191e7, 1.25972e9
    low = 4.8e-5 * t**3 + (a * t**5 + b * t**5.5 + c * t**6 + d * t**6.5 + e * t**7) * (
        1 + erf(t - 15)) / 2
    mid = -47.6 + f * (t - 76)**2 + g * (t - 76)**3 + h * (t - 76)**9
    high = i + j / t + k / t**2 + l / t**3
    w52 = (1 + erf(0.2 * (t - 52))) / 2
    w200 = (1 + erf(0.1 * (t - 200))) / 2
    return 1e-8 * (low * (1 - w52) + mid * w52 * (1 - w200) + high * w200)


def silicon_alpha(t):
    return nist_silicon(t) if t < 120 else okada(t)


def integral(alpha, t0, t, joins):
    """The integral of alpha from t0 to t, quad on each side of the joins."""
    low, high = sorted((t0, t))
    points = [low] + [j for j in joins if low < j < high] + [high]
    total = sum(quad(alpha, p, q, epsabs=0, epsrel=1e-13, limit=200)[0]
                for p, q in zip(points, points[1:]))
    return total if t >= t0 else -total


def li_lower(t):
    """H. H. Li, J. Phys. Chem. Ref. Data 9 (1980) 561: dL/L293 of germanium below 293 K
    (the constant -0.089 printed in percent)."""
    u = t - 100
    return -8.9e-4 + 2.626e-6 * u + 1.463e-8 * u**2 - 2.221e-11 * u**3


def li_upper(t):
    """The same above 293 K."""
    u = t - 293
    return 5.790e-6 * u + 1.768e-9 * u**2 - 4.562e-13 * u**3


def germanium_ratio(t0, t):
    """a(t)/a(t0) of germanium: lengths in the ratio of one cubic within its range, the two
    ranges joined at 293 K."""
    def from_293(x):
        return (1 + li_lower(x)) / (1 + li_lower(293)) if x < 293 else 1 + li_upper(x)

    return from_293(t) / from_293(t0)


def planck(s):
    """s / (e^s - 1), 1 at s = 0."""
    return s / math.expm1(s) if s > 0 else 1.0


def debye_b(mass, theta, t):
    """B = 6 h^2 / (m kB Theta) (phi(x)/x + 1/4), Angstrom^2."""
    scale = 6 * constants.h**2 / (mass * constants.atomic_mass * constants.k) * 1e20
    if t == 0:
        return scale / theta / 4
    x = theta / t
    phi = quad(planck, 0, x, epsabs=0, epsrel=1e-13)[0] / x
    return scale / theta * (phi / x + 0.25)


def main():
    print("# By tests/core/thermal/thermal_reference.py (scipy, gemmi); do not edit.")
    print("# okada-integral T0 T: the integral of Okada & Tokumaru's alpha from T0 to T")
    print(f"okada-integral 295.65 125 {integral(okada, 295.65, 125, []):.15e}")
    print("# si-ratio T: a(T) / a(295.65 K) by NIST's alpha below 120 K and Okada's above")
    for t in [13, 20, 50, 80, 100, 119.5, 120, 120.5, 125, 200, 295.65, 500, 1000, 1500]:
        ratio = math.exp(integral(silicon_alpha, 295.65, t, [120]))
        print(f"si-ratio {t} {ratio:.15e}")
    print("# si-alpha T: alpha in 1/K as the sources print it (at 120 K Okada's)")
    for t in [13, 20, 76, 119.999, 120, 200, 293, 1500]:
        print(f"si-alpha {t} {silicon_alpha(t):.15e}")
    print("# ge-ratio T: a(T) / a(298.15 K) by Li's cubics")
    for t in [100, 150, 200, 292.5, 293, 293.5, 298.15, 400, 550]:
        print(f"ge-ratio {t} {germanium_ratio(298.15, t):.15e}")
    print("# debye-integral x: the integral from 0 to x of t / (e^t - 1)")
    for x in [1e-3, 0.5, 0.999, 1.0, 1.001, 3, 10, 40]:
        value = quad(planck, 0, x, epsabs=0, epsrel=1e-13)[0]
        print(f"debye-integral {x} {value:.15e}")
    print("# theta ELEMENT B T0: the Debye temperature that gives B (A^2) at T0 (K): the")
    print("# library's B and the temperature its file states; b ELEMENT THETA T: B at T")
    for element, b, t0 in [("Si", 0.4632, 295), ("Ge", 0.565, 293)]:
        mass = gemmi.Element(element).weight
        theta = brentq(lambda th: debye_b(mass, th, t0) - b, 50, 5000, xtol=1e-12, rtol=1e-15)
        print(f"theta {element} {b} {t0} {theta:.12f}")
        for t in [0, 4, 20, 80, 120, 295.65, 500, 1000, 1500]:
            print(f"b {element} {theta:.12f} {t} {debye_b(mass, theta, t):.15e}")


if __name__ == "__main__":
    np.seterr(all="raise")
    main()
