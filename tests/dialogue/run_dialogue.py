#!/usr/bin/env python3
"""Runs one whole-dialogue case against the built program and compares the result.

A case file holds header lines, then sections:

    # comment
    args: -b                 arguments after argument zero (split on blanks)
    argv0: ./bin/xtalyx      argument zero (default: xtalyx)
    status: 0                expected exit status (default 0)
    atomsf: real | NAME      put data/atomsf.dat or data/NAME (beside this script)
                             where argument zero says the program lies
    atomsf-dir: yes          make atomsf.dat a directory, so it cannot be read
    crystals: real | NAME    put data/crystals or data/NAME (beside this script) as the crystal
                             library "crystals" beside the atomic data file
    crystal-device: NAME     make the library's NAME.cif a link to /dev/zero
    attenuation: real | NAME put data/attenuation.dat or data/NAME beside it too
    materials: real | NAME   put data/materials.txt or data/NAME beside it too
    thermal: real | NAME     put data/thermal.dat or data/NAME beside it too
    fprime: real             put data/fprime_chantler.dat, fprime_kissel.dat and
                             fprime_henke.dat beside it too
    elastic: real | NAME     put data/elastic.txt or data/NAME beside it too
    copy: NAME               put data/NAME into the working directory
    results-dir: yes         make xtalyx.dat a directory, so it cannot be written
    results-link: PATH       make xtalyx.dat a link to PATH (/dev/full: writes fail)
    results-fifo: yes        make xtalyx.dat a FIFO that no one reads
    --- stdin
    ...
    --- stdout
    ...
    --- stderr               (omitted: must be empty)
    --- xtalyx.dat before    content of the results file before the run
    --- xtalyx.dat           expected content of the results file afterwards

A table of command-line cases (run_dialogue.py PROGRAM --table FILE) holds one
case a line: arguments | exit status | what standard output holds after the
banner ("@NAME" for common/NAME.txt, else one line of text). A table of
one-shot command errors (run_dialogue.py PROGRAM --errors-table FILE) holds
one case a line: arguments | exit status | the line on standard error;
standard output must stay empty. Its rows may name the atomic data fixture
first, as "atomsf=NAME args..." (also crystals=, attenuation=, materials=,
thermal=, fprime=, elastic=);
argument zero is ./xtalyx.

Section texts are taken literally up to the next section line. A line
"<no newline>" drops the line end before it. A line "@include NAME" is replaced
by common/NAME.txt, verbatim, so an included text without a final line end runs
on into the next line.

With XTALYX_TEST_WRAPPER set (for example to a valgrind command line), the
program runs under that command, reached through a link named as argument zero.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TIME_LIMIT_SECONDS = 20


def expand(text):
    out = []
    for line in text.splitlines(keepends=True):
        if line.startswith("@include "):
            name = line[len("@include "):].strip()
            with open(os.path.join(HERE, "common", name + ".txt"), encoding="utf-8") as f:
                out.append(expand(f.read()))
        elif line.rstrip("\n") == "<no newline>":
            if out and out[-1].endswith("\n"):
                out[-1] = out[-1][:-1]
        else:
            out.append(line)
    return "".join(out)


def parse_case(path):
    header, sections, current = {}, {}, None
    with open(path, encoding="utf-8", newline="") as f:
        for line in f:
            if line.startswith("--- "):
                current = line[4:].strip()
                sections[current] = ""
            elif current is not None:
                sections[current] += line
            elif line.strip() and not line.startswith("#"):
                key, _, value = line.partition(":")
                header[key.strip()] = value.strip()
    return header, {name: expand(text) for name, text in sections.items()}


def show_difference(what, expected, actual, out):
    import difflib

    out.write(f"--- {what} differs:\n")
    diff = difflib.unified_diff(
        expected.splitlines(keepends=True), actual.splitlines(keepends=True),
        "expected", "actual")
    for line in diff:
        out.write(line if line.endswith("\n") else line + "\\ (no line end)\n")


def wrapped(wrapper, work, program, argv0, args):
    """The wrapper's command line, with argument zero kept by a link of that name."""
    env = dict(os.environ)
    link = os.path.join(work, argv0)
    if "/" not in argv0:
        link = os.path.join(work, ".bin", argv0)
        env["PATH"] = os.path.dirname(link) + os.pathsep + env.get("PATH", "")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(program, link)
    command = shlex.split(wrapper) + [argv0] + args
    return command, None, env


def table_cases(path):
    """The rows of a command-line table as (name, header, sections)."""
    cases = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            args, status, output = (field.strip() for field in line.split("|", 2))
            output = f"@include {output[1:]}\n" if output.startswith("@") else output + "\n"
            cases.append((f"line {number}: '{args}'", {"args": args, "status": status},
                          {"stdout": expand("@include banner\n" + output)}))
    return cases


def error_table_cases(path):
    """The rows of a command error table as (name, header, sections)."""
    cases = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            args, status, message = (field.strip() for field in line.split("|", 2))
            # A path in argument zero: the data file is looked up beside it.
            header = {"args": args, "status": status, "argv0": "./xtalyx"}
            # Leading KEY=VALUE words are header items (atomsf=real crystals=real).
            while re.match(r"^[a-z-]+=", header["args"]):
                item, _, header["args"] = header["args"].partition(" ")
                key, _, value = item.partition("=")
                header[key] = value
            cases.append((f"line {number}: '{args}'", header,
                          {"stdout": "", "stderr": message + "\n"}))
    return cases


