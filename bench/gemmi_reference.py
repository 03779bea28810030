#!/usr/bin/python3
"""A reference timing for list_bench.py: gemmi's structure factors (python3-gemmi,
StructureFactorCalculatorX over the CIF's sites and operations) of the
families `xtalyx list` gave, read from its CSV.

    /usr/bin/python3 bench/gemmi_reference.py FILE.cif LIST.csv

Prints the families and the seconds of the loop over them.
"""
import csv
import sys
import time

import gemmi


def main():
    small = gemmi.read_small_structure(sys.argv[1])
    small.setup_cell_images()
    ops = small.find_spacegroup().operations()
    # gemmi sums every site over all operations: divide the occupancy of a
    # site on a special position among its repeats.
    images = {}
    for site in small.get_all_unit_cell_sites():
        images[site.label] = images.get(site.label, 0) + 1
    for site in small.sites:
        site.occ *= images[site.label] / len(ops)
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
