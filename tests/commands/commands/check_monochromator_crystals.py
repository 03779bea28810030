#!/usr/bin/python3
"""Checks `xtalyx monochromator` with crystals at a temperature, f' f'' of another source,
mosaic crystals and bent ones, through its JSON, against the program's single-crystal results
(reflect, curve rocking), which their own checks hold to independent references, composed here
with numpy.

    check_monochromator_crystals.py PROGRAM

- the first bounce of a crystal at a temperature, with a Debye temperature, with f' f'' of
  Chantler's or Kissel's tables, is reflect's crystal with the same options (Bragg angle,
  acceptance, peak); the second crystal of --second keeps them; a cooled Si 333 pair moves
  its angle from 295 K to 80 K as reflect does, by more than three Darwin widths;
- a mosaic graphite 002 pair (+,-) at 8 keV, 1 mm: its first bounce is reflect --mosaic's
  curve (peak, width, integral), the pair's curve the product of curve rocking --mosaic's
  curves at the deviations a ray meets (each block mirrors the ray it reflects: a ray a off
  the centre meets the second crystal a off the other way), its peak, acceptance, integral,
  and against the energy at a fixed angle R(c + e tan theta_B) R(c - e tan theta_B);
- a bent plate of 1000 km passes the flat plate's pair within 1e-3; one of 1 m keeps the
  integral of reflect's bent crystal (its fringes averaged); the solver's work weighed before
  it runs, the harmonics' curves included.
"""
import functools
import json
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import Checks, half_maximum_width, json_rows, run as run_program  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
URAD = 1e-6
check = Checks()
run = functools.partial(run_program, PROGRAM)
rows = functools.partial(json_rows, PROGRAM, check)


def row(table, order, bounces):
    return next((r for r in table if r["order"] == order and r["bounces"] == bounces), None)


def near(x, want, tolerance):
    return x is not None and want is not None and abs(x / want - 1) < tolerance


def reflect(crystal, energy, hkl, *options):
    got = rows("reflect", "--crystal", crystal, "--energy", energy, *options, hkl)
    return got[0] if got else {}


def mono(crystal, energy, hkl, *options):
    return rows("monochromator", "--crystal", crystal, "--energy", energy,
                "--rocking-points", "0", *options, hkl)


def crystal_options():
    """The first bounce is reflect's crystal with the same options; --second keeps them."""
    cases = [
        ("Si", "8048eV", "333", ["--temperature", "80K"]),
        ("Si", "8048eV", "333", ["--temperature", "80K", "--debye-temperature", "400K"]),
        ("Si", "8048eV", "333", ["--temperature", "600K", "--fprime-source", "kissel"]),
        ("Ge", "11.2keV", "111", ["--fprime-source", "chantler"]),
        ("Ge", "11.2keV", "111", ["--fprime-source", "kissel", "--temperature", "120K"]),
    ]
    for crystal, energy, hkl, options in cases:
        first = row(mono(crystal, energy, hkl, *options), 1, 1) or {}
        single = reflect(crystal, energy, hkl, *options)
        plain = reflect(crystal, energy, hkl)
        same = (near(first.get("theta_deg"), single.get("theta_deg"), 1e-12)
                and near(first.get("acceptance_sigma_urad"), single.get("fwhm_sigma_urad"), 1e-6)
                and near(first.get("peak_sigma"), single.get("peak_sigma"), 1e-6))
        moved = not near(single.get("fwhm_sigma_urad"), plain.get("fwhm_sigma_urad"), 1e-4) or \
            not near(single.get("theta_deg"), plain.get("theta_deg"), 1e-7)
        check(same and moved,
              f"{crystal} {hkl} at {energy} {' '.join(options)}: first bounce theta "
              f"{first.get('theta_deg')}, acceptance {first.get('acceptance_sigma_urad')} urad, "
              f"peak {first.get('peak_sigma')}; reflect {single.get('theta_deg')}, "
              f"{single.get('fwhm_sigma_urad')}, {single.get('peak_sigma')} (without the "
              f"options {plain.get('theta_deg')}, {plain.get('fwhm_sigma_urad')})")
    # The second crystal keeps the first's temperature and source.
    pair = mono("Si", "11.2keV", "111", "--second", "Ge:111", "--temperature", "120K",
                "--fprime-source", "chantler")
    second = row(pair, 1, 2) or {}
    ge = reflect("Ge", "11.2keV", "111", "--temperature", "120K", "--fprime-source", "chantler")
    check(near(second.get("theta_deg"), ge.get("theta_deg"), 1e-12)
          and "Chantler" in (second.get("note") or ""),
          f"--second Ge:111 at 120 K with Chantler's f' f'': theta {second.get('theta_deg')}, "
          f"reflect's {ge.get('theta_deg')}; note {second.get('note')!r}")


def cooled_pair():
    """A cooled Si 333 pair moves its angle as reflect does, by more than 3 Darwin widths."""
    at = {t: (row(mono("Si", "8048eV", "333", "--temperature", t), 1, 2) or {},
              reflect("Si", "8048eV", "333", "--temperature", t)) for t in ("295K", "80K")}
    moved = math.radians(at["80K"][0]["theta_deg"] - at["295K"][0]["theta_deg"])
    want = math.radians(at["80K"][1]["theta_deg"] - at["295K"][1]["theta_deg"])
    width = at["80K"][1]["fwhm_sigma_urad"] * URAD
    check(near(moved, want, 1e-6) and abs(moved) > 3 * width,
          f"Si 333 pair at 8048 eV from 295 K to 80 K: theta moves {moved / URAD:.4g} urad, "
          f"reflect's {want / URAD:.4g} urad, {abs(moved) / width:.3g} Darwin widths")


