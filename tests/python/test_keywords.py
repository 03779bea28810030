"""A quantity is the same whichever way a keyword gives it: a text with its unit, a number in
the unit a keyword names (energy_keV=), a list, a range or a numpy array; a plane is the
same as a text or as indices."""
import numpy as np
import pytest


def same(a, b):
    assert a.to_list() == b.to_list()


@pytest.mark.parametrize("given", [
    dict(energy="8keV"), dict(energy="8000eV"), dict(energy=" 8 keV"), dict(energy_keV=8),
    dict(energy_eV=8000), dict(energy_eV=8000.0), dict(energy=["8keV"]),
    dict(energy_eV=np.array([8000.0])), dict(energy_keV=np.float64(8)),
    dict(energy_eV=np.int64(8000)),
])
def test_one_energy_in_any_form(xtalyx, given):
    same(xtalyx.bragg("Si", "111", **given), xtalyx.bragg("Si", "111", energy="8keV"))


def test_several_energies_as_a_range_a_list_or_an_array(xtalyx):
    expected = xtalyx.bragg("Si", "111", energy="8keV:10keV:0.5keV")
    assert len(expected) == 5
    for given in [dict(energy_keV=[8, 8.5, 9, 9.5, 10]),
                  dict(energy=["8keV", "8.5keV", "9keV", "9500eV", "10keV"]),
                  dict(energy_eV=np.arange(8000, 10001, 500)),
                  dict(energy_eV=np.arange(8000.0, 10001.0, 500.0)),
                  dict(energy=(8000, 8500, 9000, 9500, 10000))]:
        if "energy" in given and isinstance(given["energy"], tuple):
            # Bare numbers are refused for an energy, in a list as alone.
            with pytest.raises(ValueError, match="has no unit"):
                xtalyx.bragg("Si", "111", **given)
            continue
        same(xtalyx.bragg("Si", "111", **given), expected)


def test_a_wavelength_bare_is_in_angstrom(xtalyx):
    expected = xtalyx.bragg("Si", "111", wavelength="1.5406A")
    for given in [dict(wavelength=1.5406), dict(wavelength="0.15406nm"),
                  dict(wavelength_nm=0.15406), dict(wavelength_pm=154.06),
                  dict(wavelength=[1.5406])]:
        same(xtalyx.bragg("Si", "111", **given), expected)


@pytest.mark.parametrize("given", [
    dict(thickness="10um", asymmetry="5deg"), dict(thickness_um=10, asymmetry=5),
    dict(thickness="0.01mm", asymmetry_deg=5), dict(thickness_nm=10000, asymmetry=5.0),
    dict(thickness_A=1e5, asymmetry="5"),
])
def test_the_cut_in_any_unit(xtalyx, given):
    same(xtalyx.reflect("Si", "004", line="Cu-Kalfa1", **given),
         xtalyx.reflect("Si", "004", line="Cu-Kalfa1", thickness="10um", asymmetry="5deg"))


def test_a_density_with_its_unit(xtalyx):
    expected = xtalyx.optics(formula="SiO2", density="2.2g/cm3", energy="8keV")
    for given in [dict(density_g_per_cm3=2.2), dict(density="2.2 g/cm^3")]:
        same(xtalyx.optics(formula="SiO2", energy="8keV", **given), expected)


@pytest.mark.parametrize("planes", [
    ["111", "220"], ["1,1,1", "2,2,0"], [(1, 1, 1), (2, 2, 0)], np.array([[1, 1, 1], [2, 2, 0]]),
    ("111", [2, 2, 0]),
])
def test_planes_as_text_or_indices(xtalyx, planes):
    same(xtalyx.bragg("Si", planes, energy="8keV"), xtalyx.bragg("Si", ["111", "220"],
                                                                   energy="8keV"))


def test_a_plane_alone(xtalyx):
    for plane in ["111", (1, 1, 1), [1, 1, 1], np.array([1, 1, 1]), "1 1 1"]:
        same(xtalyx.bragg("Si", plane, energy="8keV"), xtalyx.bragg("Si", "111", energy="8keV"))


def test_the_radiation_keeps_the_order_given(xtalyx):
    table = xtalyx.bragg("Si", "111", energy="10keV", line="Cu-Kalfa1")
    assert table.energy_eV[0] == 10000 and table.wavelength_A[1] == 1.540562
