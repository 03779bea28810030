#!/usr/bin/python3
"""Checks the two-beam numbers of `xtalyx reflect` and `xtalyx curve rocking` against
computations of their own (tests/core/diffraction/two_beam_reference.py: numpy's two-beam
solutions and xrayutilities' 4x4 model, chi computed here from the data file).

    check_twobeam.py PROGRAM [GROUP...]   (all groups without one)

- asymmetric widths of Si(113) and Ge(113) at 8048 eV for the incident and the reflected
  beam, grazing incidence and grazing exit;
- theta_B and sin(theta)/lambda in the table, CSV and JSON;
- Si(111) at 8048 eV with the beam 3, 1.5, 1, 0.5 and 0.2 deg to the surface against
  xrayutilities' 4x4 model, the last with its note; reciprocity of the grazing incident
  and the grazing reflected beam from 3 down to 0.05 deg, each against the exact form;
- Si(444) near backscattering (theta_B = 89.9 and 89.99 deg) against the exact solution;
- the symmetric Laue case of Si(220) at 20 and 60 keV, plates of 50, 200 and 1000 um
  and a thick one of 5 mm, against Zachariasen's Laue solution; thin Bragg plates of
  Si(004) against the 4x4 model; integrated reflectivity against its Darwin and
  kinematical limits; dE/E of Si(111) and Si(311) against published values;
- energy scans, a partly polarised beam, and the monochromator table of Si at 9.7 keV
  against a loop over reflect.

Each comparison prints its worst difference.
"""
import csv
import io
import json
import math
import os
import sys

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "core", "diffraction"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import two_beam_reference as ref  # noqa: E402
from reference import HC, Checks, read_atomsf, run as run_program  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
ATOMS = read_atomsf(os.path.join(HERE, "..", "..", "..", "data", "atomsf.dat"))
SI = ("Si", 5.431020511, 0.4632)  # the library's cell (CODATA 2018) and B (A^2)
GE = ("Ge", 5.657906, 0.565)  # Baker & Hart (1975) at 25 C and B (A^2)
check = Checks()
failures = check.failures


def run(*args):
    done = run_program(PROGRAM, *args, timeout=120)
    check(done.returncode == 0 and done.stderr == "",
          f"{' '.join(args)}: status 0, no message" + (f" ({done.stderr.strip()})"
                                                       if done.stderr else ""))
    return done.stdout


def json_rows(*args):
    return json.loads(run(*args, "--format", "json"))


def csv_rows(*args):
    return list(csv.DictReader(io.StringIO(run(*args, "--format", "csv"))))


def crystal(material, energy, hkl):
    name, a, b = material
    return ref.diamond_chi(ATOMS, name, a, b, energy, hkl)


def rel(a, b):
    return abs(a / b - 1)


def plane(hkl):
    return ",".join(str(i) for i in hkl)


def chi_agrees(row, chi0, chih, what):
    check(rel(row["chi0_re"], chi0.real) < 1e-9 and rel(row["chih_abs"], abs(chih)) < 1e-9,
          f"{what}: chi_0 and |chi_h| as computed here")


def usual_widths(theta, phi, chih, chihb, factor=1.0):
    g0, gh = math.sin(theta - phi), -math.sin(theta + phi)
    b = g0 / gh
    w = 2 * factor * math.sqrt(abs(chih * chihb)) / math.sin(2 * theta)
    return w, w / math.sqrt(abs(b)), w * math.sqrt(abs(b)), b


def exact_widths(theta, phi, chi0, chih, chihb, factor, start, width):
    """Incidence and exit widths of total reflection and its centre, the exact form."""
    modulus = math.sqrt(abs(chih * chihb))
    lo, hi = ref.total_range(
        lambda x: ref.totally_reflected(theta, phi, chi0, modulus, factor, x), start, width)
    exit_width = abs(ref.exit_angle(theta, phi, hi) - ref.exit_angle(theta, phi, lo))
    return hi - lo, exit_width, (hi + lo) / 2


# --- A: reflections told right ------------------------------------------------------------

