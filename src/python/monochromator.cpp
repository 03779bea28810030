// monochromator: double-crystal and channel-cut monochromators, their band,
// acceptance, throughput and harmonics.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

namespace {

using Mono = MonochromatorOptions;

CrystalOptions& monoCrystal(Mono& o) {
    return o.crystal;
}

CutOptions& monoCut(Mono& o) {
    return o.cut;
}

std::vector<Keyword<Mono>> monochromatorKeywords() {
    const auto text = [](const char* name, std::string Mono::*field, const char* help,
                         Form form = Form::Text, const char* defaultText = "None") {
        return textKeyword<Mono>(
            name, [field](Mono& o) -> std::string& { return o.*field; }, help, form, defaultText);
    };
    const auto quantity = [](const char* name, Dimension dimension, std::string Mono::*field,
                             const char* help) {
        return quantityKeyword<Mono>(
            name, dimension, [field](Mono& o) -> std::string& { return o.*field; }, help);
    };
    return {
        text("second", &Mono::second,
             "the second crystal and its reflection, 'CRYSTAL:HKL' as 'Ge:220' (a crystal of the "
             "library or a .cif file); 'CRYSTAL' alone takes the first's reflection, ':HKL' the "
             "first crystal; default the first crystal and reflection"),
        text("bounces", &Mono::bounces,
             "2 (two crystals) or 4 (two channel-cuts of two bounces each)", Form::Number, "2"),
        text("arrangement", &Mono::arrangement,
             "'+-' (non-dispersive, the second crystal turns the beam back) or '++' "
             "(dispersive); with four bounces '+-+-' or '+--+'",
             Form::Text, "'+-'"),
        text("detune", &Mono::detune,
             "turn the second crystal by an angle with its unit ('5urad', '2arcsec'), or until "
             "the fundamental keeps a percentage of its peak ('50%')"),
        quantity("divergence", Dimension::Angle, &Mono::divergence,
                 "the source's divergence in the diffraction plane, the FWHM of a Gaussian with "
                 "its unit, up to 10 mrad: '20urad', divergence_urad=20 (default a parallel "
                 "beam)"),
        quantity("bandwidth", Dimension::Energy, &Mono::bandwidth,
                 "a flat band of this full width about the energy, with its unit: '2eV', "
                 "bandwidth_eV=2 (default a white beam)"),
        text("spectrum", &Mono::spectrum,
             "the source's spectrum from a file of ENERGY FLUX lines (eV, flux per eV)",
             Form::Path),
        text("harmonics", &Mono::harmonics,
             "True for the orders n = 2 to 5 at the same angles, or the highest order (at most "
             "10): their reflections, energies, throughput and rejection ratios",
             Form::Number),
        text("curve", &Mono::curve,
             "a curve instead of the summary: 'rocking' (the passed band against the second "
             "crystal's rotation), 'energy' (throughput against the energy at the fixed angle), "
             "'angle' (against the ray's angle) or 'band' (the passed spectrum)"),
        text("points", &Mono::points, "points of the energy, angle and band curves", Form::Number,
             "201"),
        text("rocking_points", &Mono::rockingPoints, "rotations of the rocking curve (0: none)",
             Form::Number, "121"),
    };
}

} // namespace

void bindMonochromator(py::module_& m) {
    static const std::vector<Keyword<Mono>> keywords =
        radiationKeywords<Mono>([](Mono& o) -> RadiationOptions& { return o.radiation; }) +
        cutKeywords<Mono>(monoCut) + deformationKeywords<Mono>(monoCut) +
        crystalKeywords<Mono>(monoCrystal, CrystalUse::Structure) + monochromatorKeywords();
    m.def(
        "monochromator",
        [](const py::object& crystal, const py::object& plane, const py::kwargs& kwargs) {
            Mono o;
            if (!plane.is_none()) {
                o.planes = wordsOf(plane, "plane");
            }
            // harmonics=True is the command's flag alone: up to the fifth order.
            py::kwargs words = kwargs;
            if (words.contains("harmonics") && PyBool_Check(words["harmonics"].ptr()) != 0) {
                if (py::cast<bool>(words["harmonics"])) {
                    words["harmonics"] = 5;
                } else {
                    PyDict_DelItemString(words.ptr(), "harmonics");
                }
            }
            return runCommand(
                "monochromator", o, keywords, words, crystalArgument(crystal, CellAtoms::Expanded),
                std::function<CrystalOptions&(Mono&)>(monoCrystal), monochromatorResults);
        },
        py::arg("crystal"), py::arg("plane") = py::none(),
        docstring(
            "monochromator", "crystal, plane", "crystal: Crystal | str, plane: Plane", keywords,
            "A double-crystal or channel-cut monochromator (xtalyx monochromator): for each "
            "order (1 the fundamental, with harmonics the others) after each bounce, the "
            "reflection, its energy, the peak, acceptance and integrated throughput against the "
            "angle and the energy, the passed band and, with harmonics, the rejection ratios; "
            "with curve, that curve instead. geometry, asymmetry and thickness take one value "
            "for both crystals or two, (first, second). Definitions: man xtalyx, DEFINITIONS.",
            "    crystal: the first crystal, a Crystal with its atoms or the name of a crystal "
            "of the library ('Si')\n"
            "    plane: the first crystal's reflection ('111', (1, 1, 1))\n",
            "order, bounces, crystal, h, k, l (and i), energy_eV, nominal_eV, theta_deg, "
            "blocked, polarisation_P, detune_urad, and of sigma, pi and the beam peak_*, "
            "acceptance_*_urad, integrated_angle_*_urad, width_energy_*_meV, "
            "integrated_energy_*_meV, band_*_eV, band_*_dE_over_E, passed_*_eV, fraction_*, "
            "rocking_fwhm_*_urad, kept_*, rejection_*, rejection_detuned_*, flux_rejection_*, "
            "flux_rejection_detuned_*, note (the keys of 'xtalyx monochromator --format json'; "
            "of a curve its x and the sigma, pi and beam values)",
            ">>> m = xtalyx.monochromator('Si', '111', energy='8keV')\n"
            ">>> m[-1].order, m[-1].bounces, round(m[-1].peak_sigma, 2) > 0.5\n"
            "(1, 2, True)"));
}

} // namespace xtalyx::python
