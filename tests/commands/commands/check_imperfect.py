#!/usr/bin/python3
"""Mosaic crystals and bent or strained crystals through reflect's JSON and curve rocking's
CSV, against the core's committed references and limits computed apart from the program.

mosaic: every case of tests/core/mosaic/mosaic_reference.txt (scipy's integration of the
  power-transfer equations with gemmi's |F| and xraylib's total attenuation), its integrated
  reflectivity, peak, width, penetration and no-extinction limit; graphite 002 and LiF 200 at
  8 keV, 1 mm, against their no-extinction limits as the issue of mosaic crystals states them;
  the thin limit Q t / gamma_0 from the reference's Q; the width following the spread and the
  integral rising towards its limit; curve rocking's curve against reflect's row.
deformed: a radius of 1000 km and a strain profile of next to nothing reproduce the flat
  crystal's rows (Bragg and Laue, plate and thick, sigma, pi and a partly polarised beam) to
  1e-3; a strongly bent 10 um Si(111) plate approaches the kinematical integral of
  tests/core/deformed/takagi_reference.txt, never falling as the radius shrinks; a strongly
  bent Laue plate meets that file's multilamellar approximation; curve rocking's bent curves
  against reflect's row.

    check_imperfect.py PROGRAM mosaic|deformed [quick]

quick (the sanitizer build): of the deformed checks a case of each path at 513 samples a
curve, the thick and strongly bent plates left out.
"""
import concurrent.futures
import csv
import io
import json
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import Checks, run as run_program  # noqa: E402

MOSAIC_REFERENCE = os.path.join(HERE, "..", "..", "core", "mosaic", "mosaic_reference.txt")
TAKAGI_REFERENCE = os.path.join(HERE, "..", "..", "core", "deformed", "takagi_reference.txt")
URAD = 1e6
UM = 1e4  # Angstrom


def close(a, b, rel):
    return a is not None and b is not None and abs(a - b) <= rel * abs(b)


def mosaic_cases():
    """The reference's cases: their parameters and each polarisation's numbers."""
    cases, case = [], None
    with open(MOSAIC_REFERENCE) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "case":
                case = {"name": w[1], "crystal": w[2], "hkl": w[3:6], "energy": float(w[6]),
                        "geometry": w[7], "phi": float(w[8]), "t": float(w[9]),
                        "shape": w[10], "eta": float(w[11]), "block": float(w[12])}
                cases.append(case)
            elif w[0] == "crystal":
                case["gamma0"] = float(w[8])
            elif w[0] in ("sigma", "pi"):
                case[w[0]] = {"Q": float(w[2]), "Ep": float(w[4]), "integrated": float(w[5]),
                              "peak": float(w[6]), "fwhm": float(w[7]),
                              "penetration": None if w[8] == "none" else float(w[8]),
                              "no_extinction": float(w[9])}
    return cases


def takagi_limits():
    """The kinematical and multilamellar integrals of the deformed reference (radians)."""
    limits = {}
    with open(TAKAGI_REFERENCE) as f:
        for line in f:
            w = line.split()
            if w and w[0] in ("kinematic", "multilamellar"):
                limits[w[1]] = float(w[w.index("|") + 1])
    return limits


def rows_of(done):
    return json.loads(done.stdout) if done.returncode == 0 else None


def curve_of(done):
    if done.returncode != 0:
        return None
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    return {key: [float(r[key]) for r in rows] for key in rows[0] if key != "note"}


def trapezoid(x, y):
    return sum((x[i + 1] - x[i]) * (y[i + 1] + y[i]) / 2 for i in range(len(x) - 1))


def check_curves(check, what, row_job, angle_job, energy_job, integral, peak):
    """curve rocking's curves over the angle and the energy against reflect's row: their
    integrals (trapezoids) and peaks, within the relative tolerances given."""
    rows, angle, energy = (rows_of(row_job.result()), curve_of(angle_job.result()),
                           curve_of(energy_job.result()))
    check(rows is not None and angle is not None and energy is not None,
          f"{what} curve rocking runs")
    if not (rows and angle and energy):
        return
    row = rows[0]
    for p in ("sigma", "pi"):
        for curve, x, unit in ((angle, "offset_urad", "urad"),
                               (energy, "energy_offset_meV", "meV")):
            got = trapezoid(curve[x], curve[f"R_{p}"])
            expected = row[f"integrated_{p}_{unit}"]
            check(close(got, expected, integral),
                  f"{what} curve rocking {p}: integral {got} {unit}, reflect's {expected}")
        got = max(angle[f"R_{p}"])
        check(close(got, row[f"peak_{p}"], peak),
              f"{what} curve rocking {p}: peak {got}, reflect's {row[f'peak_{p}']}")


