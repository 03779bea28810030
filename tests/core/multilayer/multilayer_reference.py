#!/usr/bin/python3
"""Expected specular reflectivities of layered mirrors at 8 keV, from
python3-xrayutilities' recursion (simpack.SpecularReflectivityModel) given the
same 1 - n = delta + i beta as the tests give the program:

    /usr/bin/python3 tests/core/multilayer/multilayer_reference.py \
        > tests/core/multilayer/multilayer_reference.txt

delta and beta come from xraylib (1 - Refractive_Index_Re, Refractive_Index_Im)
at the densities of the materials library; the model's own constants (its
chi0) are replaced by them, so the comparison is of the recursion alone. The
model keeps its layers from the substrate up, the roughness of each being that
of its top interface, as the program's. Bragg peaks of the periodic stacks from
the model's curve sampled finely around the peak: the maximum by a parabola
through the highest three samples, the full width at half maximum from the
crossings interpolated linearly.

Lines:
  wavelength LAMBDA[A]
  material NAME DELTA BETA
  case NAME
  layer MATERIAL THICKNESS[A] ROUGHNESS[A]     from the surface down
  substrate MATERIAL ROUGHNESS[A]
  point ALPHA[rad] R
  peak ORDER ANGLE[rad] R FWHM[rad]
  scan NAME ALPHA[rad]                         an energy scan of the case before
  energy ENERGY[eV] LAMBDA[A] R DELTA BETA ...  delta, beta of each material, in the
                                               order of the material lines
"""
import os
import sys

import numpy as np
import xraylib
import xrayutilities as xu

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from reference import half_maximum_width, parabola_top  # noqa: E402

ENERGY = 8000.0  # eV
# The energy scan: the rough W/B4C stack at a fixed grazing angle, through the L edges of W.
SCAN_ALPHA = 0.0175  # rad
SCAN_ENERGIES = [6000.0 + 250.0 * i for i in range(41)]  # eV
# Densities (g/cm^3) as data/materials.txt has them.
DENSITIES = {"Au": 19.3, "Si": 2.329, "W": 19.25, "B4C": 2.52}
FORMULAS = {"Au": "Au", "Si": "Si", "W": "W", "B4C": "B4C"}
W_B4C_PERIOD = [("W", 12.0, 3.0), ("B4C", 18.0, 3.0)]
CASES = [
    ("au-film", [("Au", 300.0, 5.0)], ("Si", 3.0), 0.06, 241, []),
    ("au-film-smooth", [("Au", 300.0, 0.0)], ("Si", 0.0), 0.06, 241, []),
    ("w-b4c", W_B4C_PERIOD * 50, ("Si", 3.0), 0.08, 321, [1, 2]),
    ("w-b4c-smooth", [(m, t, 0.0) for m, t, _ in W_B4C_PERIOD] * 50, ("Si", 0.0), 0.08, 321,
     [1, 2]),
]
PEAK_SAMPLES = 20001


def constants(energy=ENERGY):
    out = {}
    for name, density in DENSITIES.items():
        e = energy / 1000.0
        out[name] = (1 - xraylib.Refractive_Index_Re(FORMULAS[name], e, density),
                     xraylib.Refractive_Index_Im(FORMULAS[name], e, density))
    return out


def model(layers, substrate, optics, energy=ENERGY):
    """xrayutilities' model of the stack with our delta and beta."""
    def layer(name, thickness, roughness):
        material = xu.materials.Amorphous(FORMULAS[name], DENSITIES[name] * 1000.0)
        return xu.simpack.Layer(material, thickness, roughness=roughness)

    stack = layer(substrate[0], np.inf, substrate[1])
    for name, thickness, roughness in reversed(layers):
        stack = stack + layer(name, thickness, roughness)
    m = xu.simpack.SpecularReflectivityModel(xu.simpack.LayerStack("stack", stack),
                                             energy=energy)
    # Its cd is -chi0 / 2 = delta - i beta (its chi0 has Im > 0 for absorption).
    order = [substrate[0]] + [name for name, _, _ in reversed(layers)]
    m.cd = np.asarray([optics[name][0] - 1j * optics[name][1] for name in order])
    m._init_en = m.energy  # keep cd: init_cd recomputes only when the energy changes
    return m


def reflectivity(m, alpha):
    return m.simulate(np.degrees(np.asarray(alpha, dtype=float)))


def peak(m, wavelength, d, mean_delta, order):
    """Angle, height and FWHM of Bragg peak `order` of the model's curve."""
    def corrected(mm):
        return np.arcsin(np.sqrt((mm * wavelength / (2 * d)) ** 2 + 2 * mean_delta))

    alpha = np.linspace(corrected(order - 0.5), corrected(order + 0.5), PEAK_SAMPLES)
    r = reflectivity(m, alpha)
    inner = np.arange(1, len(r) - 1)
    local = inner[(r[inner] >= r[inner - 1]) & (r[inner] > r[inner + 1])]
    i = local[np.argmax(r[local])]
    top = parabola_top(alpha, r, i)
    height = float(reflectivity(m, [top])[0])
    return top, height, half_maximum_width(alpha, r, i, height)


def main():
    optics = constants()
    wavelength = xu.utilities.en2lam(ENERGY)
    print("# Written by tests/core/multilayer/multilayer_reference.py with xrayutilities "
          f"{xu.__version__} and xraylib {xraylib.__version__}; do not edit.")
    print(f"wavelength {wavelength!r}")
    for name, (delta, beta) in optics.items():
        print(f"material {name} {delta!r} {beta!r}")
    for name, layers, substrate, last, points, orders in CASES:
        print(f"case {name}")
        for material, thickness, roughness in layers:
            print(f"layer {material} {thickness!r} {roughness!r}")
        print(f"substrate {substrate[0]} {substrate[1]!r}")
        m = model(layers, substrate, optics)
        alpha = np.linspace(0, last, points)[1:]  # xrayutilities divides by zero at 0
        for a, r in zip(alpha, reflectivity(m, alpha)):
            print(f"point {a!r} {r!r}")
        if orders:
            period = layers[:2]
            d = sum(t for _, t, _ in period)
            mean_delta = sum(optics[mat][0] * t for mat, t, _ in period) / d
            for order in orders:
                top, height, width = peak(m, wavelength, d, mean_delta, order)
                print(f"peak {order} {top!r} {height!r} {width!r}")
        if name == "w-b4c":
            print(f"scan {name} {SCAN_ALPHA!r}")
            for energy in SCAN_ENERGIES:
                at = constants(energy)
                r = reflectivity(model(layers, substrate, at, energy), [SCAN_ALPHA])[0]
                print(f"energy {energy!r} {xu.utilities.en2lam(energy)!r} {r!r} " +
                      " ".join(f"{d!r} {b!r}" for d, b in at.values()))


if __name__ == "__main__":
    main()
