#!/usr/bin/env python3
"""End of input at every prompt of the reflection mode (-x).

Runs whole sessions through every structure source (library, CIF file,
typed), then the same sessions cut after each of their lines. Every cut run
must end by itself with status 0, print nothing on standard error, and print
exactly what the whole session printed up to that point followed by one line
end (the end-of-input rule), so no prompt waits for ever or says more than it
should.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SESSIONS = {
    "library": "l\nSi\nCu-Kalfa1\n1 1 1\n\n2 0 0\nA\n3\n0 0 4\nL\n-12000\n2 2 0\nx\n",
    "cif": "c\nsi.cif\nMo-Kalfa1\n1 1 1\nx\n",
    "typed": ("t\nc\n5.431\nFd-3m\nsi\n0\n0\n0\n1\n0.46\n.\nCu-Kalfa1\n1 1 1\n2 2 2\nx\n"),
}


def run(program, work, answers):
    return subprocess.run([program, "-x"], cwd=work, input=answers.encode(), capture_output=True,
                          timeout=30)


def main():
    program = os.path.abspath(sys.argv[1])
    ok = True
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(ROOT, "data", "crystals", "Si.cif"), os.path.join(work, "si.cif"))
        for name, answers in SESSIONS.items():
            whole = run(program, work, answers)
            if whole.returncode != 0 or whole.stderr:
                print(f"BAD {name}: whole session ended with {whole.returncode}: {whole.stderr}")
                ok = False
                continue
            lines = answers.splitlines(keepends=True)
            for cut in range(len(lines)):
                partial = run(program, work, "".join(lines[:cut]))
                out = partial.stdout
                good = (partial.returncode == 0 and not partial.stderr and out.endswith(b"\n")
                        and whole.stdout.startswith(out[:-1]))
                if not good:
                    print(f"BAD {name}: cut after {cut} lines: status {partial.returncode}, "
                          f"stderr {partial.stderr[:200]!r}, last output {out[-120:]!r}")
                    ok = False
            print(f"{'ok ' if ok else 'BAD'} {name}: {len(lines)} cuts")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