def mosaic_line(case, eta=None, thickness=None):
    """reflect's arguments for a reference case (angles in radians, lengths in A)."""
    args = ["reflect", "--crystal", case["crystal"], "--energy", f"{case['energy']}eV",
            "--geometry", case["geometry"], "--asymmetry", f"{case['phi']!r}rad",
            "--mosaic", f"{eta if eta is not None else case['eta']!r}rad",
            "--mosaic-shape", case["shape"]]
    t = case["t"] if thickness is None else thickness
    if t > 0:
        args += ["--thickness", f"{t!r}A"]
    if case["block"] > 0:
        args += ["--block-size", f"{case['block']!r}A"]
    return args + [",".join(case["hkl"]), "--format", "json"]


def check_mosaic(program, check, pool):
    def run(*args):
        return pool.submit(run_program, program, *args)

    cases = mosaic_cases()
    runs = [(case, run(*mosaic_line(case))) for case in cases]
    # The reference's numbers: its |F| (gemmi) and mu (xraylib's total attenuation) lie
    # within some 0.3 % of the program's data.
    for case, job in runs:
        rows = rows_of(job.result())
        check(rows is not None, f"mosaic {case['name']}: reflect runs")
        if rows is None:
            continue
        row = rows[0]
        for p in ("sigma", "pi"):
            ref = case[p]
            for key, scale, tolerance in (("integrated", URAD, 0.01), ("peak", 1, 0.01),
                                          ("fwhm", URAD, 0.01),
                                          ("no_extinction", URAD, 0.01)):
                got = row[f"{key}_{p}_urad" if scale == URAD else f"{key}_{p}"]
                check(close(got, ref[key] * scale, tolerance),
                      f"mosaic {case['name']} {key} {p}: {got} against {ref[key] * scale:.6g}")
            depth = row[f"penetration_{p}_um"]
            if ref["penetration"] is None:
                check(depth is None, f"mosaic {case['name']} {p}: no penetration depth")
            else:
                check(close(depth, ref["penetration"] / UM, 0.02),
                      f"mosaic {case['name']} penetration {p}: {depth} um against "
                      f"{ref['penetration'] / UM:.6g}")
        if case["t"] > 0:
            # The kinematical plate's Q E_p t / gamma_0, from the reference's Q and E_p.
            for p in ("sigma", "pi"):
                thin = case[p]["Q"] * case[p]["Ep"] * case["t"] / case["gamma0"] * URAD
                check(close(row[f"thin_limit_{p}_urad"], thin, 0.01),
                      f"mosaic {case['name']} thin limit {p}: {row[f'thin_limit_{p}_urad']} "
                      f"against Q t / gamma_0 = {thin:.6g}")

    # The figures: graphite 002 and LiF 200 at 8 keV, 1 mm, unpolarised, against the
    # no-extinction limit: at 2 deg graphite 10-20 % below it, LiF 3-5 %; at 20 deg both
    # within 3 %. The program's ratios also meet the reference's.
    named = {case["name"]: (case, rows_of(job.result())) for case, job in runs}
    for name, low, high in (("graphite-002-2", 0.80, 0.90), ("LiF-200-2", 0.95, 0.97),
                            ("graphite-002-20", 0.97, 1.0), ("LiF-200-20", 0.97, 1.0)):
        case, rows = named[name]
        if rows is None:
            continue
        ratio = rows[0]["extinction_factor"]
        expected = ((case["sigma"]["integrated"] + case["pi"]["integrated"])
                    / (case["sigma"]["no_extinction"] + case["pi"]["no_extinction"]))
        check(low <= ratio <= high and abs(ratio - expected) < 0.005,
              f"mosaic {name}: integrated over its no-extinction limit {ratio:.4f} "
              f"(reference {expected:.4f}, expected {low}-{high})")

    # The thin limit: a 1 um plate reflects Q t / gamma_0 over a curve of the spread's
    # shape and width where sigma t / gamma_0 and mu t / gamma_0 are small (below 1 % at
    # 0.4 deg, 0.5 %).
    thin = named["graphite-002-thin"][0]
    spreads = [math.radians(x) for x in (0.4, 2, 10)]
    thin_runs = [(eta, run(*mosaic_line(thin, eta=eta))) for eta in spreads]
    for eta, job in thin_runs:
        rows = rows_of(job.result())
        if rows is None:
            check(False, f"mosaic thin plate at {math.degrees(eta):g} deg runs")
            continue
        row = rows[0]
        limit = thin["sigma"]["Q"] * thin["t"] / thin["gamma0"] * URAD
        check(close(row["integrated_sigma_urad"], limit, 0.02)
              and row["integrated_sigma_urad"] < limit,
              f"mosaic thin plate at {math.degrees(eta):g} deg: {row['integrated_sigma_urad']} "
              f"urad, just below Q t / gamma_0 = {limit:.6g}")
        check(close(row["fwhm_beam_urad"], eta * URAD, 0.01),
              f"mosaic thin plate at {math.degrees(eta):g} deg: FWHM {row['fwhm_beam_urad']} "
              f"urad, the spread's {eta * URAD:.6g}")

    # A 1 mm plate: the integral rises with the spread towards its no-extinction limit,
    # below it, and the curve is at least as wide as the spread.
    thick = named["graphite-002-2"][0]
    rising = [(eta, run(*mosaic_line(thick, eta=math.radians(eta))))
              for eta in (0.1, 0.4, 2, 20, 60)]
    previous = 0
    for eta, job in rising:
        rows = rows_of(job.result())
        if rows is None:
            check(False, f"mosaic 1 mm graphite at {eta} deg runs")
            continue
        row = rows[0]
        check(previous < row["integrated_beam_urad"] < row["no_extinction_beam_urad"]
              and row["fwhm_beam_urad"] >= math.radians(eta) * URAD * 0.999,
              f"mosaic 1 mm graphite at {eta} deg: {row['integrated_beam_urad']} urad, above "
              f"{previous}, below {row['no_extinction_beam_urad']}, FWHM "
              f"{row['fwhm_beam_urad']} urad")
        previous = row["integrated_beam_urad"]

    # curve rocking: its curve's integral over the angle and over the energy, and its peak,
    # are reflect's (a Lorentzian's tails beyond the window apart).
    line = ["--crystal", "graphite", "--energy", "8keV", "--thickness", "1mm", "--mosaic",
            "0.4", "002"]
    row_job = run("reflect", *line, "--format", "json")
    angle_job = run("curve", "rocking", *line, "--window", "8", "--points", "2001",
                    "--format", "csv")
    energy_job = run("curve", "rocking", *line, "--scan", "energy", "--window", "8",
                     "--points", "2001", "--format", "csv")
    check_curves(check, "mosaic", row_job, angle_job, energy_job, 2e-3, 1e-3)