def run(program, case_path):
    return run_case(program, *parse_case(case_path))


def run_case(program, header, sections, out=sys.stdout):
    argv0 = header.get("argv0", "xtalyx")
    args = shlex.split(header.get("args", ""))
    ok = True
    with tempfile.TemporaryDirectory() as work:
        data = header.get("atomsf")
        if data:
            source = (os.path.join(HERE, "..", "..", "data", "atomsf.dat") if data == "real"
                      else os.path.join(HERE, "data", data))
            target_dir = os.path.join(work, os.path.dirname(argv0))
            os.makedirs(target_dir, exist_ok=True)
            with open(source, "rb") as f, open(os.path.join(target_dir, "atomsf.dat"), "wb") as g:
                g.write(f.read())
        if "crystals" in header:
            shutil.copytree(os.path.join(HERE, "..", "..", "data", "crystals")
                            if header["crystals"] == "real"
                            else os.path.join(HERE, "data", header["crystals"]),
                            os.path.join(work, os.path.dirname(argv0), "crystals"),
                            symlinks=True)
        if "crystal-device" in header:
            cif = os.path.join(work, os.path.dirname(argv0), "crystals",
                               header["crystal-device"] + ".cif")
            os.remove(cif)
            os.symlink("/dev/zero", cif)
        for key, name in (("attenuation", "attenuation.dat"), ("materials", "materials.txt"),
                          ("thermal", "thermal.dat"), ("fprime", "fprime_chantler.dat"),
                          ("fprime", "fprime_kissel.dat"), ("fprime", "fprime_henke.dat"),
                          ("elastic", "elastic.txt")):
            if key in header:
                source = (os.path.join(HERE, "..", "..", "data", name) if header[key] == "real"
                          else os.path.join(HERE, "data", header[key]))
                target_dir = os.path.join(work, os.path.dirname(argv0))
                os.makedirs(target_dir, exist_ok=True)
                shutil.copy(source, os.path.join(target_dir, name))
        if "copy" in header:
            shutil.copy(os.path.join(HERE, "data", header["copy"]), work)
        if header.get("atomsf-dir") == "yes":
            os.makedirs(os.path.join(work, os.path.dirname(argv0), "atomsf.dat"))
        results = os.path.join(work, "xtalyx.dat")
        if header.get("results-dir") == "yes":
            os.mkdir(results)
        if "results-link" in header:
            os.symlink(header["results-link"], results)
        if header.get("results-fifo") == "yes":
            os.mkfifo(results)
        if "xtalyx.dat before" in sections:
            with open(results, "w", encoding="utf-8", newline="") as f:
                f.write(sections["xtalyx.dat before"])
        command, executable, env = [argv0] + args, program, None
        wrapper = os.environ.get("XTALYX_TEST_WRAPPER")
        if wrapper:
            command, executable, env = wrapped(wrapper, work, program, argv0, args)
        try:
            done = subprocess.run(command, executable=executable, cwd=work, env=env,
                                  input=sections.get("stdin", "").encode(),
                                  capture_output=True, timeout=TIME_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            out.write(f"no end within {TIME_LIMIT_SECONDS} s\n")
            return False
        status = int(header.get("status", "0"))
        if done.returncode != status:
            out.write(f"exit status {done.returncode}, expected {status}\n")
            ok = False
        for stream, actual in (("stdout", done.stdout), ("stderr", done.stderr)):
            expected = sections.get(stream, "")
            actual = actual.decode(errors="replace")
            if actual != expected:
                show_difference(stream, expected, actual, out)
                ok = False
        if "xtalyx.dat" in sections:
            actual = ""
            if os.path.isfile(results):
                with open(results, encoding="utf-8", newline="") as f:
                    actual = f.read()
            if actual != sections["xtalyx.dat"]:
                show_difference("xtalyx.dat", sections["xtalyx.dat"], actual, out)
                ok = False
    return ok


def run_rows(program, cases):
    """The names of the table's cases that failed. The rows run side by side
    (each waits on its own program, under valgrind for seconds); the report of
    each is printed whole, in the table's order."""
    import concurrent.futures
    import io

    def one(case):
        name, header, sections = case
        report = io.StringIO()
        ok = run_case(program, header, sections, report)
        return name, ok, report.getvalue()

    jobs = int(os.environ.get("XTALYX_TEST_JOBS", "0")) or os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(one, cases))
    failed = []
    for name, ok, report in results:
        sys.stdout.write(report)
        if not ok:
            failed.append(name)
    return failed


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: run_dialogue.py PROGRAM CASE...")
    program = os.path.abspath(sys.argv[1])
    if sys.argv[2] in ("--table", "--errors-table"):
        rows = table_cases if sys.argv[2] == "--table" else error_table_cases
        failed = run_rows(program, rows(sys.argv[3]))
        for name in failed:
            print(f"FAILED: {name}")
        sys.exit(1 if failed else 0)
    failed = [case for case in sys.argv[2:] if not run(program, case)]
    for case in failed:
        print(f"FAILED: {os.path.basename(case)}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
