"""The module's numbers against the commands' JSON output: for each request of the table,
the same rows, the same keys in the same order, texts and nulls alike and numbers within
1e-12 relative. Each command's main paths: its crystals (library, CIF, bare cell), its
radiation (line, wavelength, energy, lists and ranges) and its options."""
import os

import pytest

from conftest import SOURCE, assert_same_rows, json_rows

CIF = os.path.join(SOURCE, "data", "crystals", "GaAs.cif")

CASES = [
    # bragg: library, bare cells of several systems, lines, wavelengths, energies
    (["bragg", "--crystal", "Si", "--line", "Cu-Kalfa1", "111", "333"],
     lambda x: x.bragg("Si", ["111", "333"], line="Cu-Kalfa1")),
    (["bragg", "--cell", "5.4309", "--energy", "8keV:10keV:1keV", "111", "1,-1,0"],
     lambda x: x.bragg(x.Crystal(cell="5.4309"), ["111", (1, -1, 0)], energy_keV=[8, 9, 10])),
    (["bragg", "--cell", "3.19,5.19", "--system", "hexagonal", "--wavelength", "1.5406,0.7093",
      "1,0,-1,1", "0002"],
     lambda x: x.bragg(x.Crystal(cell=(3.19, 5.19), system="hexagonal"), ["1,0,-1,1", "0002"],
                       wavelength=[1.5406, 0.7093])),
    (["bragg", "--cell", "5,6,7,beta=100", "--system", "monoclinic", "--line", "Mo-Kalfa1",
      "--energy", "20keV", "111", "9,9,9"],
     lambda x: x.bragg(x.Crystal(cell="5,6,7,beta=100", system="monoclinic"), ["111", "9,9,9"],
                       line="Mo-Kalfa1", energy="20keV")),
    (["bragg", "--cif", CIF, "--wavelength", "0.15406nm", "400"],
     lambda x: x.bragg(x.Crystal(cif=CIF), "400", wavelength="0.15406nm")),
    # angle: a pair, every sign variant
    (["angle", "--crystal", "Si", "111", "110"], lambda x: x.angle("Si", "111", "110")),
    (["angle", "--cell", "4.9,5.4", "--system", "hexagonal", "--variants", "1,0,-1,0", "0001"],
     lambda x: x.angle(x.Crystal(cell="4.9,5.4", system="hexagonal"), "1,0,-1,0", (0, 0, 1),
                       variants=True)),
    # the libraries
    (["lines"], lambda x: x.lines()),
    (["crystals"], lambda x: x.crystals()),
    (["materials"], lambda x: x.materials()),
]


@pytest.mark.parametrize("args,call", CASES, ids=[" ".join(c[0][:4]) for c in CASES])
def test_module_gives_the_commands_numbers(xtalyx, args, call):
    assert_same_rows(call(xtalyx).to_list(), json_rows(args))
