#!/usr/bin/python3
"""Expected Bragg-reflection widths and curves for the diffraction tests.

Structure factors from structure_factors.py (Cu-Kalfa1); chi_h = -r_e lambda^2 F_h / (pi V).
Two sets a case and polarisation, both from two_beam_reference.py:

- the usual form: the Darwin width formula, w / sqrt|b|, and FWHM and peak of
  python3-xrayutilities' two-beam model of a thick crystal
  (simpack.SimpleDynamicalCoplanarModel) with its chi_0, chi_h, chi_-h replaced by ours; it
  keeps only |c1|^2 on one branch, without |chi_h/chi_-h|, so GaAs, where that ratio is not
  1, comes from numpy's Darwin-Prins formula instead;
- the exact form: the incidence and exit widths of total reflection of the non-absorbing
  crystal from the quartic dispersion equation solved with numpy, and FWHM and peak of
  xrayutilities' 4x4 model (simpack.DynamicalModel) with our chi.

Peak and full width at half maximum from the sampled curve by linear interpolation of the
crossings; and, for the usual form to the last digits, of numpy's Darwin-Prins formula by
scipy's bounded minimisation (the peak) and Brent's method (the half-maximum points).

    /usr/bin/python3 tests/core/diffraction/bragg_curves.py > tests/core/diffraction/bragg_curves.txt
"""
import os
import sys

import numpy as np
import xrayutilities as xu
from scipy import optimize

import structure_factors as sfm
import two_beam_reference as ref

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from reference import R_E  # noqa: E402

LAMBDA = sfm.CU_KALFA1


def chi(f, volume):
    return -R_E * LAMBDA ** 2 * f / (np.pi * volume)


def xu_simple(material, hkl, inplane, normal, geometry, chis):
    """xrayutilities' simple two-beam model with our chi, and its theta_B and asymmetry."""
    energy = xu.utilities.lam2en(LAMBDA)
    exp = xu.HXRD(inplane, normal, en=energy)
    layer = xu.simpack.Layer(material, np.inf)
    model = xu.simpack.SimpleDynamicalCoplanarModel(layer, experiment=exp, energy=energy,
                                                      polarization="S")
    model.set_hkl(*hkl)
    t, hx, hz = model._prepare_dyncalculation(geometry)
    k = model.exp.k0
    theta = np.arcsin(np.sqrt(hx ** 2 + hz[0] ** 2) / 2 / k)
    asym = np.arctan2(hx, hz[0])
    chi0, chih, chihbar = chis
    c_pi = abs(np.cos(2 * theta))
    model.chi0 = np.array([chi0])
    model.chih = {"S": np.array([chih]), "P": np.array([chih * c_pi])}
    model.chimh = {"S": np.array([chihbar]), "P": np.array([chihbar * c_pi])}
    return model, theta, asym


def precise_lines(out, theta, phi, chis, width, centre):
    """FWHM and peak of the usual form's Darwin-Prins curve, found to the last digits."""
    for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
        w = width * factor

        def r(x):
            return float(ref.usual(np.array([x]), theta, phi, *chis, factor)[0][0])

        best = optimize.minimize_scalar(lambda x: -r(x), bounds=(centre - 2 * w, centre + 2 * w),
                                        method="bounded", options={"xatol": 1e-14 * w})
        peak = r(best.x)
        lo = optimize.brentq(lambda x: r(x) - peak / 2, centre - 8 * w, best.x, xtol=1e-16 * w,
                             rtol=8.9e-16)
        hi = optimize.brentq(lambda x: r(x) - peak / 2, best.x, centre + 8 * w, xtol=1e-16 * w,
                             rtol=8.9e-16)
        out.write(f"usual-{pol} {hi - lo!r} {peak!r}\n")


def exact_lines(out, theta, phi, chis, width, centre):
    """The exact form's widths and the 4x4 model's curve, sigma and pi."""
    chi0, chih, chihbar = chis
    modulus = np.sqrt(abs(chih * chihbar))
    for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
        w = width * factor
        inside = lambda x: ref.totally_reflected(theta, phi, chi0, modulus, factor, x)
        lo, hi = ref.total_range(inside, centre, w)
        exit_width = abs(ref.exit_angle(theta, phi, hi) - ref.exit_angle(theta, phi, lo))
        offset = centre + np.linspace(-4 * w, 4 * w, 8001)
        curve, _ = ref.xu_dynamical(LAMBDA, theta, phi, chi0, chih, chihbar, offset,
                                    "S" if pol == "sigma" else "P")
        peak, fwhm, _ = ref.measure(offset, curve)
        out.write(f"exact-{pol} {hi - lo!r} {exit_width!r} {fwhm!r} {peak!r}\n")


