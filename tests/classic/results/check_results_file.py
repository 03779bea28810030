#!/usr/bin/env python3
"""The results file xtalyx.dat holds whole records only.

    check_results_file.py PROGRAM ATOMIC_DATA

- Four runs append at once, each with a formula text of more than 10 KB:
  every record is whole and each run's records are all there, in its order.
- A run under a file size limit (ulimit -f in a child shell, SIGXFSZ ignored)
  after earlier records: those survive, the file ends with whole records, and
  the dialogue says "Results saved" for each record in the file and the ERROR
  line for each that is not; the run ends with status 1.
- A save that fails because xtalyx.dat is a directory, then succeeds once it
  is gone: the saved record is the second one attempted on the file, so its
  susceptibility and 1 - n are in general notation, not in the scientific
  notation of a first report.
"""
import math
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SAVED = "Results saved in file xtalyx.dat\n"
NOT_SAVED = "ERROR: cannot write results file xtalyx.dat !\n"
TORN = "may hold a torn record"
CLASSICAL_ELECTRON_RADIUS = 2.817938e-5  # Angstrom, the refraction mode's own (CODATA 1973)
LATTICE = 5.4309

NUMBER = r"[-+0-9.e]+"
COMPLEX = rf"\({NUMBER},{NUMBER}\)"
RECORD = re.compile(
    r"\n={58}\n"
    r"\nFormula:\t(?P<formula>(?:[A-Z]+ [0-9.e+]+ )+)\n"
    r"Crystal system:\tCubic\n"
    r"Lattice parameters:\n"
    r"  a=5\.4309 A, b=5\.4309 A, c=5\.4309 A, alfa=90 deg, beta=90 deg, gama=90 deg\n"
    rf"\nWavelength:\t(?P<wavelength>{NUMBER}) A\tEnergy: {NUMBER} eV\n"
    r"\nElementary cell:\n"
    rf"       sum of atomic scatt\. factors  = (?P<electrons>{NUMBER})\n"
    rf"       sum of dispersion corrections = \((?P<f1>{NUMBER}),(?P<f2>{NUMBER})\)\n"
    rf"       electron density \[1/A\^3\]      = {NUMBER}\n"
    rf"       total relative mass           = {NUMBER}\n"
    rf"       mass density \[g/cm\^3\]         = {NUMBER}\n"
    rf" => structure factor     = {COMPLEX}\n"
    rf" => susceptibility 0     = (?P<chi>{COMPLEX})\n"
    rf" => 1 - refractive_index = {COMPLEX}\n"
    rf" => critical angle       = {NUMBER} deg\n")


def records(text):
    """The records of `text` in order, or None when anything is not a whole record."""
    found, position = [], 0
    while position < len(text):
        match = RECORD.match(text, position)
        if not match:
            return None
        found.append(match)
        position = match.end()
    return found


def session(formula, wavelengths):
    """Answers for a refraction run: a cubic cell, the formula, a report at each wavelength."""
    lines = ["c", str(LATTICE), wavelengths[0]] + formula + ["."] + wavelengths[1:] + ["0"]
    return ("\n".join(lines) + "\n").encode()


def workplace(program, data):
    """A directory with the program (a link) and its atomic data beside it."""
    work = tempfile.mkdtemp(prefix="xtalyx-results-")
    os.mkdir(os.path.join(work, "bin"))
    os.symlink(program, os.path.join(work, "bin", "xtalyx"))
    shutil.copy(data, os.path.join(work, "bin", "atomsf.dat"))
    return work, os.path.join(work, "bin", "xtalyx")


def read_results(work):
    with open(os.path.join(work, "xtalyx.dat"), encoding="utf-8", newline="") as f:
        return f.read()


def check_concurrent_runs(program, data):
    runs, reports, elements = 4, 400, 2100  # "SI n " five bytes each: 10,500 bytes
    work, command = workplace(program, data)
    wavelengths = ["%g" % (1 + 0.001 * (i + 1)) for i in range(reports)]
    # Input and output through files, so that the four really run at once.
    processes = []
    for run in range(runs):
        stem = os.path.join(work, f"run{run}")
        with open(stem + ".in", "wb") as f:
            f.write(session(["si %d" % (run + 1)] * elements, wavelengths))
        with open(stem + ".in", "rb") as stdin, open(stem + ".out", "wb") as stdout:
            processes.append(subprocess.Popen([command, "-r"], cwd=work, stdin=stdin,
                                              stdout=stdout, stderr=subprocess.PIPE))
    problems = []
    for run, process in enumerate(processes):
        _, err = process.communicate(timeout=240)
        with open(os.path.join(work, f"run{run}.out"), encoding="utf-8") as f:
            saved = f.read().count(SAVED)
        if process.returncode != 0 or err or saved != reports:
            problems.append(f"run {run}: status {process.returncode}, stderr {err[:200]!r}, "
                            f"{saved} saved")
    found = records(read_results(work))
    if found is None:
        problems.append("xtalyx.dat holds a record that is not whole")
    else:
        for run in range(runs):
            formula = ("SI %d " % (run + 1)) * elements
            mine = [float(m.group("wavelength")) for m in found if m.group("formula") == formula]
            if mine != [float(w) for w in wavelengths]:
                problems.append(f"run {run}: records for {mine[:5]}... instead of {reports}")
        if len(found) != runs * reports:
            problems.append(f"{len(found)} records, expected {runs * reports}")
    shutil.rmtree(work)
    return problems