def mosaic_curve(crystal, energy, hkl, *options):
    done = run("curve", "rocking", "--crystal", crystal, "--energy", energy, "--points", "20001",
               "--window", "40",
               *options, hkl, "--format", "json")
    curve = json.loads(done.stdout)
    x = np.array([r["offset_urad"] for r in curve]) * URAD
    return x, {p: np.array([r[f"R_{p}"] for r in curve]) for p in ("sigma", "pi")}


def mosaic_pairs():
    """Mosaic pairs (+,-) from curve rocking --mosaic's curves composed with numpy."""
    cases = [("graphite", "8keV", "002", ["--thickness", "1mm", "--mosaic", "0.4"]),
             ("graphite", "8keV", "002", ["--thickness", "1mm", "--mosaic", "2"]),
             ("LiF", "8keV", "200", ["--thickness", "1mm", "--mosaic", "0.4",
                                     "--mosaic-shape", "lorentzian"])]
    for crystal, energy, hkl, options in cases:
        name = f"{crystal} {hkl} {' '.join(options)}"
        table = mono(crystal, energy, hkl, *options)
        one, two = row(table, 1, 1) or {}, row(table, 1, 2) or {}
        single = reflect(crystal, energy, hkl, *options)
        theta = math.radians(single["theta_deg"])
        check(near(one.get("peak_sigma"), single["peak_sigma"], 1e-3)
              and near(one.get("acceptance_sigma_urad"), single["fwhm_sigma_urad"], 1e-3)
              and near(one.get("integrated_angle_sigma_urad"), single["integrated_sigma_urad"],
                       1e-3),
              f"{name}: first bounce peak {one.get('peak_sigma')}, FWHM "
              f"{one.get('acceptance_sigma_urad')} urad, integral "
              f"{one.get('integrated_angle_sigma_urad')} urad; reflect's {single['peak_sigma']}, "
              f"{single['fwhm_sigma_urad']}, {single['integrated_sigma_urad']}")
        x, r = mosaic_curve(crystal, energy, hkl, *options)
        centre = single["shift_urad"] * URAD if single.get("shift_urad") is not None else 0.0
        for p in ("sigma", "pi"):
            def at(offsets):
                return np.interp(offsets, x, r[p], left=0, right=0)
            a = np.linspace(x[0] - centre, x[-1] - centre, 200001)
            t = at(centre - a) * at(centre + a)
            i = int(np.argmax(t))
            want = (t[i], half_maximum_width(a, t, i), np.trapz(t, a))
            got = (two.get(f"peak_{p}"), two.get(f"acceptance_{p}_urad", 0) * URAD,
                   two.get(f"integrated_angle_{p}_urad", 0) * URAD)
            e = a / math.tan(theta)
            te = at(centre + e * math.tan(theta)) * at(centre - e * math.tan(theta))
            width = half_maximum_width(e, te, int(np.argmax(te))) * float(energy[:-3]) * 1e6
            check(all(near(g, w, 1e-3) for g, w in zip(got, want))
                  and near(two.get(f"width_energy_{p}_meV"), width, 1e-3),
                  f"{name}, {p}: the pair's peak {got[0]:.5g}, acceptance {got[1] / URAD:.5g} "
                  f"urad, integral {got[2] / URAD:.5g} urad, energy width "
                  f"{two.get(f'width_energy_{p}_meV')} meV; from the curves {want[0]:.5g}, "
                  f"{want[1] / URAD:.5g}, {want[2] / URAD:.5g}, {width:.5g}")


def bent_crystals():
    """A bent plate of 1000 km is the flat one; one of 1 m keeps reflect's integral."""
    flat = row(mono("Si", "8keV", "111", "--thickness", "10um"), 1, 2) or {}
    far = row(mono("Si", "8keV", "111", "--thickness", "10um", "--bend-radius", "1000000m"),
              1, 2) or {}
    check(all(near(far.get(k), flat.get(k), 1e-3)
              for k in ("peak_sigma", "peak_pi", "integrated_angle_sigma_urad",
                        "integrated_angle_pi_urad")),
          f"Si 111 10 um pair bent to 1000 km: peak {far.get('peak_sigma')}, integral "
          f"{far.get('integrated_angle_sigma_urad')} urad; flat {flat.get('peak_sigma')}, "
          f"{flat.get('integrated_angle_sigma_urad')} urad")
    one = row(mono("Si", "8keV", "111", "--thickness", "20um", "--bend-radius", "1m,"), 1, 1) or {}
    single = reflect("Si", "8keV", "111", "--thickness", "20um", "--bend-radius", "1m")
    check(near(one.get("integrated_angle_sigma_urad"), single.get("integrated_sigma_urad"), 2e-3)
          and "Takagi-Taupin" in (one.get("note") or ""),
          f"Si 111 20 um bent to 1 m: first bounce's integral "
          f"{one.get('integrated_angle_sigma_urad')} urad, reflect's "
          f"{single.get('integrated_sigma_urad')} urad")
    # Weighed before it runs: the harmonics' curves count too.
    done = run("monochromator", "--crystal", "Si", "--energy", "8keV", "--thickness", "50um",
               "--bend-radius", "1m,", "--harmonics=10", "111")
    check(done.returncode == 2 and done.stdout == ""
          and "Takagi-Taupin solver would take about" in done.stderr
          and "fewer --harmonics" in done.stderr,
          f"a 50 um plate bent to 1 m with harmonics to 10: status {done.returncode}, "
          f"{done.stderr.strip()!r}")


def main():
    crystal_options()
    cooled_pair()
    mosaic_pairs()
    bent_crystals()
    if check.failures:
        print(f"{len(check.failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
