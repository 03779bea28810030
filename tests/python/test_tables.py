"""The module's tables and crystals: columns as numpy arrays of the right shape, kind and
unit, rows as small objects, the aligned text the command prints, curves and f' f'' in one
call over many points, and crystals made from a cell and sites."""
import math

import numpy as np
import pytest

from conftest import assert_same_rows, run
from reference import HC

ARCSEC_PER_MICRORADIAN = 180 / math.pi * 3600 * 1e-6


def test_a_rocking_curve_of_many_points_is_one_call_of_arrays(xtalyx):
    curve = xtalyx.rocking_curve("Si", "004", line="Cu-Kalfa1", thickness="10um",
                                 points=100000, window=20)
    assert len(curve) == 100000
    for key in ["offset_urad", "offset_arcsec", "R_sigma", "R_pi", "R_unpolarised", "T_sigma",
                "T_pi", "T_unpolarised"]:
        column = curve[key]
        assert isinstance(column, np.ndarray) and column.dtype == np.float64
        assert column.shape == (100000,)
        assert np.all(np.isfinite(column))
    # The two angle columns are one offset in their units; equal steps over the window.
    np.testing.assert_allclose(curve.offset_arcsec, curve.offset_urad * ARCSEC_PER_MICRORADIAN,
                               rtol=1e-13, atol=1e-12)
    steps = np.diff(curve.offset_urad)
    assert np.allclose(steps, steps[0], rtol=1e-6)
    # Reflected and transmitted parts of an absorbing plate stay within the beam.
    assert np.all((curve.R_sigma >= 0) & (curve.R_sigma + curve.T_sigma <= 1 + 1e-12))
    # The unpolarised beam is the mean of the two polarisations.
    np.testing.assert_allclose(curve.R_unpolarised, (curve.R_sigma + curve.R_pi) / 2, rtol=1e-12)
    assert len(curve.note) == 100000 and isinstance(curve.note, list)


def test_an_energy_scan_gives_its_energies_and_offsets(xtalyx):
    curve = xtalyx.rocking_curve("Si", "111", energy="9.7keV", scan="energy", points=11)
    assert curve.keys()[:2] == ["energy_eV", "energy_offset_meV"]
    # E - E0 in meV: the energies' differences as the offsets' differences.
    np.testing.assert_allclose(np.diff(curve.energy_eV) * 1000,
                               np.diff(curve.energy_offset_meV), rtol=1e-9)


def test_fprime_is_vectorised_over_an_array_of_energies(xtalyx):
    energies = np.linspace(5000, 30000, 2001)
    table = xtalyx.fprime("Au", energy_eV=energies)
    assert table.f_prime.shape == table.f_double_prime.shape == (2001,)
    np.testing.assert_array_equal(table.energy_eV, energies)
    # The same values one energy at a time.
    for i in [0, 777, 2000]:
        one = xtalyx.fprime("Au", energy_eV=energies[i])[0]
        assert (one.f_prime, one.f_double_prime) == (table.f_prime[i], table.f_double_prime[i])


def test_columns_and_rows_hold_the_json_values_and_units(xtalyx):
    table = xtalyx.bragg("Si", ["111", "220"], wavelength=[1.5406, 7.0])
    assert len(table) == 4
    assert table.h.dtype == np.int64 and list(table.h) == [1, 2, 1, 2]
    # E lambda = hc (CODATA 2018) in each row.
    np.testing.assert_allclose(table.energy_eV * table.wavelength_A, HC, rtol=1e-14)
    # 7 A exceeds 2d of both: no Bragg angle, NaN in the array, None in the row.
    assert np.isnan(table.theta_deg[2]) and table[2].theta_deg is None
    assert table[2].note == "no reflection: lambda > 2d" and table[0].note is None
    assert table.units()["theta_deg"] == "deg" and table.units()["d_A"] == "A"
    row = table[-1]
    assert row.keys() == table.keys() == list(table.to_dict())
    assert row.to_dict() == table.to_list()[-1]
    assert type(row.h) is int and type(row.d_A) is float
    assert [r.h for r in table] == [1, 2, 1, 2]
    with pytest.raises(KeyError, match="no column 'theta': the keys are h, k, l,"):
        table["theta"]
    with pytest.raises(AttributeError, match=r"did you mean d_A\?"):
        row.d_a
    with pytest.raises(IndexError):
        table[4]


def test_a_table_prints_as_the_command_does(xtalyx):
    status, out, err = run(["reflect", "--crystal", "Si", "--energy", "8keV", "111", "333"])
    assert status == 0
    table = xtalyx.reflect("Si", ["111", "333"], energy="8keV")
    assert str(table) + "\n" == out
    status, out, err = run(["reflect", "--crystal", "Si", "--energy", "8keV", "111", "--format",
                            "csv"])
    assert xtalyx.reflect("Si", "111", energy="8keV").to_text("csv") == out
    # A long table shows its first and last rows.
    text = str(xtalyx.rocking_curve("Si", "111", energy="8keV", points=1000)).split("\n")
    assert len(text) == 2 + 10 + 1 + 10 and text[12] == "... 980 rows more ..."


def test_a_crystal_of_a_cell_and_sites_is_the_library_s(xtalyx):
    si = xtalyx.Crystal("Si")
    assert si.space_group_number == 227 and si.formula == "Si8"
    # a = 5.43102 A and 2.329 g/cm3: CODATA 2018's lattice parameter of silicon and its density
    assert si.cell["a_A"] == pytest.approx(5.431020511, abs=1e-4)
    assert si.density_g_per_cm3 == pytest.approx(2.329, abs=1e-3)
    site = si.sites[0]
    own = xtalyx.Crystal("Si", cell=si.cell["a_A"], space_group="Fd-3m",
                         sites=[(site["element"], site["x"], site["y"], site["z"],
                                 site["occupancy"], site["b_iso"])])
    assert own.formula == "Si8" and own.space_group == si.space_group
    assert_same_rows(xtalyx.reflect(own, ["111", "220", "004"], energy="8keV").to_list(),
                     xtalyx.reflect(si, ["111", "220", "004"], energy="8keV").to_list())
    # NaCl from its sites as dicts, by the group's number.
    nacl = xtalyx.Crystal("NaCl", cell=(5.64, 5.64, 5.64, 90, 90, 90), space_group=225,
                          sites=[{"element": "Na", "x": 0, "y": 0, "z": 0},
                                 {"element": "Cl", "x": 0.5, "y": 0.5, "z": 0.5}])
    assert nacl.formula == "Cl4 Na4" and nacl.system == "cubic"
    with pytest.raises(ValueError, match="site 0 has no z"):
        xtalyx.Crystal("x", cell=5, space_group=225, sites=[{"element": "Na", "x": 0, "y": 0}])
    with pytest.raises(ValueError, match="^space_group 'Xyz'"):
        xtalyx.Crystal("x", cell=5, space_group="Xyz", sites=[("Na", 0, 0, 0)])


def test_a_bare_cell_has_no_structure(xtalyx):
    cell = xtalyx.Crystal(cell=(4.76, 12.99), system="hexagonal")
    assert cell.name == "cell" and cell.system == "hexagonal"
    assert cell.space_group is None and cell.formula is None and cell.sites == []
    assert cell.cell["gamma_deg"] == 120
    assert cell.volume_A3 == pytest.approx(4.76 ** 2 * 12.99 * math.sqrt(3) / 2, rel=1e-12)