def check_size_limit(program, data):
    work, command = workplace(program, data)
    formula = ["si 8"]
    # The earlier records, written without a limit.
    done = subprocess.run([command, "-r"], cwd=work, input=session(formula, ["1.1", "1.2"]),
                          capture_output=True, timeout=60)
    earlier = read_results(work)
    found = records(earlier)
    if done.returncode != 0 or found is None or len(found) != 2:
        return ["the earlier records could not be made"]
    # Room for about one more record of this size, surely not for two.
    size = len(found[1].group(0))
    blocks = math.ceil((len(earlier) + size) / 512)
    wavelengths = ["1.3", "1.4", "1.5", "1.6"]
    limited = f'trap "" XFSZ; ulimit -f {blocks}; exec "$0" -r'
    done = subprocess.run(["/bin/sh", "-c", limited, command], cwd=work,
                          input=session(formula, wavelengths), capture_output=True, timeout=60)
    out = done.stdout.decode()
    text = read_results(work)
    outcomes = re.findall(f"{re.escape(SAVED)}|{re.escape(NOT_SAVED)}", out)
    problems = []
    if done.returncode != 1 or done.stderr:
        problems.append(f"status {done.returncode}, stderr {done.stderr[:200]!r}")
    if TORN in out:
        problems.append("said the file may hold a torn record")
    if not text.startswith(earlier):
        problems.append("earlier records lost")
    added = records(text[len(earlier):])
    if added is None:
        problems.append("xtalyx.dat ends with a piece of a record")
    elif len(outcomes) != len(wavelengths):
        problems.append(f"{len(outcomes)} save messages for {len(wavelengths)} reports")
    else:
        saved = [w for w, said in zip(wavelengths, outcomes) if said == SAVED]
        if [float(m.group("wavelength")) for m in added] != [float(w) for w in saved]:
            problems.append(f"records {[m.group('wavelength') for m in added]}, said saved {saved}")
        if not saved or len(saved) == len(wavelengths):
            problems.append(f"the limit of {blocks} blocks should let some records in, not all")
    shutil.rmtree(work)
    return problems


def read_until(stream, marker, seconds=20):
    """What the program writes up to and including `marker`."""
    seen, deadline = b"", time.monotonic() + seconds
    while marker not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise TimeoutError(f"no {marker!r} after {seen[-300:]!r}")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            raise EOFError(f"output ended before {marker!r}")
        seen += chunk
    return seen


def general_notation(z):
    """A complex number as the stream's default general notation, six digits, prints it."""
    return "(%g,%g)" % (z.real, z.imag)


def check_failed_open_then_saved(program, data):
    work, command = workplace(program, data)
    results = os.path.join(work, "xtalyx.dat")
    os.mkdir(results)
    wavelength = "1.540562"
    process = subprocess.Popen([command, "-r"], cwd=work, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    problems = []
    try:
        process.stdin.write(f"c\n{LATTICE}\n{wavelength}\nsi\n8\n.\n".encode())
        process.stdin.flush()
        first = read_until(process.stdout, b"Enter zero for exiting")
        if NOT_SAVED.encode() not in first:
            problems.append("the first report was not said to be lost")
        os.rmdir(results)
        rest, err = process.communicate(f"{wavelength}\n0\n".encode(), timeout=20)
    except (TimeoutError, EOFError) as e:
        process.kill()
        process.communicate()
        return [str(e)]
    if SAVED.encode() not in rest:
        problems.append("the second report was not said to be saved")
    if process.returncode != 1 or err:
        problems.append(f"status {process.returncode} (a save failed: 1), stderr {err[:200]!r}")
    found = records(read_results(work))
    if found is None or len(found) != 1:
        problems.append("xtalyx.dat does not hold exactly one whole record")
    else:
        record = found[0]
        # chi0 = F k, F = sum Z + sum f, k = -r_e lambda^2 / (pi V)
        structure_factor = complex(float(record.group("electrons")) + float(record.group("f1")),
                                   float(record.group("f2")))
        k = -CLASSICAL_ELECTRON_RADIUS * float(wavelength) ** 2 / (math.pi * LATTICE ** 3)
        expected = general_notation(structure_factor * k)
        if record.group("chi") != expected:
            problems.append(f"susceptibility {record.group('chi')}, expected {expected}")
    shutil.rmtree(work)
    return problems


def main():
    program, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    checks = [check_concurrent_runs, check_size_limit, check_failed_open_then_saved]
    failed = 0
    for check in checks:
        problems = check(program, data)
        for problem in problems:
            print(f"{check.__name__}: {problem}")
        print(f"{check.__name__}: {'FAILED' if problems else 'ok'}")
        failed += bool(problems)
    print(f"{len(checks) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
