#!/usr/bin/python3
"""A reference timing for list_bench.py: gemmi's structure factors (python3-gemmi,
StructureFactorCalculatorX over the CIF's sites and operations) of the
families `xtalyx list` gave, read from its CSV.

    /usr/bin/python3 bench/gemmi_reference.py FILE.cif LIST.csv

Prints the families and the seconds of the loop over them.
"""
import csv
import os
import sys
import time

import gemmi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from reference import crystallographic  # noqa: E402


def main():
    small = crystallographic(gemmi.read_small_structure(sys.argv[1]))
    with open(sys.argv[2], encoding="ascii") as f:
        hkl = [[int(row["h"]), int(row["k"]), int(row["l"])] for row in csv.DictReader(f)]
    calc = gemmi.StructureFactorCalculatorX(small.cell)
    start = time.perf_counter()
    total = 0.0
    for m in hkl:
        total += abs(calc.calculate_sf_from_small_structure(small, m)) ** 2
    seconds = time.perf_counter() - start
    print(f"families {len(hkl)} seconds {seconds:.4f} check {total:.6g}")


if __name__ == "__main__":
    main()
