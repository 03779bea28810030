#!/usr/bin/python3
"""Expected figures of two- and four-bounce monochromators, computed apart from the program.

Si at 8 keV: chi from the nine coefficients of data/atomsf.dat (read by the tests' own
parser, tests/support/reference.py), f' f'' from gemmi.cromer_liberman, B = 0.4632 A^2 (the
crystal library's, V. F. Sears & S. A. Shelley, Acta Cryst. A47 (1991) 441), a = 5.431020511 A
(CODATA 2018). Each reflection's curve is the symmetric Darwin-Prins formula with absorption
(doc/physics.md): eta = (dtheta sin 2 theta_B + chi_0) / (|C| sqrt(chi_h chi_-h)),
R = |chi_h / chi_-h| min over +- of |eta +- sqrt(eta^2 - 1)|^2, evaluated with numpy.

- the (+,-) arrangement of one reflection: every ray meets both crystals at one deviation, so
  the throughput at a fixed energy is R^2 (four bounces: R^4), and the double-crystal rocking
  curve of a white beam is the correlation of R with itself, int R(x) R(x + d) dx (numpy's
  FFT on a fine grid); integrals by scipy.integrate.quad with the edges of total reflection as
  break points;
- the (+,+) arrangement with a divergence far above the widths: a ray's deviations at the two
  crystals are -a + e tan theta and a + e tan theta, so the passed band is the convolution
  (R * R)(2 e tan theta): its FWHM in e is that of R * R over 2 tan theta;
- the non-absorbing Darwin curve: FWHM of its correlation over its own (int R^2 / int R = 4/5
  and int R^4 / int R = 16/21 follow from R = exp(-2t), eta = cosh t, in closed form);
- harmonics: the energy E_n where the order-n reflection's refraction-corrected Bragg angle
  theta_B(E_n) - Re chi_0(E_n) / sin 2 theta_B equals the fundamental's at E, solved with
  scipy's brentq, f' at E_n from gemmi.cromer_liberman;
- the detuning to half the rocking curve's peak (sigma) and the rejection of the third
  harmonic without and with it: the rocking curves of a white parallel beam are
  E / tan theta_B times the correlations.

    /usr/bin/python3 tests/core/monochromator/monochromator_reference.py > tests/core/monochromator/monochromator_reference.txt
"""
import os
import sys

import gemmi
import numpy as np
from scipy import integrate, optimize, signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import HC, R_E, diamond_chi, read_atomsf  # noqa: E402

ATOMSF = os.path.join(HERE, "..", "..", "..", "data", "atomsf.dat")
A_SI = 5.431020511
B_SI = 0.4632
Z_SI = 14


class Reflection:
    """A symmetric Bragg reflection of Si at one energy, one polarisation."""

    def __init__(self, coefficients, hkl, energy, pi=False):
        fp, fpp = gemmi.cromer_liberman(z=Z_SI, energy=energy)
        self.wavelength = HC / energy
        self.chi0, self.chih, self.chihbar, self.theta = diamond_chi(
            coefficients, fp, fpp, A_SI, B_SI, self.wavelength, hkl)
        self.factor = abs(np.cos(2 * self.theta)) if pi else 1.0
        self.sin2 = np.sin(2 * self.theta)
        self.root = np.sqrt(self.chih * self.chihbar)
        self.ratio = abs(self.chih / self.chihbar)
        self.centre = -self.chi0.real / self.sin2
        self.darwin = 2 * self.factor * abs(self.root) / self.sin2

    def __call__(self, x):
        """R at theta - theta_B = centre + x."""
        eta = ((self.centre + np.asarray(x)) * self.sin2 + self.chi0) / (self.factor * self.root)
        s = np.sqrt(eta * eta - 1 + 0j)
        # (eta + s)(eta - s) = 1: the smaller modulus is 1 over the larger, which is taken
        # without cancellation far out in the tails.
        large = np.where((eta.conjugate() * s).real >= 0, eta + s, eta - s)
        return self.ratio / np.abs(large) ** 2

    def integral(self, power):
        """int R^power over the whole line: the edges of total reflection as break points,
        and beyond X = 50 widths x = X / t, so that a tail A / x^2 is a constant in t."""
        half = self.darwin / 2
        far = 50 * self.darwin

        def f(x):
            return float(self(x)) ** power

        def quad(g, a, b):
            return integrate.quad(g, a, b, limit=400, epsabs=1e-12 * self.darwin, epsrel=1e-10)[0]
        inner = sum(quad(f, a, b) for a, b in ((-far, -half), (-half, half), (half, far)))
        tails = quad(lambda t: (f(far / t) + f(-far / t)) * far / (t * t) if t > 0 else
                     (f(far) + f(-far)) * far, 0, 1)
        return inner + tails


