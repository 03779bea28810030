#!/usr/bin/env python3
"""Makes the README's pictures with the program, or checks the committed ones.

    make_pictures.py PROGRAM FOLDER     draw them into FOLDER (doc/ for the README)
    make_pictures.py --check PROGRAM    draw them into a temporary folder and compare
                                        with those beside this script

The comparison leaves out gnuplot's line naming its own version
(<desc>Produced by GNUPLOT ...</desc>). Without gnuplot the check is skipped
(exit status 77).
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77

# Picture file, then the program's arguments.
PICTURES = [
    ("rocking-si-111.svg",
     ["curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1", "111"]),
    ("laue-si-220.svg",
     ["curve", "rocking", "--crystal", "Si", "--energy", "20keV", "220", "--geometry", "laue",
      "--thickness", "200um", "--window", "10", "--points", "1201"]),
    ("energy-si-111.svg",
     ["curve", "rocking", "--crystal", "Si", "--energy", "9.7keV", "111", "--scan", "energy"]),
    ("mirror-au.svg",
     ["curve", "mirror", "--crystal", "Au", "--energy", "8keV", "--roughness", "5"]),
    ("dispersion-au.svg",
     ["curve", "dispersion", "--element", "Au", "--energy", "11keV:15keV"]),
    ("powder-si.svg",
     ["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--two-theta-max", "140", "--doublet"]),
    ("filter-al-be-kapton.svg",
     ["filter", "Al:25um", "Be:0.5mm", "Kapton:50um", "--air", "1m",
      "--energy", "5keV:30keV:0.1keV"]),
    ("multilayer-w-b4c.svg",
     ["curve", "mirror", "--stack", "[W:1.2nm:0.3nm/B4C:1.8nm:0.3nm]x50 on Si:0.3nm",
      "--energy", "8keV", "--peaks", "1,2"]),
    ("dumond-si-111.svg",
     ["monochromator", "--crystal", "Si", "--energy", "12keV", "--arrangement", "++",
      "--divergence", "50urad", "111"]),
]


def draw(program, folder):
    for name, args in PICTURES:
        done = subprocess.run([program, *args, "--plot", os.path.join(folder, name)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        if done.returncode != 0:
            sys.exit(f"make_pictures.py: {name}: {done.stderr.strip()}")


def without_version(path):
    with open(path, encoding="utf-8") as f:
        return [line for line in f if not line.startswith("<desc>Produced by GNUPLOT")]


def check(program):
    if not os.environ.get("XTALYX_GNUPLOT") and shutil.which("gnuplot") is None:
        print("gnuplot is not installed: the pictures are not checked")
        sys.exit(SKIPPED)
    with tempfile.TemporaryDirectory() as folder:
        draw(program, folder)
        stale = [name for name, _ in PICTURES
                 if without_version(os.path.join(folder, name))
                 != without_version(os.path.join(HERE, name))]
    for name in stale:
        print(f"doc/{name} is not what the program draws now "
              "(cmake --build build --target readme-pictures)")
    sys.exit(1 if stale else 0)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(os.path.abspath(sys.argv[2]))
    elif len(sys.argv) == 3:
        draw(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