def asymmetric_widths():
    """Si(113) and Ge(113) from a (001) surface, 25.2394 deg = atan(sqrt(2)/3) from the
    planes, at 8048 eV: the beam at theta_B -+ 25.24 deg to the surface."""
    worst = 0.0
    for material in (SI, GE):
        chi0, chih, chihb, theta, _ = crystal(material, 8048, (1, 1, 3))
        for phi_deg in (25.2394, -25.2394):
            phi = math.radians(phi_deg)
            row = json_rows("reflect", "--crystal", material[0], "--energy", "8048eV", "1,1,3",
                            "--asymmetry", str(phi_deg))[0]
            what = f"{material[0]}(113) asymmetry {phi_deg:+g} deg"
            chi_agrees(row, chi0, chih, what)
            for pol, factor in (("sigma", 1.0), ("pi", abs(math.cos(2 * theta)))):
                w, w_in, w_out, b = usual_widths(theta, phi, chih, chihb, factor)
                exact = "exact two-beam solution" in (row["note"] or "")
                if exact:
                    centre = (1 - b) * chi0.real / (2 * b * math.sin(2 * theta))
                    w_in, w_out, _ = exact_widths(theta, phi, chi0, chih, chihb, factor,
                                                  centre, w_in)
                got = (row[f"darwin_incidence_{pol}_urad"], row[f"darwin_exit_{pol}_urad"])
                diff = max(rel(got[0], w_in * 1e6), rel(got[1], w_out * 1e6))
                worst = max(worst, diff)
                check(rel(row[f"darwin_{pol}_urad"], w * 1e6) < 1e-9 and diff < 1e-5,
                      f"{what} {pol}: incidence {got[0]:.5g} urad, exit {got[1]:.5g} urad "
                      f"({'exact form' if exact else 'w / sqrt|b|, w sqrt|b|'}; usual "
                      f"formula {w / math.sqrt(abs(b)) * 1e6:.5g}, symmetric {w * 1e6:.5g})")
    print(f"    worst difference of the asymmetric widths: {worst:.2g}")