def fwhm(f, peak_at, scale):
    """FWHM of f about its peak near peak_at, crossings by brentq."""
    top = optimize.minimize_scalar(lambda x: -f(x), bounds=(peak_at - scale, peak_at + scale),
                                   method="bounded", options={"xatol": 1e-12 * scale})
    half = f(top.x) / 2
    lo = optimize.brentq(lambda x: f(x) - half, top.x - 20 * scale, top.x, xtol=1e-15 * scale)
    hi = optimize.brentq(lambda x: f(x) - half, top.x, top.x + 20 * scale, xtol=1e-15 * scale)
    return hi - lo, f(top.x)


def grid_curve(r, reach=200, per_width=400):
    """R sampled evenly over +-reach Darwin widths."""
    step = r.darwin / per_width
    n = int(round(reach * per_width))
    x = np.arange(-n, n + 1) * step
    return x, r(x), step


def sampled_fwhm(x, y):
    """FWHM of a sampled peak, crossings by cubic interpolation of the samples near them."""
    from scipy.interpolate import CubicSpline
    i = int(np.argmax(y))
    spline = CubicSpline(x[i - 400:i + 401], y[i - 400:i + 401])
    top = optimize.minimize_scalar(lambda t: -spline(t), bounds=(x[i - 1], x[i + 1]),
                                   method="bounded", options={"xatol": 1e-14})
    half = spline(top.x) / 2
    lo_i = i
    while y[lo_i] >= half:
        lo_i -= 1
    hi_i = i
    while y[hi_i] >= half:
        hi_i += 1
    cl = CubicSpline(x[lo_i - 5:lo_i + 6], y[lo_i - 5:lo_i + 6])
    ch = CubicSpline(x[hi_i - 5:hi_i + 6], y[hi_i - 5:hi_i + 6])
    lo = optimize.brentq(lambda t: cl(t) - half, x[lo_i], x[lo_i + 1])
    hi = optimize.brentq(lambda t: ch(t) - half, x[hi_i - 1], x[hi_i])
    return hi - lo


def correlation(y, step):
    return signal.fftconvolve(y, y[::-1], mode="same") * step


def convolution(y, step):
    return signal.fftconvolve(y, y, mode="same") * step


def harmonic_energy(coefficients, energy, order, base=(1, 1, 1)):
    """E_n of the order-n reflection at the fundamental's refraction-corrected angle."""
    fundamental = Reflection(coefficients, base, energy)
    target = fundamental.theta + fundamental.centre
    hkl = tuple(order * i for i in base)

    def angle(e):
        r = Reflection(coefficients, hkl, e)
        return r.theta + r.centre - target
    nominal = order * energy
    return optimize.brentq(angle, nominal * (1 - 1e-3), nominal * (1 + 1e-5), xtol=1e-9,
                           rtol=1e-15)


def darwin_ratio():
    """FWHM of the non-absorbing Darwin curve's correlation over its own, eta units."""
    step = 1e-4
    eta = np.arange(-400000, 400001) * step
    a = np.abs(eta)
    r = np.ones_like(eta)
    out = a > 1
    r[out] = (a[out] - np.sqrt(a[out] ** 2 - 1)) ** 2
    c = correlation(r, step)
    single = 2 * (3 / (2 * np.sqrt(2)))  # R = 1/2 at eta = 3 / (2 sqrt 2)
    return sampled_fwhm(eta, c) / single


