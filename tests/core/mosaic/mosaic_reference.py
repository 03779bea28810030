#!/usr/bin/python3
"""Reflectivities of mosaic crystals for the mosaic tests, computed apart from the program.

The crystal, its atoms and their B come from the library's CIF as python3-gemmi reads it; the
structure factor F_h = sum (f0 + f' + i f'') exp(-B s^2) exp(2 pi i h.x) over the cell with
gemmi's IT92 f0 and Cromer-Liberman f', f''; the attenuation coefficient mu from xraylib's
total cross sections (CSb_Total: photoionisation, Rayleigh and Compton) of the cell's atoms in
its volume, and beside it the photoabsorption 2 r_e lambda sum f'' / V of the Cromer-Liberman
f''; r_e and hc from scipy.constants (CODATA).

The model (Darwin 1922; W. H. Zachariasen, Theory of X-ray Diffraction in Crystals (1945)
ch. 4; W. C. Hamilton, Acta Cryst. 10 (1957) 629): blocks whose orientations deviate by Delta
with the density W(Delta) of full width eta (Gaussian or Lorentzian); each beam loses
mu + sigma per unit path, and gains sigma of the other, sigma(Delta) = Q E_p W(Delta) with
Q = r_e^2 lambda^3 C^2 |F_h|^2 / (V^2 sin 2 theta_B) and E_p the primary-extinction factor of
perfect blocks of thickness t_b (Zachariasen 1945 ch. 3: Bragg tanh(A) / A, Laue
(1/2A) int_0^2A J0; A = t_b r_e lambda |C| |F_h| / (V sqrt(gamma_0 |gamma_h|)); 1 without
blocks). For the powers per unit area of surface P_0 and P_h at depth z:

    dP_0/dz = -(mu + sigma) / gamma_0 P_0 + sigma / |gamma_h| P_h
    Bragg:  dP_h/dz = (mu + sigma) / |gamma_h| P_h - sigma / gamma_0 P_0,   P_0(0) = 1, P_h(t) = 0
    Laue:   dP_h/dz = sigma / gamma_0 P_0 - (mu + sigma) / gamma_h P_h,     P_0(0) = 1, P_h(0) = 0

integrated numerically here (scipy's solve_ivp, DOP853), all deviations at once; the Bragg
case from the back face to the entrance (P_0(t) = 1, P_h(t) = 0, then scaled: the equations
are linear), a thick crystal as a plate of 40 absorption depths. R = P_h at the exit face,
integrated over Delta by Simpson's rule (the Lorentzian in Delta = (eta/2) tan u, with its
tails beyond 2000 half widths in their no-extinction form). The penetration depth is where
P_0 at the peak has fallen to 1/e (none when it has not within the plate).

    /usr/bin/python3 tests/core/mosaic/mosaic_reference.py > tests/core/mosaic/mosaic_reference.txt
"""
import math
import os
import sys

import gemmi
import numpy as np
import scipy.constants as constants
import xraylib
from scipy.integrate import quad, simpson, solve_ivp
from scipy.special import j0

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY = os.path.join(HERE, "..", "..", "..", "data", "crystals")
R_E = constants.physical_constants["classical electron radius"][0] * 1e10  # Angstrom
HC = constants.h * constants.c / constants.e * 1e10  # eV Angstrom
DEG = math.pi / 180
MM = 1e7  # Angstrom
UM = 1e4

# name, crystal, h k l, energy (eV), geometry, asymmetry (deg), thickness (A; 0 thick),
# distribution, eta (deg), thickness of perfect blocks (A; 0 kinematical blocks)
CASES = [
    ("graphite-002-0.4", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * MM, "gaussian", 0.4, 0),
    ("graphite-002-2", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * MM, "gaussian", 2, 0),
    ("graphite-002-20", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * MM, "gaussian", 20, 0),
    ("LiF-200-0.4", "LiF", (2, 0, 0), 8000, "bragg", 0, 1 * MM, "gaussian", 0.4, 0),
    ("LiF-200-2", "LiF", (2, 0, 0), 8000, "bragg", 0, 1 * MM, "gaussian", 2, 0),
    ("LiF-200-20", "LiF", (2, 0, 0), 8000, "bragg", 0, 1 * MM, "gaussian", 20, 0),
    ("graphite-002-lorentzian", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * MM, "lorentzian",
     0.4, 0),
    ("graphite-002-thick", "graphite", (0, 0, 2), 8000, "bragg", 0, 0, "gaussian", 2, 0),
    ("graphite-002-thin", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * UM, "gaussian", 0.4, 0),
    ("graphite-004-asymmetric", "graphite", (0, 0, 4), 8000, "bragg", 10, 0.1 * MM, "gaussian",
     0.4, 0),
    ("graphite-002-blocks", "graphite", (0, 0, 2), 8000, "bragg", 0, 1 * MM, "gaussian", 0.4,
     5 * UM),
    ("graphite-002-laue", "graphite", (0, 0, 2), 8000, "laue", 90, 1 * MM, "gaussian", 0.4, 0),
    ("LiF-200-laue", "LiF", (2, 0, 0), 17479, "laue", 60, 0.3 * MM, "lorentzian", 1, 0),
    ("LiF-200-laue-blocks", "LiF", (2, 0, 0), 17479, "laue", 90, 0.3 * MM, "gaussian", 1,
     20 * UM),
    # Above the K edge of Ga, |F(111)| and |F(-1-1-1)| differ by some 15 %.
    ("GaAs-111-friedel", "GaAs", (1, 1, 1), 10500, "bragg", 0, 0.2 * MM, "gaussian", 0.1, 0),
]


