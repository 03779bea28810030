#!/usr/bin/python3
"""Expected Bragg-reflection widths and curves for the diffraction tests.

Structure factors from structure_factors.py (Cu-Kalfa1); chi_h = -r_e lambda^2 F_h / (pi V).
The reflectivity curves of the centrosymmetric crystals come from python3-xrayutilities'
two-beam model of a thick crystal (simpack.SimpleDynamicalCoplanarModel) with its chi_0,
chi_h, chi_-h replaced by ours; it keeps only |c1|^2 on one branch, without |chi_h/chi_-h|,
so GaAs, where that ratio is not 1, is evaluated here with numpy from the Darwin-Prins
formula instead. Peak and full width at half maximum from the sampled curve by linear
interpolation of the crossings.

    /usr/bin/python3 tests/diffraction/bragg_curves.py > tests/diffraction/bragg_curves.txt
"""
import sys

import numpy as np
import xrayutilities as xu

import structure_factors as sfm

R_E = 2.817938e-5  # Angstrom, the program's value
LAMBDA = sfm.CU_KALFA1


def chi(f, volume):
    return -R_E * LAMBDA ** 2 * f / (np.pi * volume)


def measure(offset, curve):
    """Peak and FWHM of a sampled curve."""
    i = int(np.argmax(curve))
    peak, half = curve[i], curve[i] / 2
    lo = i
    while curve[lo] >= half:
        lo -= 1
    hi = i
    while curve[hi] >= half:
        hi += 1
    x_lo = np.interp(half, [curve[lo], curve[lo + 1]], [offset[lo], offset[lo + 1]])
    x_hi = np.interp(half, [curve[hi], curve[hi - 1]], [offset[hi], offset[hi - 1]])
    return peak, x_hi - x_lo


def xu_curves(material, hkl, inplane, normal, geometry, chis):
    """sigma and pi curves of xrayutilities' model against the incidence offset."""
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


def main():
    table = sfm.read_atomsf(sfm.ATOMSF)
    out = sys.stdout
    out.write("# Bragg reflections computed by tests/diffraction/bragg_curves.py; do not edit.\n")
    out.write("# case NAME volume wavelength thetaB phi Re(F0) Im(F0) Re(Fh) Im(Fh) Re(F-h) Im(F-h)\n")
    out.write("# POLARISATION darwin-width incidence-width fwhm peak (radians)\n")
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
    ]
    for name, material, hkl, inplane, normal, geometry in cases:
        sf = sfm.Sum(material, "Cu-Kalfa1", table)
        volume = material.lattice.UnitCellVolume()
        F0 = sf.forward()
        fh, fhbar = sf.pair(hkl)
        chis = (chi(F0, volume), chi(fh, volume), chi(fhbar, volume))
        model, theta, asym = xu_curves(material, hkl, material.Q(*inplane), material.Q(*normal),
                                       geometry, chis)
        # Our phi: incidence at theta_B - phi to the surface; xrayutilities' at theta_B + asym.
        phi = -asym
        gamma0, gammah = np.sin(theta - phi), np.sin(theta + phi)
        b = -gamma0 / gammah
        out.write(f"case {name} {volume!r} {LAMBDA!r} {theta!r} {phi!r} {F0.real!r} {F0.imag!r} "
                  f"{fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")
        sin2 = np.sin(2 * theta)
        for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
            darwin = 2 * factor * np.sqrt(abs(chis[1] * chis[2])) / sin2
            width = darwin / np.sqrt(abs(b))
            centre = -chis[0].real * (1 + 1 / abs(b)) / (2 * sin2)
            offset = centre + np.linspace(-4 * width, 4 * width, 40001)
            model.polarization = "S" if pol == "sigma" else "P"
            alphai = np.degrees(offset + theta + asym)
            curve = model.simulate(alphai, geometry=geometry, idxref=0)
            peak, fwhm = measure(offset, curve)
            out.write(f"{pol} {darwin!r} {width!r} {fwhm!r} {peak!r}\n")

    # GaAs: the Darwin-Prins formula evaluated here, symmetric case.
    for hkl in ((1, 1, 1), (-1, -1, -1), (2, 0, 0)):
        sf = sfm.Sum(gaas, "Cu-Kalfa1", table)
        volume = gaas.lattice.UnitCellVolume()
        F0 = sf.forward()
        fh, fhbar = sf.pair(hkl)
        chi0, chih, chihbar = chi(F0, volume), chi(fh, volume), chi(fhbar, volume)
        theta = np.arcsin(LAMBDA * sf.s(hkl))
        name = "GaAs-" + "".join(str(abs(i)) if i >= 0 else "-" + str(-i) for i in hkl)
        out.write(f"case {name} {volume!r} {LAMBDA!r} {theta!r} 0.0 {F0.real!r} {F0.imag!r} "
                  f"{fh.real!r} {fh.imag!r} {fhbar.real!r} {fhbar.imag!r}\n")
        sin2 = np.sin(2 * theta)
        for pol, factor in (("sigma", 1.0), ("pi", abs(np.cos(2 * theta)))):
            darwin = 2 * factor * np.sqrt(abs(chih * chihbar)) / sin2
            offset = -chi0.real / sin2 + np.linspace(-4 * darwin, 4 * darwin, 40001)
            eta = (offset * sin2 + chi0) / (factor * np.sqrt(chih * chihbar))
            root = np.sqrt(eta * eta - 1)
            ratio = np.minimum(abs(eta + root) ** 2, abs(eta - root) ** 2)
            curve = abs(chih / chihbar) * ratio
            peak, fwhm = measure(offset, curve)
            out.write(f"{pol} {darwin!r} {darwin!r} {fwhm!r} {peak!r}\n")


if __name__ == "__main__":
    main()
