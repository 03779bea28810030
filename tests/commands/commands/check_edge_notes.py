#!/usr/bin/env python3
"""Every front end says when the energy lies within 1 % of an absorption edge
of an element in play (there f' and f'' depend on the chemical state), and
says nothing far from every edge. GaAs 5 eV above the Ga K edge, where the
data file puts it, and 5 % below it (As K is 14 % above, the L edges of both
far below).

    check_edge_notes.py PROGRAM
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from reference import run as run_program  # noqa: E402

NOTE = "near the Ga K edge"


def ga_k_edge():
    """The K edge of Ga as the data file's edge line names it."""
    with open(os.path.join(HERE, "..", "..", "..", "data", "atomsf.dat"), encoding="utf-8") as f:
        entry = False
        for line in f:
            if re.match(r"^GA\s", line):
                entry = True
            elif entry and line.startswith("# edges [eV]:"):
                return float(re.search(r"\bK ([0-9.]+)", line).group(1))
    sys.exit("no edge line of Ga in the data file")


def main():
    program = os.path.abspath(sys.argv[1])
    edge = ga_k_edge()
    failed = []

    def run(args, stdin=None):
        done = run_program(program, *args, stdin=stdin, timeout=None)
        if done.returncode != 0:
            failed.append(f"{' '.join(args)}: status {done.returncode}: {done.stderr}")
        return done.stdout

    for energy, near in ((edge + 5, True), (0.95 * edge, False)):
        e = f"{energy:.1f}eV"
        outputs = {
            "reflect": run(["reflect", "--crystal", "GaAs", "--energy", e, "2,0,0",
                            "--format", "json"]),
            "optics": run(["optics", "--crystal", "GaAs", "--energy", e, "--format", "json"]),
            "list": run(["list", "--crystal", "GaAs", "--energy", e, "--two-theta-max", "40",
                         "--format", "json"]),
            "curve rocking": run(["curve", "rocking", "--crystal", "GaAs", "--energy", e,
                                  "--points", "3", "4,0,0", "--format", "json"]),
            "curve mirror": run(["curve", "mirror", "--crystal", "GaAs", "--energy", e,
                                 "--angles", "1:2:1mrad", "--format", "json"]),
            "-r": run(["-r"], f"c\n5.65325\n-{energy:.1f}\nga\n4\nas\n4\n.\n0\n"),
            "-x": run(["-x"], f"l\nGaAs\n-{energy:.1f}\n2 0 0\nx\n"),
        }
        for name, text in outputs.items():
            if name.startswith("-"):
                said = ("Note: " + NOTE) in text
            else:
                rows = json.loads(text) if text.strip() else []
                said = bool(rows) and all(NOTE in (row.get("note") or "") for row in rows)
                if not near:
                    said = any(row.get("note") for row in rows)
            if said != near:
                failed.append(f"{name} at {e}: {'no' if near else 'a'} note of an edge")
    for line in failed:
        print("FAILED:", line)
    print("ok" if not failed else f"{len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