class Crystal:
    def __init__(self, name, energy):
        self.st = gemmi.read_small_structure(os.path.join(LIBRARY, name + ".cif"))
        self.sites = self.st.get_all_unit_cell_sites()
        self.volume = self.st.cell.volume
        self.energy = energy
        self.wavelength = HC / energy
        self.dispersion = {}
        for s in self.sites:
            z = s.element.atomic_number
            if z not in self.dispersion:
                self.dispersion[z] = gemmi.cromer_liberman(z=z, energy=float(energy))

    def structure_factor(self, hkl):
        d = self.st.cell.calculate_d(list(hkl))
        s = 1 / (2 * d)
        total = 0j
        for site in self.sites:
            fp, fpp = self.dispersion[site.element.atomic_number]
            f = site.element.it92.calculate_sf(s * s) + fp + 1j * fpp
            b = 8 * math.pi ** 2 * site.u_iso
            phase = 2 * math.pi * (hkl[0] * site.fract.x + hkl[1] * site.fract.y
                                   + hkl[2] * site.fract.z)
            total += site.occ * f * math.exp(-b * s * s) * complex(math.cos(phase), math.sin(phase))
        return total, d

    def attenuation(self):
        """mu, 1/Angstrom: the atoms' total cross sections (barn) over the volume."""
        barns = sum(site.occ * xraylib.CSb_Total(site.element.atomic_number, self.energy / 1000)
                    for site in self.sites)
        return barns * 1e-24 / (self.volume * 1e-24) * 1e-8

    def photoabsorption(self):
        """mu = 4 pi beta / lambda = 2 r_e lambda sum f'' / V, 1/Angstrom."""
        fpp = sum(site.occ * self.dispersion[site.element.atomic_number][1] for site in self.sites)
        return 2 * R_E * self.wavelength * fpp / self.volume


def distribution(shape, eta, delta):
    if shape == "gaussian":
        s = eta / (2 * math.sqrt(2 * math.log(2)))
        return np.exp(-delta ** 2 / (2 * s * s)) / (math.sqrt(2 * math.pi) * s)
    half = eta / 2
    return half / (math.pi * (delta ** 2 + half * half))


def primary_extinction(geometry, a):
    if a == 0:
        return 1.0
    if geometry == "bragg":
        return math.tanh(a) / a
    total = 0.0
    edges = np.linspace(0, 2 * a, int(math.ceil(2 * a / 2)) + 1)
    for lo, hi in zip(edges[:-1], edges[1:]):
        total += quad(j0, lo, hi, epsabs=1e-14, epsrel=1e-13)[0]
    return total / (2 * a)


def geometry_cosines(theta, phi):
    g0, gh = math.sin(theta - phi), -math.sin(theta + phi)
    return (-g0, -gh) if g0 < 0 else (g0, gh)


def no_extinction_factor(geometry, mu, g0, gh, t):
    """R / sigma without secondary extinction (sigma -> 0 in the losses)."""
    if geometry == "bragg":
        p = mu * (1 / g0 + 1 / abs(gh))
        return (1 - math.exp(-p * t)) / (p * g0) if t > 0 else 1 / (p * g0)
    a0, ah = mu / g0, mu / gh
    if abs(a0 - ah) < 1e-15:
        return t * math.exp(-a0 * t) / g0
    return (math.exp(-ah * t) - math.exp(-a0 * t)) / ((a0 - ah) * g0)


def solve(geometry, mu, g0, gh, t, sigma, back):
    """P_0 and P_h at the exit faces for every deviation at once (sigma of h and of -h), and
    the solution object."""
    n = sigma.size
    a0, s1 = (mu + sigma) / g0, sigma / g0
    ah, s2 = (mu + back) / abs(gh), back / abs(gh)

    def rates(_, y):
        p0, ph = y[:n], y[n:]
        if geometry == "bragg":
            return np.concatenate([-a0 * p0 + s2 * ph, ah * ph - s1 * p0])
        return np.concatenate([-a0 * p0 + s2 * ph, s1 * p0 - ah * ph])

    if geometry == "bragg":
        start = np.concatenate([np.ones(n), np.zeros(n)])
        run = solve_ivp(rates, (t, 0.0), start, method="DOP853", rtol=1e-11, atol=1e-20,
                        dense_output=True)
        p0, ph = run.y[:n, -1], run.y[n:, -1]
        return ph / p0, 1 / p0, run
    start = np.concatenate([np.ones(n), np.zeros(n)])
    run = solve_ivp(rates, (0.0, t), start, method="DOP853", rtol=1e-11, atol=1e-20,
                    dense_output=True)
    return run.y[n:, -1], run.y[:n, -1], run


