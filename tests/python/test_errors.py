"""Errors raise as Python exceptions with the commands' messages, the options they name
spelt as keywords: ValueError where the command says status 2 (a bad request), OSError for
a file that cannot be read or used and RuntimeError for a computation that cannot be done
(status 1). Requests beyond the commands' limits are refused alike, naming the limit. No
call prints."""
import os
import warnings

import pytest

from conftest import SOURCE, assert_same_rows, cli_failure, json_rows, keyword_spelling

MISSING = os.path.join(SOURCE, "no-such-file.cif")

CASES = [
    # quantities, names and planes
    (["bragg", "--crystal", "Si", "--energy", "8", "111"], ValueError,
     lambda x: x.bragg("Si", "111", energy="8")),
    (["bragg", "--crystal", "Si", "--energy", "8eV:9keV:1", "111"], ValueError,
     lambda x: x.bragg("Si", "111", energy="8eV:9keV:1")),
    (["bragg", "--crystal", "Si", "--wavelength", "8keV", "111"], ValueError,
     lambda x: x.bragg("Si", "111", wavelength="8keV")),
    (["bragg", "--crystal", "Sii", "--line", "Cu-Kalfa1", "111"], ValueError,
     lambda x: x.bragg("Sii", "111", line="Cu-Kalfa1")),
    (["bragg", "--crystal", "Si", "--line", "Cu-Kx1", "111"], ValueError,
     lambda x: x.bragg("Si", "111", line="Cu-Kx1")),
    (["bragg", "--crystal", "Si", "--line", "Cu-Ka1", "1x1"], ValueError,
     lambda x: x.bragg("Si", "1x1", line="Cu-Ka1")),
    (["bragg", "--crystal", "Si", "--line", "Cu-Ka1"], ValueError,
     lambda x: x.bragg("Si", line="Cu-Ka1")),
    (["bragg", "--cell", "5.4309", "111"], ValueError,
     lambda x: x.bragg(x.Crystal(cell=5.4309), "111")),
    (["bragg", "--cell", "5.4309,5", "--line", "Cu-Ka1", "111"], ValueError,
     lambda x: x.Crystal(cell=(5.4309, 5))),
    (["bragg", "--cell", "4.9", "--system", "hex", "--line", "Cu-Ka1", "111"], ValueError,
     lambda x: x.Crystal(cell=4.9, system="hex")),
    (["angle", "--crystal", "Si", "111"], ValueError, lambda x: x.angle("Si", "111")),
    (["bragg", "--cif", MISSING, "--line", "Cu-Ka1", "111"], OSError,
     lambda x: x.Crystal(cif=MISSING)),
    # reflect and its cut
    (["reflect", "--cell", "5.43", "--line", "Cu-Ka1", "111"], ValueError,
     lambda x: x.reflect(x.Crystal(cell=5.43), "111", line="Cu-Ka1")),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--theta-max", "80", "111"], ValueError,
     lambda x: x.reflect("Si", "111", line="Cu-Ka1", theta_max=80)),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--all", "111"], ValueError,
     lambda x: x.reflect("Si", "111", line="Cu-Ka1", all=True)),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--thickness", "100", "111"], ValueError,
     lambda x: x.reflect("Si", "111", line="Cu-Ka1", thickness=100)),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--geometry", "lau", "111"], ValueError,
     lambda x: x.reflect("Si", "111", line="Cu-Ka1", geometry="lau")),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--polarisation", "2", "111"],
     ValueError, lambda x: x.reflect("Si", "111", line="Cu-Ka1", polarisation=2)),
    (["reflect", "--crystal", "Si", "--line", "Cu-Ka1", "--asymmetry", "20", "111"],
     RuntimeError, lambda x: x.reflect("Si", "111", line="Cu-Ka1", asymmetry_deg=20)),
    # a crystal's temperature and f' f'' source, mosaic and bent crystals, the monochromator
    (["bragg", "--crystal", "Si", "--energy", "8keV", "--temperature", "80", "111"], ValueError,
     lambda x: x.bragg("Si", "111", energy="8keV", temperature=80)),
    (["reflect", "--crystal", "Ge", "--energy", "8keV", "--temperature", "600K", "111"],
     ValueError, lambda x: x.reflect(x.Crystal("Ge", temperature="300K"), "111", energy="8keV",
                                     temperature="600K")),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--debye-temperature", "600K", "111"],
     ValueError, lambda x: x.Crystal("Si", debye_temperature="600K")),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--fprime-source", "chantlr", "111"],
     ValueError, lambda x: x.reflect("Si", "111", energy="8keV", fprime_source="chantlr")),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--fprime-table", f"Si={MISSING}",
      "111"], OSError,
     lambda x: x.reflect("Si", "111", energy="8keV", fprime_tables={"Si": MISSING})),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--bend-radius", "1m", "111"],
     ValueError, lambda x: x.reflect("Si", "111", energy="8keV", bend_radius="1m")),
    (["curve", "rocking", "--crystal", "Si", "--energy", "8keV", "--mosaic", "0.1",
      "--bend-radius", "1m", "--thickness", "1mm", "111"], ValueError,
     lambda x: x.rocking_curve("Si", "111", energy="8keV", mosaic=0.1, bend_radius="1m",
                               thickness="1mm")),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--second", "Gee:220", "111"],
     ValueError, lambda x: x.monochromator("Si", "111", energy="8keV", second="Gee:220")),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--harmonics=11", "111"],
     ValueError, lambda x: x.monochromator("Si", "111", energy="8keV", harmonics=11)),
    # curve rocking's refusals
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Ka1", "200"], RuntimeError,
     lambda x: x.rocking_curve("Si", "200", line="Cu-Ka1")),
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Ka1", "555"], RuntimeError,
     lambda x: x.rocking_curve("Si", "555", line="Cu-Ka1")),
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Ka1", "--points", "1", "111"],
     ValueError, lambda x: x.rocking_curve("Si", "111", line="Cu-Ka1", points=1)),
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Ka1", "--geometry", "laue", "220"],
     ValueError, lambda x: x.rocking_curve("Si", "220", line="Cu-Ka1", geometry="laue")),
    (["curve", "rocking", "--crystal", "Si", "--energy", "8keV,9keV", "111"], ValueError,
     lambda x: x.rocking_curve("Si", "111", energy_keV=[8, 9])),
    # list
    (["list", "--crystal", "Si", "--line", "Cu-Ka1", "--d-min", "1", "--two-theta-max", "90"],
     ValueError, lambda x: x.reflections("Si", line="Cu-Ka1", d_min=1, two_theta_max=90)),
    (["list", "--crystal", "Si", "--energy", "8keV", "--doublet"], ValueError,
     lambda x: x.reflections("Si", energy="8keV", doublet=True)),
    # optics and materials
    (["optics", "--energy", "8keV"], ValueError, lambda x: x.optics(energy="8keV")),
    (["optics", "--material", "watr", "--energy", "8keV"], ValueError,
     lambda x: x.optics(material="watr", energy="8keV")),
    (["optics", "--formula", "SiO2", "--energy", "8keV"], ValueError,
     lambda x: x.optics(formula="SiO2", energy="8keV")),
    (["optics", "--formula", "SiO2", "--density", "2.2", "--energy", "8keV"], ValueError,
     lambda x: x.optics(formula="SiO2", density=2.2, energy="8keV")),
    (["optics", "--formula", "Xx2", "--density", "2g/cm3", "--energy", "8keV"], ValueError,
     lambda x: x.optics(formula="Xx2", density_g_per_cm3=2, energy="8keV")),
    (["optics", "--material", "water", "--energy", "1eV:10eV:1eV"], ValueError,
     lambda x: x.optics(material="water", energy_eV=range(1, 11))),
    (["reflect", "--crystal", "Si", "--energy", "150keV", "111"], ValueError,
     lambda x: x.reflect("Si", "111", energy_keV=150)),
    # filter
    (["filter", "Al25um", "--energy", "8keV"], ValueError,
     lambda x: x.transmission("Al25um", energy="8keV")),
    (["filter", "--energy", "8keV"], ValueError, lambda x: x.transmission(energy="8keV")),
    (["filter", "Al:25um", "--energy", "0.5eV"], ValueError,
     lambda x: x.transmission("Al:25um", energy_eV=0.5)),
    # curve dispersion
    (["curve", "dispersion", "--element", "Gaa"], ValueError, lambda x: x.fprime("Gaa")),
    (["curve", "dispersion", "--element", "Au", "--energy", "20:10keV"], ValueError,
     lambda x: x.fprime("Au", energy="20:10keV")),
    # mirrors
    (["curve", "mirror", "--material", "Au", "--energy", "8keV", "--angles", "0:200:1mrad"],
     ValueError, lambda x: x.mirror(material="Au", energy="8keV", angles="0:200:1mrad")),
    (["curve", "mirror", "--material", "Au", "--energy", "8keV", "--scan", "energy"], ValueError,
     lambda x: x.mirror(material="Au", energy="8keV", scan="energy")),
    (["curve", "mirror", "--stack", "W:1nm/B4C on Si", "--energy", "8keV"], ValueError,
     lambda x: x.multilayer("W:1nm/B4C on Si", energy="8keV")),
    (["curve", "mirror", "--stack", "W:1nm on Si", "--energy", "8keV", "--peaks", "1"],
     ValueError, lambda x: x.multilayer_peaks("W:1nm on Si", 1, energy="8keV")),
    # the limits of a request
    (["bragg", "--crystal", "Si", "--energy", "1keV:100keV:0.0001keV", "111"], ValueError,
     lambda x: x.bragg("Si", "111", energy="1keV:100keV:0.0001keV")),
    (["bragg", "--crystal", "Si", "--energy", "1keV:20keV:0.1keV"] + ["111"] * 1100, ValueError,
     lambda x: x.bragg("Si", ["111"] * 1100, energy="1keV:20keV:0.1keV")),
    (["list", "--crystal", "Si", "--wavelength", "0.01", "--d-min", "0.01"], ValueError,
     lambda x: x.reflections("Si", wavelength=0.01, d_min=0.01)),
    (["reflect", "--crystal", "Si", "--energy", "1keV:100keV:1keV", "--all"], ValueError,
     lambda x: x.reflect("Si", energy="1keV:100keV:1keV", all=True)),
    (["curve", "rocking", "--crystal", "Si", "--line", "Cu-Ka1", "--points", "100001", "111"],
     ValueError, lambda x: x.rocking_curve("Si", "111", line="Cu-Ka1", points=100001)),
    (["monochromator", "--crystal", "Si", "--energy", "8keV", "--divergence", "10mrad",
      "--harmonics=10", "--bounces", "4", "--rocking-points", "100000", "111"], ValueError,
     lambda x: x.monochromator("Si", "111", energy="8keV", divergence="10mrad", harmonics=10,
                               bounces=4, rocking_points=100000)),
    (["reflect", "--crystal", "Si", "--energy", "8keV", "--thickness", "2m", "111"], ValueError,
     lambda x: x.reflect("Si", "111", energy="8keV", thickness="2m")),
    (["curve", "mirror", "--stack", "W:1nm/B4C:1nm/" * 700 + "W:1nm on Si", "--energy",
      "1keV:30keV:0.3eV", "--scan", "energy", "--angle", "5mrad"], ValueError,
     lambda x: x.multilayer("W:1nm/B4C:1nm/" * 700 + "W:1nm on Si", energy="1keV:30keV:0.3eV",
                            scan="energy", angle="5mrad")),
]


