#!/usr/bin/env python3
"""Cost soak: generated requests over every command, from small to far
beyond the cost model's limits, each run under a memory cap.

    cost_soak.py PROGRAM [--runs N] [--seed S] [--jobs J] [--sanitized]
                 [--light] [--failures DIR]

Every run must end within 10 s with status 0 (results on standard output,
notes alone on standard error), or be refused within 0.2 s with status 1 or 2
and one line on standard error that begins with the program's name; none is
killed by a signal, none prints an infinite or not-a-number value. Each run is
under a 1 GB address-space cap (RLIMIT_AS): a request the cost model passes
must fit it. The time of a refusal is counted after the program's input files
are read (0.05 s a megabyte of CIF beside the 0.2 s): a file must be read to
be weighed.

With --sanitized (a build with AddressSanitizer, whose shadow memory cannot
run under an address-space cap) the cap is the sanitizer's own on the resident
memory (1 GB and what its red zones and quarantine add) and the times are
those of an unoptimised build, twenty times longer; --light keeps the requests
the model passes small (to a twentieth of each limit), so that they end in a
sanitized build's seconds, while those beyond the limits still reach far
beyond them. A failing run is written to the failures folder (its arguments),
so it can be replayed.
"""
import argparse
import concurrent.futures
import math
import os
import random
import re
import resource
import subprocess
import sys
import tempfile
import time

ACCEPTED_SECONDS = 10
REFUSED_SECONDS = 0.2
SECONDS_A_MEGABYTE = 0.05  # of a CIF read before its request is weighed
MEMORY_BYTES = 1 << 30
SANITIZER_SLOWDOWN = 20
# A number the program printed as infinite or not a number.
NON_FINITE = re.compile(rb"(?<![A-Za-z])-?(nan|inf|infinity)(?![A-Za-z])", re.I)
NOTE = re.compile(rb"xtalyx [a-z ]+: note: ")

CRYSTALS = ["Si", "Ge", "GaAs", "sapphire", "quartz", "LiF", "W", "Be", "diamond", "InSb"]
MATERIALS = ["Al", "Be", "Kapton", "water", "air", "Au", "W", "B4C", "Si", "Cu", "Mo", "Ni"]
ELEMENTS = ["C", "N", "O", "S", "Fe", "La", "Ga", "Au", "Si", "U"]


def log_uniform(rng, low, high):
    return math.exp(rng.uniform(math.log(low), math.log(high)))