def bragg_angle_in_every_format():
    rows = json_rows("reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "111", "220")
    lines = csv_rows("reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "111", "220")
    table = run("reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "111", "220").splitlines()
    headings = table[0].split()
    column = headings.index("theta_B")
    good = True
    for i, hkl in enumerate(((1, 1, 1), (2, 2, 0))):
        d = SI[1] / math.sqrt(sum(h * h for h in hkl))
        theta = math.degrees(math.asin(1.540562 / (2 * d)))
        good &= rel(rows[i]["theta_deg"], theta) < 1e-12 and rel(rows[i]["stol_per_A"],
                                                                  1 / (2 * d)) < 1e-12
        good &= rel(float(lines[i]["theta_deg"]), theta) < 1e-12
        good &= float(table[2 + i].split()[column]) == float(f"{theta:.7g}")
    check(good, "theta_B and sin(theta)/lambda of Si 111 and 220 in JSON, CSV and the table")


def grazing():
    """Si(111) at 8048 eV, the beam at 3 ... 0.2 deg to the surface: sigma FWHM, peak and
    centre against xrayutilities' 4x4 model; Darwin width and shift against the exact
    form here; at 0.2 deg (below 1.5 critical angles) a note and no Darwin width."""
    chi0, chih, chihb, theta, wavelength = crystal(SI, 8048, (1, 1, 1))
    critical = math.sqrt(-chi0.real)
    for incidence in (3, 1.5, 1, 0.5, 0.2):
        phi = theta - math.radians(incidence)
        row = json_rows("reflect", "--crystal", "Si", "--energy", "8048eV", "111",
                        "--asymmetry", repr(math.degrees(phi)))[0]
        w, w_in, _, b = usual_widths(theta, phi, chih, chihb)
        centre = (1 - b) * chi0.real / (2 * b * math.sin(2 * theta))
        offsets = centre + np.linspace(-8 * w_in, 8 * w_in, 8001)
        curve, _ = ref.xu_dynamical(wavelength, theta, phi, chi0, chih, chihb, offsets)
        peak, fwhm, _ = ref.measure(offsets, curve)
        what = f"Si(111) at {incidence} deg incidence ({math.radians(incidence) / critical:.2g} " \
               "critical angles)"
        d_fwhm = rel(row["fwhm_sigma_urad"], fwhm * 1e6)
        d_peak = rel(row["peak_sigma"], peak)
        if math.radians(incidence) >= 1.5 * critical:
            width, _, middle = exact_widths(theta, phi, chi0, chih, chihb, 1.0, centre, w_in)
            d_width = rel(row["darwin_incidence_sigma_urad"], width * 1e6)
            d_shift = rel(row["shift_urad"], middle * 1e6)
            check(max(d_fwhm, d_peak, d_width, d_shift) < 0.02,
                  f"{what}: FWHM {row['fwhm_sigma_urad']:.5g} urad (4x4 {fwhm * 1e6:.5g}, "
                  f"{d_fwhm:.1e}), peak {row['peak_sigma']:.4f} ({d_peak:.1e}), Darwin width "
                  f"{row['darwin_incidence_sigma_urad']:.5g} ({d_width:.1e}), shift "
                  f"{row['shift_urad']:.5g} urad ({d_shift:.1e}); the usual form would give "
                  f"{w_in * 1e6:.5g} and {centre * 1e6:.5g}")
        else:
            # Here xrayutilities' analytic quartic loses digits (some of its points find no
            # two decaying roots): the curve is checked against the exact form evaluated
            # here, and against the 4x4 model to 3 %.
            exact, _ = ref.exact_half_space(offsets, theta, phi, chi0, chih, chihb)
            peak_x, fwhm_x, _ = ref.measure(offsets, exact)
            d_exact = max(rel(row["fwhm_sigma_urad"], fwhm_x * 1e6), rel(row["peak_sigma"], peak_x))
            check("within 1.5 critical angles" in row["note"]
                  and row["darwin_incidence_sigma_urad"] is None and row["shift_urad"] is None
                  and d_exact < 1e-3 and max(d_fwhm, d_peak) < 0.03,
                  f"{what}: the note, no Darwin width or shift; FWHM "
                  f"{row['fwhm_sigma_urad']:.5g} urad (exact form here {fwhm_x * 1e6:.5g}, 4x4 "
                  f"{fwhm * 1e6:.5g}, {d_fwhm:.1e}), peak {row['peak_sigma']:.4f} (here "
                  f"{peak_x:.4f}, 4x4 {peak:.4f}, {d_peak:.1e}; {np.sum(~np.isfinite(curve))} of "
                  f"its {len(curve)} points failed)")


def reciprocity():
    """Si(111) at 8048 eV with the beam from 3 deg down to 0.05 deg to the surface, as the
    incident beam (asymmetry phi) and as the reflected one (-phi): by reciprocity the
    two peaks are one; each curve's peak and FWHM, and the grazing incidence curve's
    centre, against the exact form here (its specular beams kept), scanned over the
    angles from the surface to a few critical angles beyond the refracted Bragg angle."""
    chi0, chih, chihb, theta, _ = crystal(SI, 8048, (1, 1, 1))
    critical = math.sqrt(-chi0.real)
    worst = {"reciprocity": 0.0, "exact": 0.0}
    for incidence in (3, 1, 0.5, 0.2, 0.1, 0.07, 0.05):
        a = math.radians(incidence)
        for sign in (1, -1):
            phi = sign * (theta - a)
            row = json_rows("reflect", "--crystal", "Si", "--energy", "8048eV", "111",
                            "--asymmetry", repr(math.degrees(phi)))[0]
            w, w_in, _, b = usual_widths(theta, phi, chih, chihb)
            # Every incidence angle from the surface to past the refracted Bragg angle
            # (sqrt(a^2 + theta_c^2) - a from theta_B), or the usual window.
            lo = max(-a, -8 * w_in) if sign > 0 else -8 * w_in
            hi = (math.sqrt(a * a + critical * critical) - a + 8 * w_in if sign > 0
                  else 8 * w_in)
            centre = (1 - b) * chi0.real / (2 * b * math.sin(2 * theta)) if sign < 0 else 0
            offsets = centre + np.linspace(lo * 0.999, hi, 8001)
            exact, _ = ref.exact_half_space(offsets, theta, phi, chi0, chih, chihb)
            peak, fwhm, middle = ref.measure(offsets, exact)
            d = max(rel(row["peak_sigma"], peak), rel(row["fwhm_sigma_urad"], fwhm * 1e6))
            worst["exact"] = max(worst["exact"], d)
            check(d < 1e-3, f"Si(111), the {'incident' if sign > 0 else 'reflected'} beam "
                  f"{incidence} deg to the surface ({a / critical:.2g} critical angles): peak "
                  f"{row['peak_sigma']:.5g}, FWHM {row['fwhm_sigma_urad']:.5g} urad (exact form "
                  f"here {peak:.5g}, {fwhm * 1e6:.5g} urad at {middle * 1e6:.5g} urad; {d:.1e})")
            if sign > 0:
                incident = row["peak_sigma"]
            else:
                d = rel(row["peak_sigma"], incident)
                worst["reciprocity"] = max(worst["reciprocity"], d)
                check(d < 1e-3, f"reciprocity at {incidence} deg: peak {incident:.6g} with the "
                      f"incident beam grazing, {row['peak_sigma']:.6g} with the reflected ({d:.1e})")
    print(f"reciprocity: worst {worst['reciprocity']:.1e}; against the exact form: worst "
          f"{worst['exact']:.1e}")
    # The curve of curve rocking is the exact one about its peak.
    phi = theta - math.radians(0.1)
    points = json_rows("curve", "rocking", "--crystal", "Si", "--energy", "8048eV", "111",
                       "--asymmetry", repr(math.degrees(phi)))
    offsets = np.array([p["offset_urad"] for p in points]) * 1e-6
    values = np.array([p["R_sigma"] for p in points])
    exact, _ = ref.exact_half_space(offsets, theta, phi, chi0, chih, chihb)
    top = int(np.argmax(values))
    check(0 < top < len(values) - 1 and values[0] < values[top] / 2 > values[-1]
          and np.max(abs(values - exact)) < 1e-9,
          f"curve rocking at 0.1 deg incidence: the exact curve, its peak {values[top]:.4f} at "
          f"{offsets[top] * 1e6:.5g} urad inside the window "
          f"{offsets[0] * 1e6:.5g} to {offsets[-1] * 1e6:.5g} urad")


def backscattering():
    """Si(444) at theta_B = 89.9 and 89.99 deg: no angle reaches the refraction-shifted
    reflection; the angular curve peaks at 90 deg, the energy widths come from the
    curve against E at 90 deg. The exact form here on fine grids."""
    d = SI[1] / math.sqrt(48)
    for theta_deg in (89.9, 89.99):
        energy = HC / (2 * d * math.sin(math.radians(theta_deg)))
        chi0, chih, chihb, theta, _ = crystal(SI, energy, (4, 4, 4))
        row = json_rows("reflect", "--crystal", "Si", "--energy", f"{energy!r}eV", "444")[0]
        offsets = np.linspace(math.radians(87) - theta, math.radians(93) - theta, 3001)
        curve, _ = ref.exact_half_space(offsets, theta, 0.0, chi0, chih, chihb)
        peak, fwhm, middle = ref.measure(offsets, curve)
        fixed = math.pi / 2 - theta
        relative = np.linspace(-2e-5, 3e-5, 2001)
        along, _ = ref.exact_half_space(fixed, theta, 0.0, chi0, chih, chihb, relative=relative)
        _, fwhm_e, centre_e = ref.measure(relative, along)
        # The integral over the energy: 200 widths about the centre, and beyond as much
        # again as over the outer half (the tails fall as 1 / dE^2).
        wide = centre_e + np.linspace(-100 * fwhm_e, 100 * fwhm_e, 40001)
        tails, _ = ref.exact_half_space(fixed, theta, 0.0, chi0, chih, chihb, relative=wide)
        outer = abs(wide - centre_e) > 50 * fwhm_e
        integral_e = (np.trapz(tails, wide) + np.trapz(tails[outer & (wide > centre_e)],
                                                       wide[outer & (wide > centre_e)])
                      + np.trapz(tails[outer & (wide < centre_e)], wide[outer & (wide < centre_e)]))
        modulus = math.sqrt(abs(chih * chihb))
        lo, hi = ref.total_range(
            lambda x: ref.totally_reflected(theta, 0.0, chi0, modulus, 1.0, fixed, x),
            centre_e, fwhm_e)
        differences = (rel(row["fwhm_sigma_urad"], fwhm * 1e6), rel(row["peak_sigma"], peak),
                       rel(row["fwhm_sigma_meV"], fwhm_e * energy * 1e3),
                       rel(row["darwin_incidence_sigma_meV"], (hi - lo) * energy * 1e3),
                       rel(row["integrated_sigma_urad"], np.trapz(curve, offsets) * 1e6),
                       rel(row["integrated_sigma_meV"], integral_e * energy * 1e3))
        print("    differences: " + ", ".join(f"{d:.1e}" for d in differences))
        check(abs(math.degrees(theta) - theta_deg) < 1e-3 and "no angle reaches it" in row["note"]
              and row["darwin_incidence_sigma_urad"] is None and max(differences) < 0.01
              and abs(math.degrees(theta + middle) - 90) < 1e-3,
              f"Si(444) at theta_B = {theta_deg} deg: FWHM {row['fwhm_sigma_urad']:.5g} urad, "
              f"peak {row['peak_sigma']:.4f} at 90 deg, in energy {row['fwhm_sigma_meV']:.4g} meV, "
              f"Darwin {row['darwin_incidence_sigma_meV']:.4g} meV, integrated "
              f"{row['integrated_sigma_urad']:.4g} urad and {row['integrated_sigma_meV']:.4g} meV; "
              "worst difference "
              f"{max(differences):.1e}; the note")


# --- B: beyond the thick Bragg crystal --------------------------------------------------------

def laue():
    """Si(220), symmetric Laue case, against Zachariasen's two wave fields evaluated here:
    the curve point by point, the Pendelloesung distance, the absorption of the two wave
    fields, the integrated reflectivity of a dense evaluation."""
    for energy in (20000, 60000):
        chi0, chih, chihb, theta, wavelength = crystal(SI, energy, (2, 2, 0))
        for microns in (50, 200, 1000, 5000):
            t = microns * 1e4
            rows = csv_rows("curve", "rocking", "--crystal", "Si", "--energy", f"{energy}eV",
                            "220", "--geometry", "laue", "--thickness", f"{microns}um",
                            "--points", "801")
            x = np.array([float(r["offset_urad"]) for r in rows]) * 1e-6
            worst = 0.0
            for pol, factor in (("sigma", 1.0), ("pi", abs(math.cos(2 * theta)))):
                r_ref, t_ref = ref.usual(x, theta, -math.pi / 2, chi0, chih, chihb, factor, t,
                                         wavelength, laue=True)
                worst = max(worst, np.max(abs(np.array([float(r[f"R_{pol}"]) for r in rows])
                                              - r_ref)),
                            np.max(abs(np.array([float(r[f"T_{pol}"]) for r in rows]) - t_ref)))
            row = json_rows("reflect", "--crystal", "Si", "--energy", f"{energy}eV", "220",
                            "--geometry", "laue", "--thickness", f"{microns}um")[0]
            pendel = wavelength * math.cos(theta) / abs(chih)
            k = 2 * math.pi / wavelength / math.cos(theta)
            weak = k * (-chi0.imag - abs(chih.imag))
            strong = k * (-chi0.imag + abs(chih.imag))
            w = 2 * abs(chih) / math.sin(2 * theta)
            fine = np.linspace(-64 * w, 64 * w, 800001)
            dense, _ = ref.usual(fine, theta, -math.pi / 2, chi0, chih, chihb, 1.0, t,
                                 wavelength, laue=True)
            integral = (np.trapz(dense, fine) + np.trapz(dense[fine > 32 * w], fine[fine > 32 * w])
                        + np.trapz(dense[fine < -32 * w], fine[fine < -32 * w]))
            d_int = rel(row["integrated_sigma_urad"], integral * 1e6)
            check(worst < 1e-9 and rel(row["pendelloesung_sigma_um"], pendel / 1e4) < 1e-9
                  and rel(row["mu_weak_field_sigma_per_cm"], weak * 1e8) < 1e-9
                  and rel(row["mu_strong_field_sigma_per_cm"], strong * 1e8) < 1e-9
                  and d_int < 2e-3,
                  f"Si(220) Laue at {energy / 1000:g} keV, {microns} um: R and T within "
                  f"{worst:.1e}; Lambda_0 {row['pendelloesung_sigma_um']:.4g} um, mu of the "
                  f"wave fields {row['mu_weak_field_sigma_per_cm']:.3g} and "
                  f"{row['mu_strong_field_sigma_per_cm']:.3g} 1/cm (mu {row['mu_photo_per_cm']:.3g}); "
                  f"integrated {row['integrated_sigma_urad']:.4g} urad ({d_int:.1e})")


def thin_bragg():
    """Si(004) plates of 1 and 10 um at 8048 eV against xrayutilities' 4x4 model (a plate
    on a substrate whose own reflection lies far away)."""
    chi0, chih, chihb, theta, wavelength = crystal(SI, 8048, (0, 0, 4))
    for microns in (1, 10):
        rows = csv_rows("curve", "rocking", "--crystal", "Si", "--energy", "8048eV", "004",
                        "--thickness", f"{microns}um", "--points", "1601", "--window", "30")
        x = np.array([float(r["offset_urad"]) for r in rows]) * 1e-6
        mine = np.array([float(r["R_sigma"]) for r in rows])
        theirs, _ = ref.xu_dynamical(wavelength, theta, 0.0, chi0, chih, chihb, x,
                                     thickness=microns * 1e4)
        good = np.isfinite(theirs)
        worst = np.max(abs(mine[good] - theirs[good]))
        row = json_rows("reflect", "--crystal", "Si", "--energy", "8048eV", "004",
                        "--thickness", f"{microns}um")[0]
        peak, fwhm, _ = ref.measure(x, theirs)
        check(worst < 2e-4 and rel(row["fwhm_sigma_urad"], fwhm * 1e6) < 0.01
              and rel(row["peak_sigma"], peak) < 1e-3,
              f"Si(004) {microns} um plate: R within {worst:.1e} of the 4x4 model; FWHM "
              f"{row['fwhm_sigma_urad']:.5g} urad ({fwhm * 1e6:.5g}), peak "
              f"{row['peak_sigma']:.4f} ({peak:.4f})")


def integrated_limits():
    """At 30 keV: thick, the integral of the Darwin-Prins curve with absorption evaluated
    here, below the Darwin limit (8/3) |chi_h| / sin 2 theta_B that it approaches as
    absorption vanishes (kappa = Im chi_0 / |chi_h| ~ 1e-2); thin, a 30 nm plate against
    the usual form's plate evaluated here and the kinematical Q t / gamma_0 with the
    plate's absorption, Q (1 - exp(-2 mu t / gamma_0)) / (2 mu) (Zachariasen 1945 sec. 3.7;
    doc/physics.md), which it meets to the dynamical correction (pi t / Lambda_0)^2 / 3."""

    def whole_line(x, curve, centre, half):
        """trapz over the samples and beyond them as much again as over the outer half."""
        total = np.trapz(curve, x)
        for side in (x > centre + half, x < centre - half):
            total += np.trapz(curve[side], x[side])
        return total

    for material, hkl in ((SI, (1, 1, 1)), (SI, (3, 3, 3)), (GE, (1, 1, 1))):
        chi0, chih, chihb, theta, wavelength = crystal(material, 30000, hkl)
        name = f"{material[0]}({''.join(map(str, hkl))})"
        thick = json_rows("reflect", "--crystal", material[0], "--energy", "30keV",
                          plane(hkl))[0]
        darwin = 8 / 3 * abs(chih) / math.sin(2 * theta)
        w = darwin * 3 / 4
        centre = -chi0.real / math.sin(2 * theta)
        x = centre + np.linspace(-2000 * w, 2000 * w, 4000001)
        curve, _ = ref.usual(x, theta, 0.0, chi0, chih, chihb)
        dense = whole_line(x, curve, centre, 1000 * w)
        t = 300  # Angstrom
        thin = json_rows("reflect", "--crystal", material[0], "--energy", "30keV", plane(hkl),
                         "--thickness", "30nm")[0]
        fringe = wavelength / (t * 2 * math.cos(theta))
        x = centre + np.linspace(-64 * fringe, 64 * fringe, 2000001)
        plate, _ = ref.usual(x, theta, 0.0, chi0, chih, chihb, 1.0, t, wavelength)
        thin_dense = whole_line(x, plate, centre, 32 * fringe)
        q = math.pi ** 2 * abs(chih) ** 2 / (wavelength * math.sin(2 * theta))
        mu = -2 * math.pi * chi0.imag / wavelength
        kinematical = q * (1 - math.exp(-2 * mu * t / math.sin(theta))) / (2 * mu)
        d_thick = rel(thick["integrated_sigma_urad"], dense * 1e6)
        d_thin = rel(thin["integrated_sigma_urad"], thin_dense * 1e6)
        d_kin = rel(thin["integrated_sigma_urad"], kinematical * 1e6)
        check(d_thick < 1e-4 and thick["integrated_sigma_urad"] < darwin * 1e6 and d_thin < 1e-4
              and d_kin < 1e-3,
              f"{name} at 30 keV: integrated {thick['integrated_sigma_urad']:.6g} urad, the curve "
              f"here {dense * 1e6:.6g} ({d_thick:.1e}), Darwin limit {darwin * 1e6:.5g}; 30 nm "
              f"{thin['integrated_sigma_urad']:.6g} urad, the plate here {thin_dense * 1e6:.6g} "
              f"({d_thin:.1e}), kinematical {kinematical * 1e6:.6g} ({d_kin:.1e})")


def energy_widths():
    """Published relative bandwidths of silicon monochromators: Si(111) 1.3e-4, Si(311)
    2.7e-5 (the Darwin width in energy, dE/E = w / tan theta_B, the same at every energy
    away from edges; the values in use differ by up to 10 %: plateau or FWHM, with or without
    the Debye-Waller factor). Within 10 % at 8 and 15 keV; dE = E dtheta / tan theta_B."""
    for hkl, published in (((1, 1, 1), 1.3e-4), ((3, 1, 1), 2.7e-5)):
        for energy in ("8keV", "15keV"):
            row = json_rows("reflect", "--crystal", "Si", "--energy", energy, plane(hkl))[0]
            tan = math.tan(math.radians(row["theta_deg"]))
            share = row["darwin_incidence_sigma_dE_over_E"]
            consistent = (rel(share, row["darwin_incidence_sigma_urad"] * 1e-6 / tan) < 1e-12
                          and rel(row["fwhm_sigma_meV"] * 1e-3 / row["energy_eV"],
                                  row["fwhm_sigma_urad"] * 1e-6 / tan) < 1e-12)
            check(rel(share, published) < 0.1 and rel(row["fwhm_sigma_dE_over_E"], published) < 0.1
                  and consistent,
                  f"Si({''.join(map(str, hkl))}) at {energy}: dE/E {share:.3g} (Darwin), "
                  f"{row['fwhm_sigma_dE_over_E']:.3g} (FWHM); published {published:.2g}")


def energy_scans():
    """Against E at the fixed angle theta_B + shift: the thick Bragg curve and a Laue
    plate, each point as the angular curve at the angle Bragg's law gives that energy
    (theta - theta_B(E)), chi as lambda^2, evaluated here."""
    for args, hkl, laue, t in ((("111",), (1, 1, 1), False, 0.0),
                               (("220", "--geometry", "laue", "--thickness", "100um"),
                                (2, 2, 0), True, 1e6)):
        e0 = 9700
        chi0, chih, chihb, theta, wavelength = crystal(SI, e0, hkl)
        rows = csv_rows("curve", "rocking", "--crystal", "Si", "--energy", "9.7keV", *args,
                        "--scan", "energy", "--points", "201")
        phi = -math.pi / 2 if laue else 0.0
        b = 1.0 if laue else -1.0
        shift = (1 - b) * chi0.real / (2 * b * math.sin(2 * theta))
        worst = 0.0
        for r in rows:
            energy = float(r["energy_eV"])
            s = (e0 / energy) ** 2
            theta_e = math.asin(wavelength * e0 / energy / (2 * SI[1] / math.sqrt(sum(
                i * i for i in hkl))))
            offset = theta + shift - theta_e
            value, _ = ref.usual(np.array([offset]), theta, phi, chi0 * s, chih * s, chihb * s,
                                 1.0, t, wavelength * e0 / energy, laue=laue)
            worst = max(worst, abs(float(r["R_sigma"]) - value[0]))
            good = abs(float(r["energy_offset_meV"]) - (energy - e0) * 1e3) < 1e-6
        check(worst < 2e-3 and good,
              f"{'Laue 100 um' if laue else 'thick Bragg'} Si({''.join(map(str, hkl))}) against "
              f"the energy at 9.7 keV: R within {worst:.1e}")


def polarisation():
    rows = csv_rows("curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1", "004",
                    "--polarisation", "0.5")
    worst = max(abs(float(r["R_beam"]) - (0.75 * float(r["R_sigma"]) + 0.25 * float(r["R_pi"])))
                for r in rows)
    row = json_rows("reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "004",
                    "--polarisation", "0.5")[0]
    mixed = 0.75 * row["integrated_sigma_urad"] + 0.25 * row["integrated_pi_urad"]
    check(worst < 1e-15 and rel(row["integrated_beam_urad"], mixed) < 1e-12
          and row["fwhm_pi_urad"] < row["fwhm_beam_urad"] < row["fwhm_sigma_urad"],
          "P = 0.5: R = 0.75 R_sigma + 0.25 R_pi, its integral, its FWHM between pi's and "
          "sigma's")


def monochromator_table():
    """reflect --all for Si at 9.7 keV: the families gemmi's space group allows with
    lambda < 2d, by decreasing d, each row as reflect gives it; weak ones marked."""
    rows = json_rows("reflect", "--crystal", "Si", "--energy", "9.7keV", "--all")
    wavelength = HC / 9700
    group = gemmi.SpaceGroup("F d -3 m:1")
    ops = group.operations()
    families = {}
    limit = int(2 * SI[1] / wavelength) + 1
    for h in range(-limit, limit + 1):
        for k in range(-limit, limit + 1):
            for l in range(-limit, limit + 1):
                if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]):
                    continue
                d = SI[1] / math.sqrt(h * h + k * k + l * l)
                if wavelength <= 2 * d:
                    families.setdefault(tuple(sorted((abs(h), abs(k), abs(l)))), d)
    expected = sorted(families.items(), key=lambda item: -item[1])
    got = [(tuple(sorted((abs(r["h"]), abs(r["k"]), abs(r["l"])))), r["d_A"]) for r in rows]
    check([e[0] for e in expected] == [g[0] for g in got]
          and all(rel(g[1], e[1]) < 1e-12 for e, g in zip(expected, got)),
          f"Si at 9.7 keV --all: the {len(expected)} families gemmi allows with theta_B < 90 deg, "
          "by decreasing d")
    same = True
    for r in rows:
        one = json_rows("reflect", "--crystal", "Si", "--energy", "9.7keV",
                        f"{r['h']},{r['k']},{r['l']}")[0]
        same &= one == r
    check(same, "every row of --all is what reflect gives for the reflection")
    weak = [r for r in rows if "weak" in (r["note"] or "")]
    check(any((abs(r["h"]), abs(r["k"]), abs(r["l"])) == (2, 2, 2) for r in weak)
          and all(r["peak_sigma"] is None for r in weak),
          f"weak reflections marked ({len(weak)}: 222 among them), without curve numbers")
    limited = json_rows("reflect", "--crystal", "Si", "--energy", "9.7keV", "--all",
                        "--theta-max", "45")
    check(all(r["theta_deg"] <= 45 for r in limited) and len(limited) < len(rows),
          "--theta-max 45 leaves out the reflections above 45 deg")


def geometry_notes():
    """Reflections whose Bragg angle cannot have the cut get a note naming it; the others
    are computed, status 0."""
    rows = json_rows("reflect", "--crystal", "Si", "--energy", "20keV", "--asymmetry", "20",
                     "111", "444")
    check("no Bragg case: theta_B = 5.6731 deg is below the asymmetry 20 deg" in rows[0]["note"]
          and rows[0]["fwhm_sigma_urad"] is None and rows[1]["fwhm_sigma_urad"] > 0
          and rows[1]["theta_deg"] > 20,
          "asymmetry 20 deg at 20 keV: (111) noted with its theta_B, (444) computed")


# Groups of checks, each run alone by CTest so that they run side by side.
GROUPS = {
    "widths": (asymmetric_widths, bragg_angle_in_every_format, energy_widths),
    "grazing": (grazing, reciprocity),
    "backscattering": (backscattering,),
    "laue": (laue, thin_bragg),
    "limits": (integrated_limits,),
    "tables": (energy_scans, polarisation, monochromator_table, geometry_notes),
}


def main():
    names = sys.argv[2:] or list(GROUPS)
    for name in names:
        if name not in GROUPS:
            sys.exit(f"unknown group {name}: expected one of {', '.join(GROUPS)}")
        for checks in GROUPS[name]:
            checks()
    if failures:
        print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
