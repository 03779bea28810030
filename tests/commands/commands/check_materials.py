#!/usr/bin/python3
"""Checks the commands of materials, filters, total attenuation and layered mirrors
through their CSV outputs, against xraylib, xrayutilities and formulas evaluated here.

    check_materials.py PROGRAM

- materials: the listing is data/materials.txt, read here with a parser of its own;
- optics --material: mu/rho total of H2O, Si and Pb at 5, 20 and 100 keV against
  xraylib's CS_Total_CP within 0.5 % (the attenuation data file is xraylib's cross
  sections on a grid, interpolated log-log: 0.3 %); mu/rho photo (4 pi beta / lambda
  from the Cromer-Liberman f'' of atomsf.dat) against CS_Photo_CP (Scofield) within
  5 %, the difference of the two sources there (1 to 4.4 %); a density in kg/m3, a
  formula with --density and a library name give the same numbers; delta and beta
  against xraylib's refractive index and mu_photo lambda / (4 pi); reflect's mu total
  of Si against CS_Total_CP times the crystal's density;
- filter: 25 um Al and 1 mm Be at 8 and 20 keV against exp(-mu t) from CS_Total_CP
  at the library's densities, to 0.5 % of mu t; the photoabsorbed fraction
  (CS_Photo/CS_Total)(1 - T); a stack's T the product of its foils', the photoabsorbed
  fraction of each foil after the ones before it; an air path; a formula with its
  density; curve transmission the same numbers;
- curve optics: the numbers of optics at each energy;
- curve mirror: a material's surface scanned in angle and in energy against the
  Fresnel formula with the delta, beta that optics and curve optics print; a 30 nm Au film on Si and a W/B4C
  multilayer (--stack) at 8 keV against xrayutilities' recursion
  (simpack.SpecularReflectivityModel) given the delta and beta that optics prints,
  within 1 % (xrayutilities drops (delta + i beta)^2 under its root: up to 0.1 % near
  a critical angle); the multilayer in energy at a fixed angle the same way;
- --peaks: the first two Bragg peaks of the multilayer against the maximum and the
  half-height width of xrayutilities' curve, and against d = m lambda / (2 sqrt(sin^2
  theta - 2 delta_mean)), Bragg's law corrected for refraction with delta from
  xraylib: the period within 1.5 % (first order: the dynamical shift of a strong
  peak, within its half width) and 0.1 % (second order);
- --peaks of orders the period's layers cancel (equal Ni and C layers: the even ones;
  12 A of W in 30 A: the fifth): no peak, a note why;
- no inf or nan: H at 8 keV without photoabsorption, a rough mirror at 0 mrad, delta
  not below 1 refused;
- --plot of filter and of --peaks: an SVG with the title, the legend, the peak marked;
  the examples of the new curves' help run.
Prints a line a check with the worst difference where there is one; fails if any fails.
"""
import csv
import functools
import io
import json
import math
import os
import re
import shutil
import sys
import tempfile

import numpy as np
import xraylib
import xrayutilities as xu

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import (HC, Checks, half_maximum_width, parabola_top,  # noqa: E402
                       run as run_program)

MATERIALS = os.path.join(HERE, "..", "..", "..", "data", "materials.txt")
PROGRAM = os.path.abspath(sys.argv[1])
check = Checks()
failures = check.failures
run = functools.partial(run_program, PROGRAM)


def rows(*args):
    done = run(*args, "--format", "csv")
    check(done.returncode == 0 and done.stderr == "",
          f"{' '.join(args)}: status {done.returncode} {done.stderr.strip()}")
    return [{k: value(v) for k, v in row.items()} for row in csv.DictReader(io.StringIO(done.stdout))]


def value(text):
    """A CSV field: None when empty, a number when it reads as one, else the text."""
    if text == "":
        return None
    return float(text) if re.fullmatch(r"[-+]?[0-9.]+([eE][-+]?[0-9]+)?", text) else text


def relative(a, b):
    return abs(a / b - 1)