class Files:
    """The CIFs the requests read, written once into one folder."""

    def __init__(self, folder, rng, light):
        self.folder = folder
        self.rng = rng
        self.light = light
        self.made = {}

    def cif(self, kind, atoms, cell, b):
        key = (kind, atoms, cell, b)
        if key in self.made:
            return self.made[key]
        rng = random.Random(str(key))
        path = os.path.join(self.folder, f"s{len(self.made)}.cif")
        a, group = cell
        lines = [f"data_soak{len(self.made)}", f"_cell_length_a {a}", f"_cell_length_b {a}",
                 f"_cell_length_c {a}", "_cell_angle_alpha 90", "_cell_angle_beta 90",
                 "_cell_angle_gamma 90", f"_symmetry_space_group_name_H-M '{group}'", "loop_",
                 "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                 "_atom_site_fract_y", "_atom_site_fract_z"]
        if b in ("B", "ions"):
            lines.append("_atom_site_B_iso_or_equiv")
        span = 1.0 if group == "P 1" else 0.49
        labels = []
        for i in range(atoms):
            element = rng.choice(ELEMENTS[:5])
            symbol = element
            if b == "ions":
                element, symbol = rng.choice([("La", "La3+"), ("O", "O2-"), ("Fe", "Fe2+"),
                                              ("S", "S")])
            x, y, z = (rng.uniform(0.001, span) for _ in range(3))
            labels.append(f"{element}{i}")
            row = f"{labels[-1]} {symbol} {x:.6f} {y:.6f} {z:.6f}"
            if b in ("B", "ions"):
                row += f" {rng.uniform(0.2, 4):.3f}"
            lines.append(row)
        if b == "aniso":
            lines += ["loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11",
                      "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                      "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"]
            for label in labels:
                lines.append(f"{label} 0.01 0.012 0.014 0.001 0.0005 0.0002")
        with open(path, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        self.made[key] = path
        return path

    def structure(self):
        """A CIF of a generated structure, small to the largest the soak asks for."""
        rng = self.rng
        roll = rng.random()
        b = rng.choice(["B", "none", "ions", "aniso"])
        if roll < 0.08 and not self.light:
            # The sites of a 13 MB file: a P1 cell, or a cubic group's expansion.
            return self.cif("big", 380000, (100.0, rng.choice(["P 1", "F d -3 m:1"])), "none")
        atoms = int(log_uniform(rng, 1, 2000 if self.light else 20000))
        a = round(log_uniform(rng, 2, 200), 3)
        group = rng.choice(["P 1", "P 1", "F m -3 m", "I a -3 d", "F d -3 m:1", "P 21 3"])
        return self.cif("site", atoms, (a, group), b)


def energies(rng, most, light):
    """--energy with one value, or a sweep of up to four times `most` values
    within 1 to 100 keV."""
    if rng.random() < 0.3 or most <= 1:
        return ["--energy", f"{log_uniform(rng, 1, 200):.4g}keV"]
    count = int(log_uniform(rng, 2, (most / 20 if light else most) * 4))
    start = rng.uniform(1000, 50000)
    stop = rng.uniform(start + 1, 100000)
    step = (stop - start) / (count - 1)
    return ["--energy", f"{start:.9g}eV:{stop + step / 2:.9g}eV:{step:.9g}eV"]


def cut(rng):
    args = []
    if rng.random() < 0.4:
        args += ["--geometry", "laue"]
    if rng.random() < 0.6:
        args += ["--asymmetry", f"{rng.uniform(-90, 90):.5g}"]
    if rng.random() < 0.7:
        thickness = log_uniform(rng, 1e-2, 1e11)  # A, from below to beyond the limits
        args += ["--thickness", f"{thickness / 10:.4g}nm"]
    if rng.random() < 0.2:
        args += ["--polarisation", f"{rng.uniform(-1, 1):.3g}"]
    if rng.random() < 0.2:
        # A mosaic crystal, weighed by its closed forms: from a hair to beyond 90 degrees.
        args += ["--mosaic", f"{log_uniform(rng, 1e-4, 200):.3g}",
                 "--mosaic-shape", rng.choice(["gaussian", "lorentzian"])]
        if rng.random() < 0.5:
            args += ["--block-size", f"{log_uniform(rng, 1e-3, 1e4):.3g}um"]
    return args


def plane(rng):
    return "".join(str(rng.randint(0, 4)) for _ in range(3)).replace("000", "111")


def request(rng, files, light):
    """One command line."""
    kind = rng.choice(["bragg", "angle", "optics", "reflect", "reflect", "list", "list", "list",
                       "lines", "crystals", "materials", "filter", "rocking", "rocking", "mirror",
                       "mirror", "stack", "dispersion", "curve-optics", "transmission"])
    fmt = ["--format", rng.choice(["table", "csv", "json"])]
    crystal = ["--crystal", rng.choice(CRYSTALS)]
    if kind == "bragg":
        planes = [plane(rng) for _ in range(int(log_uniform(rng, 1, 50)))]
        return ["bragg", "--cell", f"{log_uniform(rng, 2, 200):.4g}"] + energies(rng, 1e5, light) + fmt + planes
    if kind == "angle":
        return ["angle", "--cell", f"{log_uniform(rng, 2, 200):.4g}", "--variants", plane(rng),
                plane(rng)] + fmt
    if kind == "optics":
        source = crystal if rng.random() < 0.5 else ["--cif", files.structure()]
        return ["optics"] + source + energies(rng, 1e5, light) + fmt
    if kind == "reflect":
        source = crystal if rng.random() < 0.7 else ["--cif", files.structure()]
        args = ["reflect"] + source + energies(rng, 100, light) + cut(rng) + fmt
        if rng.random() < 0.4:
            args += ["--all", "--theta-max", f"{rng.uniform(5, 90):.3g}"]
        else:
            args += [plane(rng) for _ in range(int(log_uniform(rng, 1, 30)))]
        return args
    if kind == "list":
        source = ["--cif", files.structure()] if rng.random() < 0.8 else crystal
        limit = (["--d-min", f"{log_uniform(rng, 0.1 if not light else 0.5, 20):.4g}"]
                 if rng.random() < 0.6 else ["--two-theta-max", f"{rng.uniform(1, 180):.4g}"])
        more = [f for f in ("--powder-lines", "--doublet") if rng.random() < 0.2]
        return ["list"] + source + ["--line", rng.choice(["Cu-Kalfa1", "Mo-Kalfa1", "Ag-Kalfa1"])] + limit + more + fmt
    if kind in ("lines", "crystals", "materials"):
        return [kind] + fmt
    if kind in ("filter", "transmission"):
        foils = [f"{rng.choice(MATERIALS)}:{log_uniform(rng, 1e-3, 1e4):.3g}um"
                 for _ in range(int(log_uniform(rng, 1, 1000 if not light else 50)))]
        head = ["filter"] if kind == "filter" else ["curve", "transmission"]
        return head + foils + energies(rng, 1e5, light) + fmt
    if kind == "rocking":
        points = int(log_uniform(rng, 2, 1e5 if not light else 5000))
        scan = ["--scan", "energy"] if rng.random() < 0.3 else []
        return (["curve", "rocking"] + crystal + energies(rng, 1, light) + cut(rng) + scan +
                ["--points", str(points), "--window", f"{log_uniform(rng, 0.5, 1000):.3g}"] +
                fmt + [plane(rng)])
    if kind == "mirror":
        points = int(log_uniform(rng, 2, 1e5 if not light else 5000))
        step = 100 / points
        return ["curve", "mirror", "--material", rng.choice(MATERIALS), "--energy",
                f"{log_uniform(rng, 1, 100):.4g}keV", "--angles", f"{step:.6g}:100:{step:.6g}",
                "--roughness", f"{rng.uniform(0, 10):.3g}"] + fmt
    if kind == "stack":
        groups = []
        for _ in range(rng.randint(1, 5)):
            period = "/".join(f"{rng.choice(MATERIALS)}:{log_uniform(rng, 0.5, 20):.3g}nm"
                              for _ in range(rng.randint(1, 3)))
            repeats = int(log_uniform(rng, 1, 1200 if not light else 200))
            groups.append(f"[{period}]x{repeats}" if repeats > 1 else period)
        stack = "/".join(groups) + f" on {rng.choice(MATERIALS)}:0.3nm"
        if rng.random() < 0.5:
            return ["curve", "mirror", "--stack", stack, "--scan", "energy", "--angle",
                    f"{rng.uniform(1, 50):.3g}"] + energies(rng, 1e5, light) + fmt
        points = int(log_uniform(rng, 2, 1e5 if not light else 5000))
        step = 100 / points
        return ["curve", "mirror", "--stack", stack, "--energy",
                f"{log_uniform(rng, 1, 100):.4g}keV", "--angles",
                f"{step:.6g}:100:{step:.6g}"] + fmt
    if kind == "dispersion":
        return ["curve", "dispersion", "--element", rng.choice(ELEMENTS)] + energies(rng, 1e5, light) + fmt
    return ["curve", "optics", "--material", rng.choice(MATERIALS)] + energies(rng, 1e5, light) + fmt


def cap_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_BYTES, MEMORY_BYTES))


def run(program, args, sanitized, verbose=False):
    slowdown = SANITIZER_SLOWDOWN if sanitized else 1
    env = dict(os.environ)
    if sanitized:
        # The sanitizer's own cap on the resident memory: the program's 1 GB and
        # what the red zones and the quarantine add.
        env["ASAN_OPTIONS"] = ("detect_leaks=0:hard_rss_limit_mb=2048:quarantine_size_mb=64:"
                               "allocator_may_return_null=1:" + env.get("ASAN_OPTIONS", ""))
    megabytes = sum(os.path.getsize(a) for a in args if a.endswith(".cif")) / 1e6
    refused_limit = (REFUSED_SECONDS + SECONDS_A_MEGABYTE * megabytes) * slowdown
    accepted_limit = ACCEPTED_SECONDS * slowdown
    with tempfile.TemporaryDirectory() as work:
        out_path, err_path = os.path.join(work, "out"), os.path.join(work, "err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen([program] + args, cwd=work, stdout=out, stderr=err,
                                       env=env, stdin=subprocess.DEVNULL,
                                       preexec_fn=None if sanitized else cap_memory)
            # The run's own time on its core (user and system), not that of a
            # machine shared with other runs; the wall clock only for a hang.
            deadline = time.monotonic() + 3 * accepted_limit
            while True:
                pid, status, usage = os.wait4(process.pid, os.WNOHANG)
                if pid:
                    break
                if time.monotonic() > deadline:
                    process.kill()
                    os.wait4(process.pid, 0)
                    return f"no end within {3 * accepted_limit:.0f} s"
                time.sleep(0.005)
        process.returncode = os.waitstatus_to_exitcode(status)
        seconds = usage.ru_utime + usage.ru_stime
        with open(err_path, "rb") as f:
            stderr = f.read()
        found = None
        size = os.path.getsize(out_path)
        with open(out_path, "rb") as f:
            while not found:
                chunk = f.read(1 << 22)
                if not chunk:
                    break
                found = NON_FINITE.search(chunk)
    done = subprocess.CompletedProcess(args, process.returncode, b"x" * min(size, 1), stderr)
    if verbose:
        print(f"{done.returncode} {seconds:7.3f} s  " +
              " ".join(a if len(a) < 60 else a[:57] + "..." for a in args)[:200] +
              ("  | " + done.stderr.decode(errors="replace").splitlines()[0][:150]
               if done.returncode and done.stderr else ""), flush=True)
    problems = []
    if done.returncode == 0:
        others = [line for line in done.stderr.splitlines() if not NOTE.match(line)]
        if others or not done.stdout:
            problems.append("status 0 with standard error " + repr(done.stderr[:300]))
        if seconds > accepted_limit:
            problems.append(f"status 0 after {seconds:.2f} s (at most {accepted_limit:g} s)")
    elif done.returncode in (1, 2):
        lines = done.stderr.splitlines()
        if done.stdout:
            problems.append(f"status {done.returncode} with results on standard output")
        if len(lines) != 1 or not lines[0].startswith(b"xtalyx"):
            problems.append("standard error: " + done.stderr[:300].decode(errors="replace"))
        if seconds > refused_limit:
            problems.append(f"status {done.returncode} after {seconds:.2f} s (at most "
                            f"{refused_limit:.2f} s): " +
                            done.stderr[:200].decode(errors="replace"))
    else:
        problems.append(f"exit status {done.returncode}: " +
                        done.stderr[-300:].decode(errors="replace"))
    if found:
        problems.append("printed " + found.group(0).decode())
    return "; ".join(problems)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--seed", default="cost")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--light", action="store_true")
    parser.add_argument("--failures", default="cost-soak-failures")
    parser.add_argument("--verbose", action="store_true", help="a line a run: status and time")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    rng = random.Random(options.seed)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        files = Files(folder, rng, options.light)
        requests = [request(rng, files, options.light) for _ in range(options.runs)]
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            futures = {pool.submit(run, program, args, options.sanitized, options.verbose): (i, args)
                       for i, args in enumerate(requests)}
            for future in concurrent.futures.as_completed(futures):
                index, args = futures[future]
                problem = future.result()
                if not problem:
                    continue
                failures += 1
                os.makedirs(options.failures, exist_ok=True)
                stem = os.path.join(options.failures, f"run-{index}")
                with open(stem + ".args", "w") as f:
                    f.write(" ".join(repr(a) for a in args) + "\n" + problem + "\n")
                shown = " ".join(a if len(a) < 80 else a[:77] + "..." for a in args)
                print(f"FAILED run {index}: {shown}\n  {problem[:400]}")
    print(f"{options.runs - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