@pytest.mark.parametrize("args,kind,call", CASES,
                         ids=[" ".join(c[0][:6])[:80] for c in CASES])
def test_module_raises_the_commands_message(xtalyx, capfd, args, kind, call):
    status, message = cli_failure(args)
    assert status == (2 if kind is ValueError else 1)
    with pytest.raises(kind) as raised:
        call(xtalyx)
    assert type(raised.value) is kind
    assert str(raised.value) == keyword_spelling(message)
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("call,message", [
    (lambda x: x.bragg("Si", "111", enrgy="8keV"),
     "bragg() got an unexpected keyword argument 'enrgy' (did you mean energy?)"),
    (lambda x: x.bragg("Si", "111", energy="8keV", energy_keV=9),
     "bragg() got multiple values for argument 'energy' (as energy and in a unit)"),
    (lambda x: x.bragg("Si", "111", energy_keV="8"),
     "energy_keV='8': expected a number in keV, or a list or array of them"),
    (lambda x: x.bragg("Si", "111", energy=True),
     "energy=True: expected a quantity with its unit as a str ('8keV'), a number, or a list "
     "or array of them"),
    (lambda x: x.reflect("Si", "111", energy="8keV", all="yes"),
     "all='yes': expected True or False"),
    (lambda x: x.bragg(5, "111", energy="8keV"),
     "crystal=5: expected a Crystal or the name of a crystal of the library, as 'Si'"),
    (lambda x: x.bragg("Si", 1.5, energy="8keV"),
     "planes=1.5: expected a str ('111', '1,-1,0'), a tuple of indices ((1, 1, 1)), or a "
     "list of them"),
])
def test_wrong_arguments_are_type_errors(xtalyx, call, message):
    with pytest.raises(TypeError) as raised:
        call(xtalyx)
    assert str(raised.value) == message