def main():
    table = sfm.read_atomsf(sfm.ATOMSF)
    out = sys.stdout
    out.write("# Bragg reflections computed by tests/core/diffraction/bragg_curves.py; do not edit.\n")
    out.write("# case NAME volume wavelength thetaB phi Re(F0) Im(F0) Re(Fh) Im(Fh) Re(F-h) Im(F-h)\n")
    out.write("# POLARISATION darwin-width incidence-width fwhm peak (radians): the usual form\n")
    out.write("# usual-POLARISATION fwhm peak: the usual form's curve to the last digits\n")
    out.write("# exact-POLARISATION incidence-width exit-width fwhm peak (radians): the exact form\n")
    si, ge, c, gaas = xu.materials.Si, xu.materials.Ge, xu.materials.C, xu.materials.GaAs
    cases = [
        ("Si-111", si, (1, 1, 1), (1, -1, 0), (1, 1, 1), "hi_lo"),
        ("Si-220", si, (2, 2, 0), (0, 0, 1), (1, 1, 0), "hi_lo"),
        ("Si-004", si, (0, 0, 4), (1, 1, 0), (0, 0, 1), "hi_lo"),
        ("Si-333", si, (3, 3, 3), (1, -1, 0), (1, 1, 1), "hi_lo"),
        ("Ge-111", ge, (1, 1, 1), (1, -1, 0), (1, 1, 1), "hi_lo"),
        ("C-111", c, (1, 1, 1), (1, -1, 0), (1, 1, 1), "hi_lo"),
        # Asymmetric: (1 1 3) from a (0 0 1) surface, grazing incidence and grazing exit.
        ("Si-113-grazing-in", si, (1, 1, 3), (1, 1, 0), (0, 0, 1), "lo_hi"),
        ("Si-113-grazing-out", si, (1, 1, 3), (1, 1, 0), (0, 0, 1), "hi_lo"),
        ("Ge-113-grazing-in", ge, (1, 1, 3), (1, 1, 0), (0, 0, 1), "lo_hi"),
        ("Ge-113-grazing-out", ge, (1, 1, 3), (1, 1, 0), (0, 0, 1), "hi_lo"),
    ]
    for name, material, hkl, inplane, normal, geometry in cases:
        sf = sfm.Sum(material, "Cu-Kalfa1", table)
        volume = material.lattice.UnitCellVolume()
        F0 = sf.forward()
        fh, fhbar = sf.pair(hkl)
        chis = (chi(F0, volume), chi(fh, volume), chi(fhbar, volume))
        model, theta, asym = xu_simple(material, hkl, material.Q(*inplane), material.Q(*normal),
                                       geometry, chis)
        # Our phi: incidence at theta_B - phi to the surface; xrayutilities' at theta_B + asym.
        phi = -asym
        gamma0, gammah = np.sin(theta - phi), np.sin(theta + phi)
        b = -gamma0 / gammah
        out.write(f"case {name} {volume!r} {LAMBDA!r} {theta!r} {phi!r} {F0.real!r} {F0.imag!r} "
                  f"{fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")
        sin2 = np.sin(2 * theta)
        darwin = 2 * np.sqrt(abs(chis[1] * chis[2])) / sin2
        centre = -chis[0].real * (1 + 1 / abs(b)) / (2 * sin2)
        for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
            width = factor * darwin / np.sqrt(abs(b))
            offset = centre + np.linspace(-4 * width, 4 * width, 40001)
            model.polarization = "S" if pol == "sigma" else "P"
            alphai = np.degrees(offset + theta + asym)
            curve = model.simulate(alphai, geometry=geometry, idxref=0)
            peak, fwhm, _ = ref.measure(offset, curve)
            out.write(f"{pol} {factor * darwin!r} {width!r} {fwhm!r} {peak!r}\n")
        precise_lines(out, theta, phi, chis, darwin / np.sqrt(abs(b)), centre)
        exact_lines(out, theta, phi, chis, darwin / np.sqrt(abs(b)), centre)

    # GaAs: the Darwin-Prins formula evaluated here, symmetric case.
    for hkl in ((1, 1, 1), (-1, -1, -1), (2, 0, 0)):
        sf = sfm.Sum(gaas, "Cu-Kalfa1", table)
        volume = gaas.lattice.UnitCellVolume()
        F0 = sf.forward()
        fh, fhbar = sf.pair(hkl)
        chis = (chi(F0, volume), chi(fh, volume), chi(fhbar, volume))
        theta = np.arcsin(LAMBDA * sf.s(hkl))
        name = "GaAs-" + "".join(str(abs(i)) if i >= 0 else "-" + str(-i) for i in hkl)
        out.write(f"case {name} {volume!r} {LAMBDA!r} {theta!r} 0.0 {F0.real!r} {F0.imag!r} "
                  f"{fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")
        sin2 = np.sin(2 * theta)
        darwin = 2 * np.sqrt(abs(chis[1] * chis[2])) / sin2
        for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
            offset = -chis[0].real / sin2 + np.linspace(-4 * factor * darwin, 4 * factor * darwin,
                                                        40001)
            curve, _ = ref.usual(offset, theta, 0.0, *chis, factor)
            peak, fwhm, _ = ref.measure(offset, curve)
            out.write(f"{pol} {factor * darwin!r} {factor * darwin!r} {fwhm!r} {peak!r}\n")
        precise_lines(out, theta, 0.0, chis, darwin, -chis[0].real / sin2)
        exact_lines(out, theta, 0.0, chis, darwin, -chis[0].real / sin2)


if __name__ == "__main__":
    main()
