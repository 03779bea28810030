#!/usr/bin/env python3
"""A file size limit (ulimit -f) cuts writes short; the program is not killed
by SIGXFSZ but sees the short write: the reflection dialogue says that the
record could not be saved, leaves the results file as it was and ends with
status 1; a command whose results do not fit its output file fails with
status 1 and a message; a picture that does not fit is status 1 and leaves
no file under its name (nor a temporary beside it).

    check_file_size_limit.py PROGRAM
"""
import os
import resource
import subprocess
import sys
import tempfile

LIMIT = 8192  # bytes, as `ulimit -f 8`


def limited():
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def main():
    program = os.path.abspath(sys.argv[1])
    failed = []
    with tempfile.TemporaryDirectory() as work:
        results = os.path.join(work, "xtalyx.dat")
        with open(results, "wb") as f:
            f.write(b"\0" * LIMIT)
        done = subprocess.run([program, "-x"], cwd=work, preexec_fn=limited,
                              input=b"L\nSi\nCu-Kalfa1\n1 1 1\nX\n", capture_output=True)
        if done.returncode != 1:
            failed.append(f"-x: status {done.returncode}, expected 1")
        if b"ERROR: cannot write results file xtalyx.dat !" not in done.stdout:
            failed.append("-x: the lost record is not said")
        if os.path.getsize(results) != LIMIT:
            failed.append(f"-x: xtalyx.dat has {os.path.getsize(results)} bytes, not {LIMIT}")

        out = os.path.join(work, "out.csv")
        with open(out, "wb") as f:
            done = subprocess.run([program, "optics", "--cell", "5.4309", "--formula", "Si8",
                                   "--energy", "5keV:30keV:0.01keV", "--format", "csv"],
                                  cwd=work, preexec_fn=limited, stdout=f, stderr=subprocess.PIPE)
        if done.returncode != 1:
            failed.append(f"optics: status {done.returncode}, expected 1")
        if b"xtalyx optics: cannot write the results: File too large" not in done.stderr:
            failed.append(f"optics: stderr {done.stderr!r}")

        # Pictures larger than the limit (a 48 kB PNG, a 20 kB SVG).
        for name in ("p.png", "p.svg"):
            folder = os.path.join(work, "pictures-" + name)
            os.mkdir(folder)
            done = subprocess.run([program, "list", "--crystal", "Si", "--line", "Cu-Kalfa1",
                                   "--plot", name], cwd=folder, preexec_fn=limited,
                                  capture_output=True)
            if done.returncode != 1 or not done.stderr.startswith(b"xtalyx list: no plot drawn: "):
                failed.append(f"list --plot {name}: status {done.returncode}, "
                              f"stderr {done.stderr!r}")
            if os.listdir(folder):
                failed.append(f"list --plot {name}: left {os.listdir(folder)}")
    for line in failed:
        print("FAILED:", line)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
