"""The module's numbers against the commands' JSON output: for each request of the table,
the same rows, the same keys in the same order, texts and nulls alike and numbers within
1e-12 relative. Each command's main paths: its crystals (library, CIF, bare cell), its
radiation (line, wavelength, energy, lists and ranges) and its options."""
import atexit
import os
import shutil
import tempfile

import pytest

from conftest import SOURCE, assert_same_rows, json_rows

CIF = os.path.join(SOURCE, "data", "crystals", "GaAs.cif")

# Files of the requests below: a user's f' f'' table of Cu, a strain against depth, and a
# CIF whose B were measured at 100 K.
WORK = tempfile.mkdtemp(prefix="xtalyx-parity-")
atexit.register(shutil.rmtree, WORK, True)


def fixture(name, text):
    path = os.path.join(WORK, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


CU_TABLE = fixture("cu.dat", "# energy f' f''\n8000 -2.1 0.6\n8500 -2.6 0.55\n9000 -4.0 3.3\n")
STRAIN = fixture("strain.txt", "depth/um strain\n0 2e-5\n2 1e-5\n4 0\n")
CU_CIF = fixture("cu.cif", """data_cu
_cell_length_a 3.6149
_cell_length_b 3.6149
_cell_length_c 3.6149
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_space_group_name_H-M_alt 'F m -3 m'
_cell_measurement_temperature 100
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
Cu1 Cu 0 0 0 0.25
""")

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
    # crystals at a temperature: as a keyword of the call, of the Crystal, and the call's
    # over a Crystal's own; the Debye temperature, a CIF's B scaled from its 100 K
    (["bragg", "--crystal", "Si", "--energy", "8keV", "--temperature", "80K", "111", "400"],
     lambda x: x.bragg("Si", ["111", "400"], energy="8keV", temperature="80K")),
    (["bragg", "--crystal", "Ge", "--line", "Mo-Kalfa1", "--temperature", "400K", "220"],
     lambda x: x.bragg(x.Crystal("Ge", temperature_K=400), "220", line="Mo-Kalfa1")),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--temperature", "500K", "111", "444"],
     lambda x: x.reflect(x.Crystal("Si", temperature="80K"), ["111", "444"], energy="8keV",
                         temperature_K=500)),
    (["reflect", "--crystal", "Ge", "--line", "Cu-Kalfa1", "--temperature", "25C",
      "--debye-temperature", "300K", "111", "444"],
     lambda x: x.reflect(x.Crystal("Ge", temperature="25C", debye_temperature="300K"),
                         ["111", "444"], line="Cu-Kalfa1")),
    (["reflect", "--cif", CU_CIF, "--energy", "8keV", "--temperature", "300K",
      "--scale-displacements", "222"],
     lambda x: x.reflect(x.Crystal(cif=CU_CIF), "222", energy="8keV", temperature="300K",
                         scale_displacements=True)),
    (["optics", "--crystal", "Si", "--temperature", "1200K", "--energy", "8keV"],
     lambda x: x.optics("Si", temperature_K=1200, energy="8keV")),
    (["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--temperature", "700K",
      "--powder-lines"],
     lambda x: x.powder_lines(x.Crystal("Si", temperature="700K"), line="Cu-Kalfa1")),
    # f' f'' of another source or a user's table, wherever f' f'' are used
    (["reflect", "--crystal", "GaAs", "--energy", "10367eV", "--fprime-source", "chantler",
      "111", "200"],
     lambda x: x.reflect(x.Crystal("GaAs", fprime_source="chantler"), ["111", "200"],
                         energy_eV=10367)),
    (["reflect", "--crystal", "Cu", "--energy", "8000eV,8500eV,9500eV", "--fprime-table",
      f"Cu={CU_TABLE}", "111"],
     lambda x: x.reflect("Cu", "111", energy_eV=[8000, 8500, 9500],
                         fprime_tables={"Cu": CU_TABLE})),
    (["optics", "--material", "Cu", "--energy", "8keV,8.5keV", "--fprime-source", "kissel"],
     lambda x: x.optics(material="Cu", energy=["8keV", "8.5keV"], fprime_source="kissel")),
    (["curve", "rocking", "--crystal", "Si", "--energy", "8keV", "--fprime-source", "henke",
      "--points", "51", "111"],
     lambda x: x.rocking_curve("Si", "111", energy="8keV", fprime_source="henke", points=51)),
    (["list", "--crystal", "Cu", "--energy", "8500eV", "--fprime-table", f"Cu={CU_TABLE}"],
     lambda x: x.reflections(x.Crystal("Cu", fprime_tables={"Cu": CU_TABLE}), energy="8500eV")),
    (["curve", "mirror", "--crystal", "Au", "--energy", "12keV", "--fprime-source", "chantler"],
     lambda x: x.mirror("Au", energy="12keV", fprime_source="chantler")),
    (["curve", "mirror", "--stack", "[W:1.2nm/B4C:1.8nm]x20 on Si", "--energy", "8keV",
      "--angles", "0:40:1mrad", "--fprime-source", "kissel"],
     lambda x: x.multilayer("[W:1.2nm/B4C:1.8nm]x20 on Si", energy="8keV",
                            angles="0:40:1mrad", fprime_source="kissel")),
    (["curve", "dispersion", "--element", "Cu", "--energy", "8.9keV:9.1keV:0.02keV",
      "--fprime-source", "cl,chantler,kissel,henke"],
     lambda x: x.fprime("Cu", energy="8.9keV:9.1keV:0.02keV",
                        source=["cl", "chantler", "kissel", "henke"])),
    (["curve", "dispersion", "--element", "Cu", "--energy", "7.9keV,8.2keV,8.7keV,9.5keV",
      "--fprime-source", "chantler", "--fprime-table", f"Cu={CU_TABLE}"],
     lambda x: x.fprime("Cu", energy_keV=[7.9, 8.2, 8.7, 9.5], source="chantler",
                        fprime_tables={"Cu": CU_TABLE})),
    # mosaic, bent and strained crystals
    (["reflect", "--crystal", "graphite", "--energy", "8keV", "--thickness", "1mm",
      "--mosaic", "0.4", "002", "004"],
     lambda x: x.reflect("graphite", ["002", "004"], energy="8keV", thickness="1mm",
                         mosaic=0.4)),
    (["reflect", "--crystal", "LiF", "--energy", "17.48keV", "--thickness", "2mm",
      "--mosaic", "7mrad", "--mosaic-shape", "lorentzian", "--block-size", "2um", "200"],
     lambda x: x.reflect("LiF", "200", energy_keV=17.48, thickness_mm=2, mosaic_mrad=7,
                         mosaic_shape="lorentzian", block_size_um=2)),
    (["curve", "rocking", "--crystal", "graphite", "--energy", "8keV", "--thickness", "1mm",
      "--mosaic", "0.4", "--points", "101", "002"],
     lambda x: x.rocking_curve("graphite", "002", energy="8keV", thickness="1mm",
                               mosaic_deg=0.4, points=101)),
    (["reflect", "--crystal", "Si", "--energy", "8048eV", "--thickness", "100um",
      "--bend-radius", "1m", "--samples", "513", "111"],
     lambda x: x.reflect("Si", "111", energy_eV=8048, thickness_um=100, bend_radius="1m",
                         samples=513)),
    (["reflect", "--crystal", "Si", "--energy", "20keV", "--geometry", "laue", "--thickness",
      "200um", "--bend-radius", "-2m", "--sagittal-radius", "inf", "--poisson-ratio", "0.22",
      "--samples", "513", "220"],
     lambda x: x.reflect("Si", "220", energy="20keV", geometry="laue", thickness_um=200,
                         bend_radius_m=-2, sagittal_radius="inf", poisson_ratio=0.22,
                         samples=513)),
    (["curve", "rocking", "--crystal", "Si", "--energy", "8048eV", "--thickness", "100um",
      "--bend-radius", "5m", "--points", "81", "111"],
     lambda x: x.rocking_curve("Si", "111", energy="8048eV", thickness="100um",
                               bend_radius_m=5, points=81)),
    (["curve", "rocking", "--crystal", "Si", "--energy", "8048eV", "--thickness", "10um",
      "--strain-profile", STRAIN, "--points", "81", "004"],
     lambda x: x.rocking_curve("Si", "004", energy="8048eV", thickness="10um",
                               strain_profile=STRAIN, points=81)),
    # monochromator: two crystals, harmonics with a divergent beam and a detuned second
    # crystal, two crystals unlike in a dispersive arrangement, channel-cuts, a curve
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "111"],
     lambda x: x.monochromator("Si", "111", energy="8keV")),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--divergence", "20urad",
      "--harmonics", "--detune", "50%", "111"],
     lambda x: x.monochromator("Si", "111", energy="8keV", divergence_urad=20,
                               harmonics=True, detune="50%")),
    (["monochromator", "--crystal", "Si", "--energy", "12keV", "--second", "Ge:220",
      "--arrangement", "++", "--harmonics=3", "--bandwidth", "20eV", "111"],
     lambda x: x.monochromator("Si", "111", energy="12keV", second="Ge:220",
                               arrangement="++", harmonics=3, bandwidth_eV=20)),
    (["monochromator", "--crystal", "Si", "--energy", "10keV", "--bounces", "4",
      "--arrangement", "++", "--asymmetry", "5,-5", "--temperature", "80K", "220"],
     lambda x: x.monochromator(x.Crystal("Si", temperature="80K"), "220", energy="10keV",
                               bounces=4, arrangement="++", asymmetry=[5, -5])),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--curve", "energy",
      "--points", "51", "--fprime-source", "chantler", "111"],
     lambda x: x.monochromator("Si", "111", energy="8keV", curve="energy", points=51,
                               fprime_source="chantler")),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--curve", "rocking",
      "--rocking-points", "41", "333"],
     lambda x: x.monochromator("Si", "333", energy="8keV", curve="rocking",
                               rocking_points=41)),
    (["monochromator", "--crystal", "graphite", "--energy", "8keV", "--thickness", "1mm",
      "--mosaic", "0.4", "002"],
     lambda x: x.monochromator("graphite", "002", energy="8keV", thickness="1mm", mosaic=0.4)),
    (["monochromator", "--crystal", "Si", "--energy", "8048eV", "--thickness", "100um",
      "--bend-radius", ",20m", "--fprime-source", "kissel", "111"],
     lambda x: x.monochromator("Si", "111", energy="8048eV", thickness="100um",
                               bend_radius=",20m", fprime_source="kissel")),
    # the libraries
    (["lines"], lambda x: x.lines()),
    (["crystals"], lambda x: x.crystals()),
    (["materials"], lambda x: x.materials()),
]


@pytest.mark.parametrize("args,call", CASES, ids=[" ".join(c[0][:5]) for c in CASES])
def test_module_gives_the_commands_numbers(xtalyx, args, call):
    assert_same_rows(call(xtalyx).to_list(), json_rows(args))


def test_a_crystal_at_its_temperature_shows_its_cell_there(xtalyx):
    """The properties of a Crystal made at 80 K are of its cell there: a = d(100) of bragg at
    80 K, the command's; the same library crystal without a temperature keeps 293 K's."""
    row = json_rows(["bragg", "--crystal", "Si", "--energy", "8keV", "--temperature", "80K",
                     "100"])[0]
    cold = xtalyx.Crystal("Si", temperature="80K")
    assert abs(cold.cell["a_A"] / row["d_A"] - 1) <= 1e-12
    assert cold.cell["a_A"] < xtalyx.Crystal("Si").cell["a_A"]