def test_a_notice_of_the_command_is_a_warning(xtalyx):
    """list raises a d_min below lambda/2 to where the reflections end, and says so."""
    status, out, err = __import__("conftest").run(
        ["list", "--crystal", "Si", "--line", "Cu-Kalfa1", "--d-min", "0.5"])
    assert status == 0
    note = err.strip().split("note: ", 1)[1]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        xtalyx.reflections("Si", line="Cu-Kalfa1", d_min=0.5)
    assert [str(w.message) for w in caught] == [keyword_spelling(note)]
    assert caught[0].category is UserWarning


def big_cif(folder, sites):
    """A cubic cell of `sites` general positions in F m -3 m: 192 atoms each."""
    lines = ["data_big", "_cell_length_a 120", "_cell_length_b 120", "_cell_length_c 120",
             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90",
             "_symmetry_space_group_name_H-M 'F m -3 m'", "loop_", "_atom_site_label",
             "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
             "_atom_site_fract_z", "_atom_site_B_iso_or_equiv"]
    for i in range(sites):
        # Distinct coordinates inside the asymmetric unit's neighbourhood, none special.
        x, y, z = 0.011 + 0.00013 * i, 0.023 + 0.00007 * i, 0.031 + 0.00005 * i
        lines.append(f"C{i} C {x:.6f} {y:.6f} {z:.6f} 0.5")
    path = os.path.join(folder, f"big{sites}.cif")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return path


