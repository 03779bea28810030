// optics, transmission and fprime: the forward optics of crystals and
// materials, the transmission of foils, f' and f'' of an element.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

void bindOptics(py::module_& m) {
    static const std::function<CrystalOptions&(OpticsOptions&)> opticsCrystal =
        [](OpticsOptions& o) -> CrystalOptions& { return o.crystal; };
    static const std::vector<Keyword<OpticsOptions>> optics =
        materialKeywords<OpticsOptions>(
            [](OpticsOptions& o) -> MaterialOptions& { return o.material; },
            [](OpticsOptions& o) -> ContentOptions& { return o.content; }) +
        radiationKeywords<OpticsOptions>(
            [](OpticsOptions& o) -> RadiationOptions& { return o.radiation; }) +
        crystalKeywords<OpticsOptions>(opticsCrystal, CrystalUse::Medium);
    m.def(
        "optics",
        [](const py::object& crystal, const py::kwargs& kwargs) {
            return runCommand("optics", OpticsOptions{}, optics, kwargs,
                              crystalArgument(crystal, CellAtoms::Counted, true), opticsCrystal,
                              opticsResults);
        },
        py::arg("crystal") = py::none(),
        docstring(
            "optics", "crystal=None", "crystal: Crystal | str | None = None", optics,
            "The forward-scattering optics of a crystal's cell or of a material by name or by "
            "formula and density, with photoabsorption and total attenuation, at each "
            "wavelength (xtalyx optics): the sums of f0, f' and f'', F0, chi0, delta and beta "
            "of n = 1 - delta - i beta, the critical angle, mu/rho and mu of photoabsorption and "
            "of total attenuation and their lengths.",
            "    crystal: a Crystal, or the name of a crystal of the library; or none, and "
            "material or formula with density\n",
            "wavelength_A, energy_eV, sum_f0, sum_f1, sum_f2, electron_density_per_A3, "
            "relative_mass, density_g_per_cm3, F0_re, F0_im, chi0_re, chi0_im, delta, beta, "
            "critical_angle_deg, mu_rho_photo_cm2_per_g, mu_photo_per_cm, "
            "absorption_length_um, mu_rho_total_cm2_per_g, mu_total_per_cm, "
            "attenuation_length_um, note",
            ">>> water = xtalyx.optics(material='water', energy_keV=[8, 20])\n"
            ">>> water.delta.shape, round(water.delta[0] * 1e6, 1)\n"
            "((2,), 3.6)"));

    static const std::vector<Keyword<FilterOptions>> filter =
        radiationKeywords<FilterOptions>(
            [](FilterOptions& o) -> RadiationOptions& { return o.radiation; }) +
        std::vector<Keyword<FilterOptions>>{quantityKeyword<FilterOptions>(
            "air", Dimension::Length, [](FilterOptions& o) -> std::string& { return o.air; },
            "a path through the library's dry air before the foils, with its unit: '1m', "
            "air_cm=50")};
    m.def(
        "transmission",
        [](const py::object& foils, const py::kwargs& kwargs) {
            FilterOptions o;
            if (!foils.is_none()) {
                o.foils = wordsOf(foils, "foils");
            }
            return runCommand("transmission", o, filter, kwargs, nullptr, filterResults);
        },
        py::arg("foils") = py::none(),
        docstring("transmission", "foils=None", "foils: Words | None = None", filter,
                  "The transmission of a stack of foils, windows and air paths, its absorbed "
                  "and scattered fractions, and each foil's, against the photon energy, from "
                  "the total attenuation of the attenuation data (xtalyx filter, curve "
                  "transmission).",
                  "    foils: foils in the beam's order, as MATERIAL:THICKNESS with a name of "
                  "the materials library or a formula with @ and its density: 'Al:25um', "
                  "['Be:0.5mm', 'C3H6O@0.79g/cm3:1mm'] (air:LENGTH among them puts air "
                  "elsewhere)\n",
                  "wavelength_A, energy_eV, transmission, absorbed, scattered, of several "
                  "foils transmission_FOIL and absorbed_FOIL for each (FOIL as typed, the "
                  "second of two alike FOIL#2), note",
                  ">>> t = xtalyx.transmission('Al:25um', energy='8keV')\n"
                  ">>> round(t.transmission[0], 3)\n"
                  "0.712"));

    static const std::vector<Keyword<DispersionOptions>> dispersion = {
        quantityKeyword<DispersionOptions>(
            "energy", Dimension::Energy,
            [](DispersionOptions& o) -> std::string& { return o.energy; },
            "energies with their unit: one ('8keV'), several (a list, or a numpy array as "
            "energy_eV=), 'start:stop:step' (each interpolated on the grid), or 'start:stop' "
            "for the grid's own points between them; default every point of the grid"),
        textKeyword<DispersionOptions>(
            "source", [](DispersionOptions& o) -> std::string& { return o.sources; },
            "the sources of f' f'', one or several side by side: 'cl' (Cromer-Liberman, the "
            "default), 'chantler', 'kissel', 'henke' (up to 30 keV), as ['cl', 'chantler'] or "
            "'cl,chantler'; of several the columns f_prime_SOURCE and f_double_prime_SOURCE",
            Form::Names),
        tablesKeyword<DispersionOptions>(
            "fprime_tables",
            [](DispersionOptions& o) -> std::vector<std::string>& { return o.tables; },
            "a table of energy (eV), f', f'' of the element, {'Cu': 'cu.dat'}, beside the "
            "sources within its energies (columns f_prime_table, f_double_prime_table)")};
    m.def(
        "fprime",
        [](const py::object& element, const py::kwargs& kwargs) {
            DispersionOptions o;
            if (!element.is_none()) {
                o.element = textWord(element, "element");
            }
            return runCommand("fprime", o, dispersion, kwargs, nullptr, dispersionResults);
        },
        py::arg("element") = py::none(),
        docstring("fprime", "element", "element: str", dispersion,
                  "f' and f'' of an element against the photon energy from the grid of one "
                  "source or several side by side, the absorption edges the rows lie at in "
                  "their notes (xtalyx curve dispersion); vectorised over an array of energies.",
                  "    element: the element's symbol ('Au', 'Ga')\n",
                  "energy_eV, f_prime, f_double_prime (of several sources f_prime_SOURCE and "
                  "f_double_prime_SOURCE each, None where a source has no data), note",
                  ">>> import numpy as np\n"
                  ">>> f = xtalyx.fprime('Cu', energy_eV=np.array([8900.0, 9100.0]))\n"
                  ">>> f.f_double_prime.shape, f.f_double_prime[1] > f.f_double_prime[0] + 2\n"
                  "((2,), True)"));
}

} // namespace xtalyx::python