def library():
    """name -> (aliases, formula, density) of data/materials.txt."""
    out = {}
    with open(MATERIALS, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, aliases, formula, density = line.split()[:4]
                out[name] = ([] if aliases == "-" else aliases.split(","), formula,
                             float(density))
    return out


LIBRARY = library()


def materials_listing():
    listed = rows("materials")
    check([r["name"] for r in listed] == list(LIBRARY), "materials: every line, in order")
    same = all(r["other_names"].split() == LIBRARY[r["name"]][0]
               and r["formula"] == LIBRARY[r["name"]][1]
               and r["density_g_per_cm3"] == LIBRARY[r["name"]][2] for r in listed)
    check(same, "materials: names, formula and density as the file has them")
    as_json = json.loads(run("materials", "--format", "json").stdout)
    check([o["name"] for o in as_json] == list(LIBRARY), "materials: the same in JSON")


def attenuation_against_xraylib():
    worst_total = worst_photo = 0
    for material, formula in (("H2O", "H2O"), ("Si", "Si"), ("Pb", "Pb")):
        density = LIBRARY[{"H2O": "water"}.get(material, material)][2]
        out = rows("optics", "--material", material, "--energy", "5keV,20keV,100keV")
        for row in out:
            e = row["energy_eV"] / 1000
            total, photo = xraylib.CS_Total_CP(formula, e), xraylib.CS_Photo_CP(formula, e)
            d_total = relative(row["mu_rho_total_cm2_per_g"], total)
            d_photo = relative(row["mu_rho_photo_cm2_per_g"], photo)
            worst_total, worst_photo = max(worst_total, d_total), max(worst_photo, d_photo)
            check(d_total < 5e-3, f"optics {material} {e:g} keV: mu/rho total "
                  f"{row['mu_rho_total_cm2_per_g']:.6g} against xraylib {total:.6g}")
            check(d_photo < 5e-2, f"optics {material} {e:g} keV: mu/rho photo "
                  f"{row['mu_rho_photo_cm2_per_g']:.6g} against xraylib {photo:.6g}")
            check(relative(row["density_g_per_cm3"], density) < 1e-12
                  and relative(row["mu_total_per_cm"], total * density) < 5e-3
                  and relative(row["attenuation_length_um"], 1e4 / row["mu_total_per_cm"]) < 1e-12
                  and relative(row["absorption_length_um"], 1e4 / row["mu_photo_per_cm"]) < 1e-12,
                  f"optics {material} {e:g} keV: mu = rho mu/rho at the library's density, "
                  "lengths 1/mu")
    print(f"    worst: mu/rho total {worst_total:.2%}, photo {worst_photo:.2%}")
    # H2O at 100 keV: the beam's loss is Compton scattering, not photoabsorption.
    water = rows("optics", "--material", "water", "--energy", "100keV")[0]
    check(water["attenuation_length_um"] < water["absorption_length_um"] / 50,
          "optics water 100 keV: attenuation length far below the absorption length")
    # One material four ways.
    ways = [("--material", "H2O", "--density", "1g/cm3"),
            ("--material", "water", "--density", "1000kg/m3"),
            ("--formula", "H2O", "--density", "1g/cm^3"),
            ("--material", "C3H6O", "--density", "0.79g/cm3")]
    got = [rows("optics", *w, "--energy", "8keV")[0] for w in ways]
    keys = ("delta", "beta", "mu_rho_total_cm2_per_g", "mu_total_per_cm", "density_g_per_cm3")
    check(all(relative(got[i][k], got[0][k]) < 1e-12 for i in (1, 2) for k in keys),
          "optics: --material H2O, water in kg/m3 and --formula H2O with --density agree")
    acetone = got[3]
    check(relative(acetone["mu_rho_total_cm2_per_g"], xraylib.CS_Total_CP("C3H6O", 8.0)) < 5e-3,
          "optics: a formula outside the library with its density")
    # Reflect's mu total: the crystal's density (from its cell) times mu/rho.
    si = rows("reflect", "--crystal", "Si", "--energy", "8keV", "111")[0]
    density = rows("crystals")
    rho = next(r["density_g_per_cm3"] for r in density if r["name"] == "Si")
    check(relative(si["mu_total_per_cm"], xraylib.CS_Total_CP("Si", 8.0) * rho) < 5e-3,
          f"reflect Si 8 keV: mu total {si['mu_total_per_cm']:.6g} 1/cm")


def optical_constants_against_xraylib():
    worst = {"delta": 0, "beta": 0}
    for material, formula, density in (("W", "W", 19.25), ("B4C", "B4C", 2.52),
                                       ("water", "H2O", 0.9982), ("Au", "Au", 19.3)):
        for row in rows("optics", "--material", material, "--energy", "8keV,17keV"):
            e = row["energy_eV"] / 1000
            delta = 1 - xraylib.Refractive_Index_Re(formula, e, density)
            # xraylib's Refractive_Index_Im holds scattering too; beta of photoabsorption
            # is mu_photo lambda / (4 pi).
            beta = xraylib.CS_Photo_CP(formula, e) * density * (HC / row["energy_eV"] * 1e-8) \
                / (4 * math.pi)
            worst["delta"] = max(worst["delta"], relative(row["delta"], delta))
            worst["beta"] = max(worst["beta"], relative(row["beta"], beta))
            # Cromer-Liberman's f' and xraylib's differ by tenths of an electron (delta:
            # 0.3 %), f'' and Scofield's photoabsorption by up to 6.3 % (B4C at 8 keV).
            check(relative(row["delta"], delta) < 1e-2 and relative(row["beta"], beta) < 7e-2,
                  f"optics {material} {e:g} keV: delta {row['delta']:.5g} beta {row['beta']:.4g}"
                  f" against xraylib {delta:.5g} {beta:.4g}")
    print(f"    worst: delta {worst['delta']:.2%}, beta {worst['beta']:.2%}")


def transmission(material, density, thickness_cm, e):
    return math.exp(-xraylib.CS_Total_CP(material, e) * density * thickness_cm)


def filters_against_xraylib():
    worst = 0
    for foil, formula, density, t in (("Al:25um", "Al", 2.7, 25e-4),
                                      ("Be:1mm", "Be", 1.85, 0.1)):
        for row in rows("filter", foil, "--energy", "8keV,20keV"):
            e = row["energy_eV"] / 1000
            depth = xraylib.CS_Total_CP(formula, e) * density * t
            error = abs(-math.log(row["transmission"]) / depth - 1)
            worst = max(worst, error)
            check(error < 5e-3, f"filter {foil} {e:g} keV: T {row['transmission']:.6g} against "
                  f"exp(-mu t) {math.exp(-depth):.6g}")
            absorbed = (xraylib.CS_Photo_CP(formula, e) / xraylib.CS_Total_CP(formula, e)
                        * (1 - math.exp(-depth)))
            check(relative(row["absorbed"], absorbed) < 1e-2
                  and abs(row["transmission"] + row["absorbed"] + row["scattered"] - 1) < 1e-12,
                  f"filter {foil} {e:g} keV: photoabsorbed {row['absorbed']:.5g} against "
                  f"{absorbed:.5g}, the rest scattered")
    print(f"    worst: {worst:.3%} of mu t")
    # The same foil in other units, and µm written with the micro sign.
    same = [rows("filter", f, "--energy", "8keV")[0]["transmission"]
            for f in ("Al:25um", "Al:0.025mm", "Al:25\u00b5m", "Al:250000A", "Al@2.7g/cm3:25um")]
    check(all(relative(t, same[0]) < 1e-12 for t in same), "filter: units of a thickness agree")
    # A stack: T the product, each foil's photoabsorbed fraction after the ones before.
    stack = rows("filter", "Al:25um", "Be:0.5mm", "Kapton:50um", "--air", "1m",
                 "--energy", "5keV:30keV:5keV")
    ok_product = ok_order = True
    for row in stack:
        e = row["energy_eV"] / 1000
        # Each foil's columns by its name as typed, the air path as air:LENGTH.
        parts = [("air:1m", "N1.56168O0.41958Ar0.00934C0.000314", LIBRARY["air"][2], 100.0),
                 ("Al:25um", "Al", 2.7, 25e-4), ("Be:0.5mm", "Be", 1.85, 0.05),
                 ("Kapton:50um", "C22H10N2O5", 1.42, 50e-4)]
        incident = 1.0
        for name, formula, density, t in parts:
            each = transmission(formula, density, t, e)
            absorbed = incident * (xraylib.CS_Photo_CP(formula, e)
                                   / xraylib.CS_Total_CP(formula, e)) * (1 - each)
            ok_order &= relative(row[f"transmission_{name}"], each) < 1e-2
            ok_order &= relative(row[f"absorbed_{name}"], absorbed) < 1e-2
            incident *= each
        product = math.prod(row[f"transmission_{p[0]}"] for p in parts)
        ok_product &= relative(row["transmission"], product) < 1e-12
        ok_product &= relative(row["transmission"], incident) < 1e-2
        ok_product &= relative(row["absorbed"], sum(row[f"absorbed_{p[0]}"] for p in parts)) \
            < 1e-12
    check(ok_product, "filter: a stack's T is the product of its foils', and xraylib's")
    check(ok_order, "filter: air first, then each foil after the ones before it (xraylib)")
    air = rows("filter", "air:1m", "Al:25um", "Be:0.5mm", "Kapton:50um",
               "--energy", "5keV:30keV:5keV")
    check(all(relative(a["transmission"], b["transmission"]) < 1e-12 for a, b in zip(stack, air)),
          "filter: --air 1m is the foil air:1m before the others")
    acetone = rows("filter", "C3H6O@0.79g/cm3:1mm", "--energy", "10keV")[0]
    check(relative(-math.log(acetone["transmission"]),
                   xraylib.CS_Total_CP("C3H6O", 10.0) * 0.79 * 0.1) < 5e-3,
          "filter: a formula with its density")
    curve = rows("curve", "transmission", "Al:25um", "Be:0.5mm", "Kapton:50um", "--air", "1m",
                 "--energy", "5keV:30keV:5keV")
    check(curve == stack, "curve transmission: the numbers of filter")


def optics_curve():
    curve = rows("curve", "optics", "--material", "Be", "--energy", "5keV:30keV:5keV")
    table = rows("optics", "--material", "Be", "--energy", "5keV:30keV:5keV")
    check(len(curve) == 6 and all(c[k] == t[k] for c, t in zip(curve, table)
                                  for k in ("delta", "beta", "absorption_length_um",
                                            "attenuation_length_um")),
          "curve optics: the numbers of optics at each energy")
    check(all(relative(c["critical_angle_mrad"], 1e3 * math.sqrt(2 * c["delta"])) < 1e-12
              for c in curve), "curve optics: critical angle sqrt(2 delta) in mrad")


def fresnel(delta, beta, alpha):
    q = np.sqrt(alpha ** 2 - 2 * delta + 2j * beta)
    return abs((alpha - q) / (alpha + q)) ** 2


def surface_energy_scan():
    scan = rows("curve", "mirror", "--material", "Pt", "--scan", "energy", "--angle", "4mrad",
                "--energy", "5keV:25keV:1keV")
    constants = rows("curve", "optics", "--material", "Pt", "--energy", "5keV:25keV:1keV")
    worst = max(relative(s["R"], fresnel(c["delta"], c["beta"], 4e-3))
                for s, c in zip(scan, constants))
    check(len(scan) == 21 and worst < 1e-9,
          f"curve mirror --scan energy: Pt at 4 mrad, the Fresnel formula (worst {worst:.1e})")
    angles = rows("curve", "mirror", "--material", "Au", "--density", "19.3g/cm3",
                  "--energy", "8keV")
    au = rows("optics", "--material", "Au", "--energy", "8keV")[0]
    worst = max(relative(a["R"], fresnel(au["delta"], au["beta"], a["grazing_angle_mrad"] / 1e3))
                for a in angles[1:])
    check(len(angles) == 301 and worst < 1e-9,
          f"curve mirror --material Au: 0 to 3 critical angles, the Fresnel formula (worst "
          f"{worst:.1e})")


def constants_at(material, energies):
    """(delta, beta) that optics prints for a library material at each energy, eV."""
    out = rows("optics", "--material", material, "--energy",
               ",".join(f"{e!r}eV" for e in energies))
    return [(r["delta"], r["beta"]) for r in out]


def xu_model(layers, substrate, energy):
    """xrayutilities' model of layers [(delta, beta, thickness A, roughness A)] from the
    top on a substrate (delta, beta, roughness), given these constants."""
    def layer(thickness, roughness):
        return xu.simpack.Layer(xu.materials.Amorphous("Si", 2330.0), thickness,
                                roughness=roughness)

    stack = layer(np.inf, substrate[2])
    for _, _, t, r in reversed(layers):
        stack = stack + layer(t, r)
    m = xu.simpack.SpecularReflectivityModel(xu.simpack.LayerStack("stack", stack),
                                             energy=energy)
    # Its cd is -chi0 / 2 = delta - i beta, from the substrate up; keep it: the model
    # recomputes it only when the energy changes.
    order = [substrate] + list(reversed(layers))
    m.cd = np.asarray([d - 1j * b for d, b, *_ in order])
    m._init_en = m.energy
    return m


def xu_reflectivity(m, mrad):
    return m.simulate(np.degrees(np.asarray(mrad, dtype=float) / 1e3))


W_B4C = "[W:1.2nm:0.3nm/B4C:1.8nm:0.3nm]x50 on Si:0.3nm"


def w_b4c_layers(energy):
    (w, b4c, si) = constants_at_many(("W", "B4C", "Si"), [energy])
    return [(*w[0], 12.0, 3.0), (*b4c[0], 18.0, 3.0)] * 50, (*si[0], 3.0)


def constants_at_many(materials, energies):
    return [constants_at(m, energies) for m in materials]


def stacks_against_xrayutilities():
    energy = 8000.0
    (au, si) = constants_at_many(("Au", "Si"), [energy])
    cases = [
        ("Au:30nm on Si", [(*au[0], 300.0, 0.0)], (*si[0], 0.0)),
        ("Au:30nm:0.5nm on Si:0.3nm", [(*au[0], 300.0, 5.0)], (*si[0], 3.0)),
        (W_B4C, *w_b4c_layers(energy)),
    ]
    for text, layers, substrate in cases:
        out = rows("curve", "mirror", "--stack", text, "--energy", "8keV")
        mrad = np.array([r["grazing_angle_mrad"] for r in out])
        got = np.array([r["R"] for r in out])
        check(len(out) == 1001 and mrad[0] == 0 and got[0] == 1,
              f"--stack '{text}': 1001 angles from 0, R(0) = 1")
        want = xu_reflectivity(xu_model(layers, substrate, energy), mrad[1:])
        worst = float(np.max(np.abs(got[1:] / want - 1)))
        check(worst < 1e-2, f"--stack '{text}' at 8 keV, 0 to {mrad[-1]:.4g} mrad: "
              f"xrayutilities' curve (worst {worst:.3%})")
    # The multilayer in energy at 17.5 mrad, through the L edges of tungsten.
    energies = [6000.0 + 500.0 * i for i in range(21)]
    scan = rows("curve", "mirror", "--stack", W_B4C, "--scan", "energy", "--angle", "17.5mrad",
                "--energy", "6keV:16keV:0.5keV")
    (w, b4c, si) = constants_at_many(("W", "B4C", "Si"), energies)
    worst = 0
    for i, row in enumerate(scan):
        layers = [(*w[i], 12.0, 3.0), (*b4c[i], 18.0, 3.0)] * 50
        m = xu_model(layers, (*si[i], 3.0), energies[i])
        worst = max(worst, abs(row["R"] / xu_reflectivity(m, [17.5])[0] - 1))
    check(len(scan) == 21 and worst < 1e-2,
          f"--stack --scan energy at 17.5 mrad, 6 to 16 keV: xrayutilities (worst {worst:.3%})")


def xu_peak(m, low, high):
    """Angle (mrad), height and FWHM (mrad) of the highest maximum of the model's curve
    between two angles: sampled finely, the top by a parabola, the half-height
    crossings interpolated."""
    mrad = np.linspace(low, high, 20001)
    r = xu_reflectivity(m, mrad)
    i = int(np.argmax(r))
    return parabola_top(mrad, r, i), r[i], half_maximum_width(mrad, r, i)


def bragg_peaks():
    energy = 8000.0
    wavelength = HC / energy
    peaks = rows("curve", "mirror", "--stack", W_B4C, "--energy", "8keV", "--peaks", "1,2")
    check([p["order"] for p in peaks] == [1, 2] and all(p["period_A"] == 30 for p in peaks),
          "--peaks 1,2: a row an order, the period 30 A")
    # delta_mean from xraylib at the library's densities: independent of the program.
    delta = {f: 1 - xraylib.Refractive_Index_Re(f, energy / 1000, rho)
             for f, rho in (("W", 19.25), ("B4C", 2.52))}
    mean = (12 * delta["W"] + 18 * delta["B4C"]) / 30
    layers, substrate = w_b4c_layers(energy)
    m = xu_model(layers, substrate, energy)
    for p in peaks:
        order = int(p["order"])
        theta = p["peak_angle_mrad"] / 1e3
        d = order * wavelength / (2 * math.sqrt(math.sin(theta) ** 2 - 2 * mean))
        check(abs(d / 30 - 1) < (1.5e-2 if order == 1 else 1e-3),
              f"Bragg peak {order} at {p['peak_angle_mrad']:.6g} mrad: d = m lambda / (2 sqrt("
              f"sin^2 theta - 2 delta)) = {d:.5g} A")
        estimate = 1e3 * math.asin(math.sqrt((order * wavelength / 60) ** 2 + 2 * mean))
        check(abs(p["peak_angle_mrad"] - estimate) < p["fwhm_mrad"] / 2
              and relative(p["bragg_refracted_mrad"], estimate) < 1e-3
              and relative(p["bragg_mrad"], 1e3 * math.asin(order * wavelength / 60)) < 1e-12,
              f"Bragg peak {order}: within its half width of Bragg's law with refraction "
              f"({estimate:.6g} mrad)")
        top, height, width = xu_peak(m, 0.9 * p["peak_angle_mrad"], 1.1 * p["peak_angle_mrad"])
        check(relative(p["peak_angle_mrad"], top) < 2e-5 and relative(p["R_peak"], height) < 1e-3
              and relative(p["fwhm_mrad"], width) < 1e-3,
              f"Bragg peak {order} against xrayutilities' curve: angle, R, FWHM within "
              f"{relative(p['peak_angle_mrad'], top):.1e}, {relative(p['R_peak'], height):.1e}, "
              f"{relative(p['fwhm_mrad'], width):.1e}")


def suppressed_orders():
    """Equal layers cancel the even orders, 12 A of W in a 30 A period the fifth (the
    period's structure factor sin(pi m t_W / d) / (pi m)): such an order's row has no peak,
    and says why, where a fringe of the stack used to stand as its peak."""
    for stack, orders, cancelled in (("[Ni:2.5nm/graphite:2.5nm]x30 on Si", "1,2,3,4", {2, 4}),
                                     (W_B4C, "4,5", {5})):
        peaks = rows("curve", "mirror", "--stack", stack, "--energy", "8keV", "--peaks", orders)
        for p in peaks:
            gone = int(p["order"]) in cancelled
            empty = all(p[k] is None for k in ("peak_angle_mrad", "R_peak", "fwhm_mrad"))
            said = f"order {int(p['order'])} suppressed" in (p.get("note") or "")
            check(empty == gone and said == gone
                  and (gone or abs(p["peak_angle_mrad"] - p["bragg_refracted_mrad"])
                       < p["fwhm_mrad"]),
                  f"{stack}, order {int(p['order'])}: " + (
                      "no peak, and the note says the period cancels it" if gone else
                      f"a peak within its width of {p['bragg_refracted_mrad']:.6g} mrad"))


def no_number_that_is_none():
    """Where a quantity does not exist it is empty, null or "-" with a note saying why,
    never inf or nan: hydrogen at 8 keV (f'' = 0: no photoabsorption, no absorption
    length); a mirror of W on Si with 100 nm of substrate roughness at 0 mrad reflects
    wholly (r = -1 at the surface, whatever lies below); and delta not below 1 (1e8 Si
    atoms in a 5.43 A cell, delta = r_e lambda^2 N (Z + f') / (2 pi V) with xraylib's f';
    a mirror or a stack's layer of silicon at 1e8 g/cm3) is refused with its value, the
    model of X-ray optics not holding there."""
    h = rows("optics", "--formula", "H", "--density", "0.09g/cm3", "--energy", "8keV")[0]
    table = run("optics", "--formula", "H", "--density", "0.09g/cm3", "--energy", "8keV").stdout
    data = json.loads(run("optics", "--formula", "H", "--density", "0.09g/cm3", "--energy",
                          "8keV", "--format", "json").stdout)[0]
    check(h["absorption_length_um"] is None and data["absorption_length_um"] is None
          and "no absorption length" in h["note"] and "inf" not in table and "nan" not in table,
          "optics of H at 8 keV: no absorption length, empty and null, and the note says why")
    mirror = rows("curve", "mirror", "--stack", "W:1.2nm on Si:100nm", "--energy", "8keV",
                  "--angles", "0:10mrad:5mrad")
    check(mirror[0]["R"] == 1 and all(0 <= row["R"] <= 1 for row in mirror),
          "W on Si with 100 nm roughness: R = 1 at 0 mrad, between 0 and 1 beyond")
    energy = 8.0
    wavelength = HC / (energy * 1000)
    delta = (2.817938e-5 * wavelength ** 2 * 99999999 * (14 + xraylib.Fi(14, energy))
             / (2 * math.pi * 5.43 ** 3))
    done = run("optics", "--formula", "Si99999999", "--cell", "5.43", "--energy", "8keV")
    said = re.search(r"delta = ([0-9.e+]+), not below 1", done.stderr)
    check(done.returncode == 2 and done.stdout == "" and said
          and relative(float(said.group(1)), delta) < 1e-2,
          f"Si99999999 in a 5.43 A cell: refused, delta {said.group(1) if said else None} "
          f"(here {delta:.4g})")
    # The same for a mirror's surface and a stack's layer: silicon at 1e8 g/cm3 (N = rho N_A / M
    # atoms per cm3, 1e-24 of them per A^3), refused before the recursion takes it.
    dense = (2.817938e-5 * wavelength ** 2 * 1e8 * 6.02214076e23 / xraylib.AtomicWeight(14)
             * 1e-24 * (14 + xraylib.Fi(14, energy)) / (2 * math.pi))
    for args, said in ((("--formula", "Si", "--density", "1e8g/cm3"), r"Si at 8000 eV: delta = "),
                       (("--stack", "Si@1e8g/cm3:1nm on Si"),
                        r"--stack 'Si@1e8g/cm3:1nm on Si' at 8000 eV: layer 1: a delta of ")):
        done = run("curve", "mirror", *args, "--energy", "8keV", "--angles", "0:10mrad:5mrad")
        value = re.search(re.escape(said) + r"([0-9.e+]+)", done.stderr)
        check(done.returncode == 2 and done.stdout == "" and value
              and relative(float(value.group(1)), dense) < 1e-2,
              f"curve mirror {' '.join(args)}: refused, delta "
              f"{value.group(1) if value else done.stderr.strip()} (here {dense:.4g})")


def pictures():
    if not os.environ.get("XTALYX_GNUPLOT") and shutil.which("gnuplot") is None:
        print("gnuplot is not installed: the pictures are not checked")
        return
    for curve in ("optics", "transmission"):
        example = re.search(r"Example:\n  xtalyx (.*)\n", run("curve", curve, "--help").stdout)
        ran = run(*example.group(1).split()) if example else None
        check(ran is not None and ran.returncode == 0 and ran.stdout and not ran.stderr,
              f"curve {curve}: the example of its help runs")
    with tempfile.TemporaryDirectory() as work:
        for args, words in ((["filter", "Al:25um", "Be:0.5mm", "--energy", "5keV:30keV:1keV"],
                             ["Transmission of Al:25um + Be:0.5mm", "photoabsorbed"]),
                            (["curve", "mirror", "--stack", W_B4C, "--energy", "8keV",
                              "--peaks", "1"], ["Bragg peak 1", "reflectivity"])):
            path = os.path.join(work, "p.svg")
            done = run(*args, "--plot", path, cwd=work)
            with open(path, encoding="utf-8") as f:
                svg = f.read()
            check(done.returncode == 0 and all(w in svg for w in words),
                  f"{args[0]} --plot: an SVG with {words}")


materials_listing()
attenuation_against_xraylib()
optical_constants_against_xraylib()
filters_against_xraylib()
optics_curve()
surface_energy_scan()
stacks_against_xrayutilities()
bragg_peaks()
suppressed_orders()
no_number_that_is_none()
pictures()
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
