// reflect and rocking_curve: two-beam reflections of perfect crystals and
// their curves.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

namespace {

const char CRYSTAL_LINE[] =
    "    crystal: a Crystal with its atoms, or the name of a crystal of the library ('Si')\n";

} // namespace

void bindReflect(py::module_& m) {
    static const std::function<CrystalOptions&(ReflectOptions&)> reflectCrystal =
        [](ReflectOptions& o) -> CrystalOptions& { return o.common.crystal; };
    static const std::function<CutOptions&(ReflectOptions&)> reflectCut =
        [](ReflectOptions& o) -> CutOptions& { return o.cut; };
    static const std::vector<Keyword<ReflectOptions>> reflect =
        radiationKeywords<ReflectOptions>(
            [](ReflectOptions& o) -> RadiationOptions& { return o.common.radiation; }) +
        cutKeywords<ReflectOptions>(reflectCut) + deformationKeywords<ReflectOptions>(reflectCut) +
        crystalKeywords<ReflectOptions>(reflectCrystal, CrystalUse::Structure) +
        std::vector<Keyword<ReflectOptions>>{
            flagKeyword<ReflectOptions>(
                "all", [](ReflectOptions& o) -> bool& { return o.all; },
                "every reflection the wavelength reaches instead of planes, one of each family "
                "of equivalent ones, those forbidden by the space group left out, by decreasing "
                "d: a table for choosing a monochromator"),
            quantityKeyword<ReflectOptions>(
                "theta_max", Dimension::Angle,
                [](ReflectOptions& o) -> std::string& { return o.thetaMax; },
                "with all, the largest Bragg angle: 80 (degrees), '1.2rad' or theta_max_deg=80 "
                "(default 90)"),
            textKeyword<ReflectOptions>(
                "samples", [](ReflectOptions& o) -> std::string& { return o.samples; },
                "with a bent or strained crystal, the most samples of each curve its row "
                "measures",
                Form::Number)};
    m.def(
        "reflect",
        [](const py::object& crystal, const py::object& planes, const py::kwargs& kwargs) {
            ReflectOptions o;
            if (!planes.is_none()) {
                o.planes = wordsOf(planes, "planes");
            }
            return runCommand("reflect", o, reflect, kwargs,
                              crystalArgument(crystal, CellAtoms::Expanded), reflectCrystal,
                              reflectResults);
        },
        py::arg("crystal"), py::arg("planes") = py::none(),
        docstring(
            "reflect", "crystal, planes=None",
            "crystal: Crystal | str, planes: Words | None = None", reflect,
            "Structure factors, susceptibilities and the two-beam quantities of reflections "
            "(xtalyx reflect): the Darwin widths, the FWHM, peak and integral of the "
            "reflectivity curve for sigma, pi and a beam of polarisation P, extinction length, "
            "Pendelloesung distance, the absorption of the wave fields of a Laue plate, the "
            "refraction shift, mu photo and mu total; a row for each reflection at each "
            "wavelength. Definitions: man xtalyx, DEFINITIONS.",
            std::string(CRYSTAL_LINE) +
                "    planes: a reflection ('111', '0,0,4', (2, 2, 0)) or a list of them\n",
            "h, k, l (and i), energy_eV, d_A, theta_deg, two_theta_deg, stol_per_A, F_abs, F_re, "
            "F_im, Fbar_re, Fbar_im, chi0_re, chi0_im, chih_abs, geometry, asymmetry_deg, "
            "thickness_um, b_factor, incidence_angle_deg, exit_angle_deg, the Darwin widths "
            "darwin_*_urad, _arcsec, _meV and _dE_over_E, the curves' fwhm_*, peak_* and "
            "integrated_* (urad, meV) of sigma, pi and the beam, polarisation_P, "
            "extinction_*_um, pendelloesung_*_um, mu_weak_field_* and mu_strong_field_*_per_cm, "
            "shift_urad, mu_photo_per_cm, mu_total_per_cm, note (the keys of 'xtalyx reflect "
            "--format json'; None where a quantity does not exist)",
            ">>> r = xtalyx.reflect('Si', '111', energy='8keV')[0]\n"
            ">>> round(r.theta_deg, 2), r.peak_sigma > 0.9\n"
            "(14.31, True)"));

    static const std::function<CrystalOptions&(RockingOptions&)> rockingCrystal =
        [](RockingOptions& o) -> CrystalOptions& { return o.crystal; };
    static const std::function<CutOptions&(RockingOptions&)> rockingCut =
        [](RockingOptions& o) -> CutOptions& { return o.cut; };
    static const std::vector<Keyword<RockingOptions>> rocking =
        radiationKeywords<RockingOptions>(
            [](RockingOptions& o) -> RadiationOptions& { return o.radiation; }) +
        cutKeywords<RockingOptions>(rockingCut) + deformationKeywords<RockingOptions>(rockingCut) +
        crystalKeywords<RockingOptions>(rockingCrystal, CrystalUse::Structure) +
        std::vector<Keyword<RockingOptions>>{
            textKeyword<RockingOptions>(
                "scan", [](RockingOptions& o) -> std::string& { return o.scan; },
                "'angle' (R against theta - theta_B at the energy) or 'energy' (R against E at "
                "the fixed angle theta_B + shift)",
                Form::Text, "'angle'"),
            textKeyword<RockingOptions>(
                "window", [](RockingOptions& o) -> std::string& { return o.window; },
                "the width of the scan in Darwin widths (of a plate's kinematical curve where "
                "that is wider), about the centre of the curve",
                Form::Number, "6"),
            textKeyword<RockingOptions>(
                "points", [](RockingOptions& o) -> std::string& { return o.points; },
                "the number of points of the scan, 2 to 100000", Form::Number, "401")};
    m.def(
        "rocking_curve",
        [](const py::object& crystal, const py::object& plane, const py::kwargs& kwargs) {
            RockingOptions o;
            if (!plane.is_none()) {
                o.planes = wordsOf(plane, "plane");
            }
            return runCommand("rocking_curve", o, rocking, kwargs,
                              crystalArgument(crystal, CellAtoms::Expanded), rockingCrystal,
                              rockingResults);
        },
        py::arg("crystal"), py::arg("plane") = py::none(),
        docstring(
            "rocking_curve", "crystal, plane", "crystal: Crystal | str, plane: Plane", rocking,
            "The reflectivity curve of a perfect crystal, thick or a plate, Bragg or Laue case, "
            "against theta - theta_B or the photon energy (xtalyx curve rocking): sigma, pi, "
            "unpolarised and, with polarisation, the beam's; behind a plate also the "
            "transmission. Each column is a numpy array of the points.",
            std::string(CRYSTAL_LINE) + "    plane: the reflection ('111', (0, 0, 4))\n",
            "offset_urad and offset_arcsec (theta - theta_B; of an energy scan energy_eV and "
            "energy_offset_meV), R_sigma, R_pi, R_unpolarised, R_beam with polarisation, "
            "T_sigma, T_pi, T_unpolarised (and T_beam) of a plate, note",
            ">>> c = xtalyx.rocking_curve('Si', '111', energy='8keV', points=1001)\n"
            ">>> c.offset_urad.shape, c.R_sigma.max() > 0.9\n"
            "((1001,), True)"));
}

} // namespace xtalyx::python