def test_a_cell_weighed_as_each_command_weighs_it(xtalyx, tmp_path):
    """A cell of 2700 x 192 atoms: more than structure factors take (reflect, list and the
    rocking curve refuse it), while optics and bragg only count its atoms and answer. A
    Crystal of it serves both, as the commands' --cif does."""
    cif = big_cif(str(tmp_path), 2700)
    crystal = xtalyx.Crystal(cif=cif)
    for args, call in [
            (["reflect", "--cif", cif, "--energy", "8keV", "111"],
             lambda: xtalyx.reflect(crystal, "111", energy="8keV")),
            (["list", "--cif", cif, "--energy", "8keV", "--d-min", "20"],
             lambda: xtalyx.reflections(crystal, energy="8keV", d_min=20)),
            (["curve", "rocking", "--cif", cif, "--energy", "8keV", "111"],
             lambda: xtalyx.rocking_curve(crystal, "111", energy="8keV"))]:
        status, message = cli_failure(args)
        assert status == 2 and "expected at most 500000" in message
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == keyword_spelling(message)
    for args, call in [
            (["optics", "--cif", cif, "--energy", "8keV"],
             lambda: xtalyx.optics(crystal, energy="8keV")),
            (["bragg", "--cif", cif, "--energy", "8keV", "111"],
             lambda: xtalyx.bragg(crystal, "111", energy="8keV"))]:
        assert_same_rows(call(), json_rows(args))