def main():
    table = read_atomsf(ATOMSF)
    coefficients = table["SI"][0]
    out = sys.stdout
    out.write("# Monochromator figures computed by tests/core/monochromator/monochromator_reference.py;"
              " do not edit.\n")
    out.write("# darwin-correlation-ratio: FWHM of the non-absorbing Darwin curve's correlation "
              "over its own\n")
    out.write(f"darwin-correlation-ratio {darwin_ratio()!r}\n")
    energy = 8000.0
    out.write("# crystal energy_eV volume_A3 wavelength_A theta_B F0(re im) Fh(re im) F-h(re im), "
              "Si 111\n")
    r = Reflection(coefficients, (1, 1, 1), energy)
    scale = -R_E * r.wavelength ** 2 / (np.pi * A_SI ** 3)
    f0, fh, fhbar = r.chi0 / scale, r.chih / scale, r.chihbar / scale
    out.write(f"crystal {energy!r} {A_SI ** 3!r} {r.wavelength!r} {r.theta!r} {f0.real!r} "
              f"{f0.imag!r} {fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")
    out.write("# POLARISATION single-fwhm single-integral two-fwhm two-integral two-peak "
              "rocking-fwhm four-fwhm four-integral plus-plus-band-fwhm (radians; the band in "
              "relative energy)\n")
    for pol, pi in (("sigma", False), ("pi", True)):
        r = Reflection(coefficients, (1, 1, 1), energy, pi)
        w = r.darwin
        single, _ = fwhm(lambda x: float(r(x)), 0, w)
        two, peak2 = fwhm(lambda x: float(r(x)) ** 2, 0, w)
        four, _ = fwhm(lambda x: float(r(x)) ** 4, 0, w)
        x, y, step = grid_curve(r)
        rocking = sampled_fwhm(x, correlation(y, step))
        band = sampled_fwhm(x, convolution(y, step)) / (2 * np.tan(r.theta))
        out.write(f"{pol} {single!r} {r.integral(1)!r} {two!r} {r.integral(2)!r} {peak2!r} "
                  f"{rocking!r} {four!r} {r.integral(4)!r} {band!r}\n")
    out.write("# harmonic fundamental_eV order energy_eV (Si 111 and its orders)\n")
    for e in (8000.0, 12000.0, 20000.0):
        for n in (3, 4):
            out.write(f"harmonic {e!r} {n} {harmonic_energy(coefficients, e, n)!r}\n")
    # Detuning to half the sigma rocking curve of a white parallel beam, and the third
    # harmonic's rejection (passed band over the fundamental's) without and with it.
    r1 = Reflection(coefficients, (1, 1, 1), energy)
    e3 = harmonic_energy(coefficients, energy, 3)
    r3 = Reflection(coefficients, (3, 3, 3), e3)
    x1, y1, s1 = grid_curve(r1, reach=60, per_width=400)
    c1 = correlation(y1, s1)
    peak = int(np.argmax(c1))
    half = optimize.brentq(lambda d: np.interp(d, x1, c1) - c1.max() / 2, x1[peak],
                           x1[peak] + 3 * r1.darwin, xtol=1e-16)

    def passed(r, e, d):
        x, y, step = grid_curve(r, reach=60, per_width=400)
        return e / np.tan(r.theta) * step * np.dot(np.interp(x + d, x, y, left=0, right=0), y)
    tuned = passed(r3, e3, 0) / passed(r1, energy, 0)
    detuned = passed(r3, e3, half) / passed(r1, energy, half)
    out.write("# detuning fundamental_eV rotation_rad third-harmonic-rejection-tuned "
              "-detuned (sigma, white parallel beam)\n")
    out.write(f"detuning {energy!r} {half!r} {tuned!r} {detuned!r}\n")


if __name__ == "__main__":
    main()