def check_deformed(program, check, pool, work, quick):
    def run(*args):
        return pool.submit(run_program, program, *args)

    def reflect(*args):
        return run("reflect", "--crystal", "Si", *args, "--format", "json")

    # A strain profile of next to nothing: the solver runs (a zero profile is the flat
    # crystal's closed form) and meets the flat crystal.
    tiny = os.path.join(work, "tiny.txt")
    zero = os.path.join(work, "zero.txt")
    with open(tiny, "w") as f:
        f.write("depth/um strain\n0 1e-12\n5 1e-12\n5 0\n")
    with open(zero, "w") as f:
        f.write("depth/um strain\n0 0\n5 0\n")
    far = ["--bend-radius", "1e6m"]
    cases = [
        ("Bragg plate 10 um", ["--energy", "8048eV", "--thickness", "10um", "111"], far),
        ("Bragg plate 150 um", ["--energy", "8048eV", "--thickness", "150um", "004"], far),
        ("Laue plate 100 um", ["--energy", "20keV", "--geometry", "laue", "--thickness",
                               "100um", "220"], far),
        ("Laue plate 1 mm", ["--energy", "20keV", "--geometry", "laue", "--thickness", "1mm",
                             "220"], far),
        ("asymmetric Bragg plate 20 um", ["--energy", "8048eV", "--asymmetry", "10",
                                          "--thickness", "20um", "113"], far),
        ("thick Bragg crystal, tiny strain", ["--energy", "8048eV", "111"],
         ["--strain-profile", tiny]),
        ("Bragg plate 10 um, tiny strain", ["--energy", "8048eV", "--thickness", "10um", "111"],
         ["--strain-profile", tiny]),
        ("Laue plate 100 um, tiny strain", ["--energy", "20keV", "--geometry", "laue",
                                            "--thickness", "100um", "220"],
         ["--strain-profile", tiny]),
        ("thick Bragg crystal, zero strain", ["--energy", "8048eV", "111"],
         ["--strain-profile", zero]),
    ]
    # A partly polarised beam of a Bragg and a Laue plate.
    cases += [(name + ", P 0.5", line + ["--polarisation", "0.5"], deformation)
              for name, line, deformation in cases[0:3:2]]
    if quick:
        # 513 samples a curve (its integral within 1e-3 of 8193's) keep each run to
        # seconds under the sanitizers.
        cases = [(name, line, deformation + ["--samples", "513"])
                 for name, line, deformation in cases
                 if name.startswith(("Bragg plate 10 um", "Laue plate 100 um", "thick"))]
    jobs = [(name, reflect(*line), reflect(*line, *deformation))
            for name, line, deformation in cases]

    # The strongly bent thin Bragg plate: Si(111), 8048 eV, 10 um, sigma (513 samples a
    # curve: its integral to 1e-3 of 8193).
    limits = takagi_limits()
    kinematic = limits["Si111-10um"] * URAD
    plate = ["--energy", "8048eV", "--thickness", "10um", "--samples", "513", "111"]
    bent = [(None, reflect(*[w for w in plate if w not in ("--samples", "513")]))]
    radii = ("1m", "20cm") if quick else ("1m", "20cm", "5cm", "5mm")
    bent += [(r, reflect(*plate, "--bend-radius", r)) for r in radii]
    # The strongly bent Laue plate: Si(111) at 30 keV from a (001) surface, 200 um, 0.1 m.
    laue = ["--energy", "30keV", "--geometry", "laue", "--surface", "001", "--asymmetry",
            "54.7356", "--thickness", "200um", "111"]
    if not quick:
        laue_flat = reflect(*[w for w in laue if w not in ("--surface", "001")])
        laue_bent = reflect(*laue, "--bend-radius", "0.1m", "--samples", "513")
    # curve rocking of a bent plate against reflect's row, over the angle and the energy.
    line = ["--crystal", "Si", "--energy", "8048eV", "--thickness", "20um", "--bend-radius",
            "0.5m", "111"]
    # Under the sanitizers the row at 513 samples a curve (the curves are sampled by points).
    row_job = run("reflect", *line, *(["--samples", "513"] if quick else []), "--format", "json")
    points = "401" if quick else "2001"
    angle_job = run("curve", "rocking", *line, "--window", "40", "--points", points,
                    "--format", "csv")
    energy_job = run("curve", "rocking", *line, "--scan", "energy", "--window", "40",
                     "--points", points, "--format", "csv")

    for name, flat_job, deformed_job in jobs:
        flat, deformed = rows_of(flat_job.result()), rows_of(deformed_job.result())
        check(flat is not None and deformed is not None, f"deformed {name}: reflect runs")
        if not flat or not deformed:
            continue
        for key in ("peak_sigma", "peak_pi", "peak_beam", "integrated_sigma_urad",
                    "integrated_pi_urad", "integrated_beam_urad"):
            a, b = deformed[0][key], flat[0][key]
            check(close(a, b, 1e-3), f"deformed {name}: {key} {a} against the flat {b}")

    previous = 0
    for radius, job in bent:
        rows = rows_of(job.result())
        check(rows is not None, f"bent 10 um Si(111) at {radius}: reflect runs")
        if not rows:
            continue
        got = rows[0]["integrated_sigma_urad"]
        check(previous <= got <= 1.01 * kinematic,
              f"bent 10 um Si(111) at {radius or 'flat'}: {got} urad, not below {previous} nor "
              f"above the kinematical {kinematic:.6g}")
        previous = got
    if quick:
        check_curves(check, "bent", row_job, angle_job, energy_job, 0.02, 2e-2)
        return
    check(close(previous, kinematic, 0.02),
          f"bent 10 um Si(111) at 5 mm: {previous} urad within 2 % of the kinematical "
          f"{kinematic:.6g}")

    flat, bent_rows = rows_of(laue_flat.result()), rows_of(laue_bent.result())
    multilamellar = limits["Si111-laue-200um-0.1m"] * URAD
    check(flat is not None and bent_rows is not None, "bent Laue plate: reflect runs")
    if flat and bent_rows:
        got = bent_rows[0]["integrated_sigma_urad"]
        check(close(got, multilamellar, 0.02) and got > 10 * flat[0]["integrated_sigma_urad"],
              f"bent Laue plate: {got} urad against the multilamellar {multilamellar:.6g}, "
              f"over ten times the flat {flat[0]['integrated_sigma_urad']}")
        # Silicon's (001) plate bent along [110] by a meridional moment: E_zz / E_xx of
        # the reference's elastic constants (its elastic line Si 0 0 1, 1 1 0).
        check("E_zz/E_xx -0.362" in bent_rows[0]["note"],
              f"bent Laue plate: its strain in the note ({bent_rows[0]['note']})")

    check_curves(check, "bent", row_job, angle_job, energy_job, 0.01, 2e-3)


def main():
    program = os.path.abspath(sys.argv[1])
    group = sys.argv[2]
    check = Checks()
    with concurrent.futures.ThreadPoolExecutor(4) as pool, \
            tempfile.TemporaryDirectory() as work:
        if group == "mosaic":
            check_mosaic(program, check, pool)
        else:
            check_deformed(program, check, pool, work, "quick" in sys.argv[3:])
    print(f"{check.count} checks, {len(check.failures)} failed")
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
