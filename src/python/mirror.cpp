// mirror, multilayer and multilayer_peaks: the reflectivity of a surface and
// of layers on a substrate, and the Bragg peaks of a periodic multilayer.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

namespace {

using Mirror = MirrorOptions;

std::vector<Keyword<Mirror>> scanKeywords() {
    return {
        quantityKeyword<Mirror>(
            "angles", Dimension::Angle, [](Mirror& o) -> std::string& { return o.angles; },
            "grazing angles with their unit, up to 100 mrad: '0:10:0.02mrad', a list, or "
            "angles_mrad=numpy array (default 0 to 3 critical angles; of a stack, past its "
            "first Bragg peak)"),
        textKeyword<Mirror>(
            "scan", [](Mirror& o) -> std::string& { return o.scans.scan; },
            "'angle' (at one energy) or 'energy' (the energies given, at the grazing angle "
            "angle)",
            Form::Text, "'angle'"),
        quantityKeyword<Mirror>(
            "angle", Dimension::Angle, [](Mirror& o) -> std::string& { return o.scans.angle; },
            "the grazing angle of scan='energy' with its unit: '5mrad', angle_deg=0.3"),
    };
}

std::vector<Keyword<Mirror>> radiation() {
    return radiationKeywords<Mirror>([](Mirror& o) -> RadiationOptions& { return o.radiation; });
}

CrystalOptions& mirrorCrystal(Mirror& o) {
    return o.crystal;
}

// The f' f'' source of the media; a surface's crystal also at its temperature.
std::vector<Keyword<Mirror>> crystalOf(bool surface) {
    std::vector<Keyword<Mirror>> keywords =
        crystalKeywords<Mirror>(mirrorCrystal, CrystalUse::Medium);
    if (!surface) {
        keywords.erase(keywords.begin()); // layers have no temperature
    }
    return keywords;
}

const char STACK_LINE[] =
    "    stack: layers on a substrate from the surface down, MATERIAL:THICKNESS[:ROUGHNESS] "
    "separated by /, [...]xN for a period repeated, then 'on SUBSTRATE[:ROUGHNESS]': "
    "'[W:1.2nm:0.3nm/B4C:1.8nm:0.3nm]x50 on Si:0.3nm'\n";

} // namespace

void bindMirror(py::module_& m) {
    static const std::vector<Keyword<Mirror>> surface =
        materialKeywords<Mirror>([](Mirror& o) -> MaterialOptions& { return o.scans.material; },
                                 [](Mirror& o) -> ContentOptions& { return o.content; }) +
        radiation() + scanKeywords() +
        std::vector<Keyword<Mirror>>{quantityKeyword<Mirror>(
            "roughness", Dimension::Length, [](Mirror& o) -> std::string& { return o.roughness; },
            "the rms roughness of the surface: 5 (A), '0.5nm' or roughness_nm=0.5, a second "
            "column R_rough (Nevot-Croce)")} +
        crystalOf(true);
    m.def(
        "mirror",
        [](const py::object& crystal, const py::kwargs& kwargs) {
            return runCommand("mirror", Mirror{}, surface, kwargs,
                              crystalArgument(crystal, CellAtoms::Counted, true),
                              std::function<CrystalOptions&(Mirror&)>(mirrorCrystal),
                              mirrorResults);
        },
        py::arg("crystal") = py::none(),
        docstring("mirror", "crystal=None", "crystal: Crystal | str | None = None", surface,
                  "The Fresnel reflectivity of the flat surface of a crystal or a material "
                  "against the grazing angle at one energy, or against the energy at one "
                  "grazing angle (xtalyx curve mirror).",
                  "    crystal: a Crystal, or the name of a crystal of the library; or none, and "
                  "material or formula with density\n",
                  "grazing_angle_mrad, grazing_angle_deg (of an energy scan wavelength_A, "
                  "energy_eV), R, R_rough with roughness, note",
                  ">>> r = xtalyx.mirror(material='Au', energy='8keV', angles_mrad=[0, 50])\n"
                  ">>> r.R[0], r.R[1] < 1e-3\n"
                  "(1.0, True)"));

    static const std::vector<Keyword<Mirror>> layers =
        radiation() + scanKeywords() + crystalOf(false);
    m.def(
        "multilayer",
        [](const py::object& stack, const py::kwargs& kwargs) {
            Mirror o;
            o.scans.stack = textWord(stack, "stack");
            return runCommand("multilayer", o, layers, kwargs, nullptr, mirrorResults);
        },
        py::arg("stack"),
        docstring("multilayer", "stack", "stack: str", layers,
                  "The reflectivity of layers on a substrate by Parratt's recursion with "
                  "Nevot-Croce roughness, against the grazing angle or the energy (xtalyx curve "
                  "mirror --stack).",
                  STACK_LINE,
                  "grazing_angle_mrad, grazing_angle_deg (of an energy scan wavelength_A, "
                  "energy_eV), R, note",
                  ">>> r = xtalyx.multilayer('[W:1.2nm/B4C:1.8nm]x50 on Si', energy='8keV')\n"
                  ">>> r.R.shape\n"
                  "(1001,)"));

    static const std::vector<Keyword<Mirror>> peaks = radiation() + crystalOf(false);
    m.def(
        "multilayer_peaks",
        [](const py::object& stack, const py::object& orders, const py::kwargs& kwargs) {
            Mirror o;
            o.scans.stack = textWord(stack, "stack");
            o.scans.peaks = "1";
            if (!orders.is_none()) {
                o.scans.peaks = quantityWord(orders, "", "orders");
            }
            return runCommand("multilayer_peaks", o, peaks, kwargs, nullptr, mirrorResults);
        },
        py::arg("stack"), py::arg("orders") = py::none(),
        docstring("multilayer_peaks", "stack, orders=1",
                  "stack: str, orders: int | Sequence[int] = 1", peaks,
                  "The Bragg peaks of a periodic multilayer: angle, reflectivity and FWHM of "
                  "each order, beside Bragg's law with and without refraction (xtalyx curve "
                  "mirror --peaks).",
                  std::string(STACK_LINE) +
                      "    orders: the orders of the peaks, 1 to 100: 1, [1, 2, 3]\n",
                  "order, energy_eV, period_A, peak_angle_mrad, peak_angle_deg, R_peak, "
                  "fwhm_mrad, fwhm_deg, bragg_refracted_mrad, bragg_mrad, note",
                  ">>> p = xtalyx.multilayer_peaks('[W:1.2nm/B4C:1.8nm]x50 on Si', [1, 2],\n"
                  "...                             energy='8keV')\n"
                  ">>> list(p.order), round(p.period_A[0], 6)\n"
                  "([1, 2], 30.0)"));
}

} // namespace xtalyx::python