def penetration(geometry, run, t, n, centre):
    """Depth where P_0 at the point `centre` has fallen to 1/e of its value at the surface."""
    def p0(z):
        return run.sol(z)[centre]

    surface = p0(0.0)
    target = surface / math.e
    if p0(t) > target:
        return None
    lo, hi = 0.0, t
    for _ in range(200):
        mid = (lo + hi) / 2
        (lo, hi) = (mid, hi) if p0(mid) > target else (lo, mid)
    return (lo + hi) / 2


def curve(case, q, qbar, ep, mu, g0, gh, t):
    """The integral, peak, FWHM and penetration depth of one polarisation."""
    _, _, _, _, geometry, _, _, shape, eta, _ = case
    eta *= DEG
    thick = t == 0
    depth = t
    if thick:
        depth = 40 / (mu * (1 / g0 + 1 / abs(gh)))
    if shape == "gaussian":
        delta = np.linspace(-5 * eta, 5 * eta, 8001)
        weight, jacobian = distribution(shape, eta, delta), np.ones_like(delta)
        variable = delta
    else:
        half = eta / 2
        u = np.linspace(-math.atan(2000), math.atan(2000), 16001)
        delta = half * np.tan(u)
        weight, jacobian = distribution(shape, eta, delta), half / np.cos(u) ** 2
        variable = u
    centre = delta.size // 2
    r, _, run = solve(geometry, mu, g0, gh, depth, q * ep * weight, qbar * ep * weight)
    integrated = simpson(r * jacobian, x=variable)
    if shape == "lorentzian":
        beyond = 2 * (0.5 - math.atan(2000) / math.pi)  # of W beyond the grid
        integrated += q * ep * no_extinction_factor(geometry, mu, g0, gh, t) * beyond
    peak = r[centre]
    right = r[centre:]
    i = int(np.argmax(right < peak / 2))
    x0, x1, y0, y1 = delta[centre + i - 1], delta[centre + i], right[i - 1], right[i]
    half_width = x0 + (peak / 2 - y0) * (x1 - x0) / (y1 - y0)
    depth_e = penetration(geometry, run, depth, delta.size, centre)
    return integrated, peak, 2 * half_width, depth_e


def number(x):
    return "none" if x is None else repr(float(x))


def main():
    out = sys.stdout
    out.write("# Mosaic crystals computed by tests/core/mosaic/mosaic_reference.py; do not edit.\n")
    out.write("# case NAME CRYSTAL h k l energy-eV GEOMETRY asymmetry thickness SHAPE spread "
              "block-size (radians, Angstrom)\n")
    out.write("# crystal wavelength thetaB volume |Fh| |F-h| mu mu-photo gamma0 gammaH\n")
    out.write("# POLARISATION factor Q(h) Q(-h) Ep integrated peak fwhm penetration "
              "no-extinction (1/Angstrom, radians, Angstrom)\n")
    out.write("# primary-laue A Ep: (1/2A) integral of J0 from 0 to 2A\n")
    for a in (0.3, 3.0, 30.0, 300.0, 499.0, 501.0, 2000.0):
        out.write(f"primary-laue {a!r} {primary_extinction('laue', a)!r}\n")
    for case in CASES:
        name, crystal_name, hkl, energy, geometry, phi, t, shape, eta, block = case
        crystal = Crystal(crystal_name, energy)
        fh, d = crystal.structure_factor(hkl)
        fhbar, _ = crystal.structure_factor(tuple(-i for i in hkl))
        lam = crystal.wavelength
        theta = math.asin(lam / (2 * d))
        g0, gh = geometry_cosines(theta, phi * DEG)
        mu = crystal.attenuation()
        out.write(f"case {name} {crystal_name} {hkl[0]} {hkl[1]} {hkl[2]} {energy} {geometry} "
                  f"{phi * DEG!r} {float(t)!r} {shape} {eta * DEG!r} {float(block)!r}\n")
        out.write(f"crystal {lam!r} {theta!r} {crystal.volume!r} {abs(fh)!r} {abs(fhbar)!r} "
                  f"{mu!r} {crystal.photoabsorption()!r} {g0!r} {gh!r}\n")
        for label, factor in (("sigma", 1.0), ("pi", abs(math.cos(2 * theta)))):
            scale = R_E ** 2 * lam ** 3 * factor ** 2 / (crystal.volume ** 2 * math.sin(2 * theta))
            q, qbar = scale * abs(fh) ** 2, scale * abs(fhbar) ** 2
            a = (block * R_E * lam * factor * math.sqrt(abs(fh) * abs(fhbar))
                 / (crystal.volume * math.sqrt(g0 * abs(gh))))
            ep = primary_extinction(geometry, a)
            integrated, peak, fwhm, depth = curve(case, q, qbar, ep, mu, g0, gh, t)
            limit = q * ep * no_extinction_factor(geometry, mu, g0, gh, t)
            out.write(f"{label} {factor!r} {q!r} {qbar!r} {ep!r} {integrated!r} {peak!r} "
                      f"{fwhm!r} {number(depth)} {limit!r}\n")


if __name__ == "__main__":
    main()
