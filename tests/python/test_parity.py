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
    # reflect: thick Bragg, energies, plates (Bragg and Laue), asymmetry and polarisation,
    # a CIF, hexagonal indices, a forbidden reflection, every reachable reflection
    (["reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "111", "004"],
     lambda x: x.reflect("Si", ["111", "004"], line="Cu-Kalfa1")),
    (["reflect", "--crystal", "Si", "--energy", "8keV,17.48keV", "111", "333", "200"],
     lambda x: x.reflect("Si", ["111", (3, 3, 3), "200"], energy_keV=[8, 17.48])),
    (["reflect", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue", "--thickness",
      "100um", "220"],
     lambda x: x.reflect("Si", "220", energy="20keV", geometry="laue", thickness_um=100)),
    (["reflect", "--crystal", "Si", "--line", "Cu-Kalfa1", "--thickness", "10um",
      "--asymmetry", "5", "--polarisation", "0.5", "004"],
     lambda x: x.reflect("Si", "004", line="Cu-Kalfa1", thickness="10um", asymmetry=5,
                         polarisation=0.5)),
    (["reflect", "--cif", CIF, "--wavelength", "1.5406", "111", "200"],
     lambda x: x.reflect(x.Crystal(cif=CIF), ["111", "200"], wavelength_A=1.5406)),
    (["reflect", "--crystal", "sapphire", "--line", "Cu-Kalfa1", "0,0,0,6", "1,1,-2,0"],
     lambda x: x.reflect("sapphire", ["0,0,0,6", (1, 1, -2, 0)], line="Cu-Kalfa1")),
    (["reflect", "--crystal", "Si", "--energy", "9.7keV", "--all", "--theta-max", "80"],
     lambda x: x.reflect("Si", energy_eV=9700, all=True, theta_max_deg=80)),
    # curve rocking: a thick crystal, a Laue plate, an energy scan of a polarised beam,
    # an asymmetric Bragg plate
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Kalfa1", "111"],
     lambda x: x.rocking_curve("Si", "111", line="Cu-Kalfa1")),
    (["curve", "rocking", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue",
      "--thickness", "200um", "--points", "101", "--window", "10", "220"],
     lambda x: x.rocking_curve("Si", "220", energy="20keV", geometry="laue",
                               thickness_mm=0.2, points=101, window=10)),
    (["curve", "rocking", "--crystal", "Si", "--energy", "9.7keV", "--scan", "energy",
      "--points", "51", "--polarisation", "0.3", "111"],
     lambda x: x.rocking_curve("Si", (1, 1, 1), energy_keV=9.7, scan="energy", points=51,
                               polarisation=0.3)),
    (["curve", "rocking", "--crystal", "Ge", "--line", "Cu-Kalfa1", "--thickness", "10um",
      "--asymmetry", "-10", "--points", "201", "004"],
     lambda x: x.rocking_curve("Ge", "004", line="Cu-Kalfa1", thickness_um=10,
                               asymmetry_deg=-10, points=201)),
    # list: families to a 2theta or a d limit, the doublet, powder lines, a bare cell
    (["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--two-theta-max", "140"],
     lambda x: x.reflections("Si", line="Cu-Kalfa1", two_theta_max=140)),
    (["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--d-min", "0.8", "--doublet"],
     lambda x: x.reflections("Si", line="Cu-Kalfa1", d_min_A=0.8, doublet=True)),
    (["list", "--crystal", "ZnO", "--line", "Cu-Kalfa1", "--powder-lines"],
     lambda x: x.powder_lines("ZnO", line="Cu-Kalfa1")),
    (["list", "--cell", "4.05", "--wavelength", "1.5406"],
     lambda x: x.reflections(x.Crystal(cell=4.05), wavelength=1.5406)),
    # optics: a material, a crystal, a formula with its density, a cell with a formula
    (["optics", "--material", "water", "--energy", "8keV,20keV"],
     lambda x: x.optics(material="water", energy=["8keV", "20keV"])),
    (["optics", "--crystal", "Si", "--energy", "5keV:30keV:5keV"],
     lambda x: x.optics("Si", energy="5keV:30keV:5keV")),
    (["optics", "--formula", "SiO2", "--density", "2.2g/cm3", "--line", "Cu-Kalfa1"],
     lambda x: x.optics(formula="SiO2", density_g_per_cm3=2.2, line="Cu-Kalfa1")),
    (["optics", "--cell", "5.65", "--formula", "GaAs", "--z", "4", "--energy", "10367eV"],
     lambda x: x.optics(x.Crystal(cell=5.65), formula="GaAs", z=4, energy_eV=10367)),
    # filter: foils and their fractions, air, a formula foil
    (["filter", "Al:25um", "Be:1mm", "--energy", "8keV,20keV"],
     lambda x: x.transmission(["Al:25um", "Be:1mm"], energy_keV=[8, 20])),
    (["filter", "Kapton:50um", "--air", "1m", "--energy", "5keV:30keV:5keV"],
     lambda x: x.transmission("Kapton:50um", air_m=1, energy="5keV:30keV:5keV")),
    (["curve", "transmission", "C3H6O@0.79g/cm3:1mm", "--line", "Mo-Kalfa1"],
     lambda x: x.transmission(["C3H6O@0.79g/cm3:1mm"], line="Mo-Kalfa1")),
    # curve dispersion: the grid's points, interpolated energies, every point
    (["curve", "dispersion", "--element", "Au", "--energy", "11keV:15keV"],
     lambda x: x.fprime("Au", energy="11keV:15keV")),
    (["curve", "dispersion", "--element", "Fe", "--energy", "7115eV,7200eV,8keV"],
     lambda x: x.fprime("Fe", energy_eV=[7115, 7200, 8000])),
    (["curve", "dispersion", "--element", "Cu"], lambda x: x.fprime("Cu")),
    # curve mirror: a rough surface, an energy scan, a stack in angle and in energy, peaks
    (["curve", "mirror", "--crystal", "Au", "--energy", "8keV", "--roughness", "5"],
     lambda x: x.mirror("Au", energy="8keV", roughness=5)),
    (["curve", "mirror", "--material", "Si", "--scan", "energy", "--angle", "5mrad",
      "--energy", "5keV:20keV:1keV"],
     lambda x: x.mirror(material="Si", scan="energy", angle_mrad=5, energy="5keV:20keV:1keV")),
    (["curve", "mirror", "--stack", "[W:1.2nm:0.3nm/B4C:1.8nm:0.3nm]x20 on Si:0.3nm",
      "--energy", "8keV", "--angles", "0:60:0.5mrad"],
     lambda x: x.multilayer("[W:1.2nm:0.3nm/B4C:1.8nm:0.3nm]x20 on Si:0.3nm", energy="8keV",
                            angles="0:60:0.5mrad")),
    (["curve", "mirror", "--stack", "Cr:5nm/Au:30nm on Si", "--scan", "energy", "--angle",
      "0.3deg", "--energy", "5keV:25keV:2keV"],
     lambda x: x.multilayer("Cr:5nm/Au:30nm on Si", scan="energy", angle_deg=0.3,
                            energy="5keV:25keV:2keV")),
    (["curve", "mirror", "--stack", "[W:1.2nm/B4C:1.8nm]x50 on Si", "--energy", "8keV",
      "--peaks", "1,2,3"],
     lambda x: x.multilayer_peaks("[W:1.2nm/B4C:1.8nm]x50 on Si", [1, 2, 3], energy="8keV")),
    # the libraries
    (["lines"], lambda x: x.lines()),
    (["crystals"], lambda x: x.crystals()),
    (["materials"], lambda x: x.materials()),
]


@pytest.mark.parametrize("args,call", CASES, ids=[" ".join(c[0][:5]) for c in CASES])
def test_module_gives_the_commands_numbers(xtalyx, args, call):
    assert_same_rows(call(xtalyx).to_list(), json_rows(args))
