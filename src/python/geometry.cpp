// bragg and angle: spacings, Bragg angles and the angles between planes.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

void bindGeometry(py::module_& m) {
    static const std::function<CrystalOptions&(BraggOptions&)> braggCrystal =
        [](BraggOptions& o) -> CrystalOptions& { return o.common.crystal; };
    static const std::vector<Keyword<BraggOptions>> bragg =
        radiationKeywords<BraggOptions>(
            [](BraggOptions& o) -> RadiationOptions& { return o.common.radiation; }) +
        crystalKeywords<BraggOptions>(braggCrystal, CrystalUse::Cell);
    m.def(
        "bragg",
        [](const py::object& crystal, const py::object& planes, const py::kwargs& kwargs) {
            BraggOptions o;
            if (!planes.is_none()) {
                o.planes = wordsOf(planes, "planes");
            }
            return runCommand("bragg", o, bragg, kwargs,
                              crystalArgument(crystal, CellAtoms::Counted), braggCrystal,
                              braggResults);
        },
        py::arg("crystal"), py::arg("planes") = py::none(),
        docstring("bragg", "crystal, planes", "crystal: Crystal | str, planes: Words", bragg,
                  "Spacing d, Bragg angle and 2theta of planes at wavelengths or energies (xtalyx "
                  "bragg): a row for each plane at each wavelength, the wavelength outermost.",
                  "    crystal: a Crystal, or the name of a crystal of the library ('Si')\n"
                  "    planes: a plane ('111', '1,-1,0', (1, 1, 1); h,k,i,l for a hexagonal "
                  "cell) or a list of them\n",
                  "h, k, l (and i), wavelength_A, energy_eV, d_A, theta_deg, two_theta_deg "
                  "(None where lambda > 2d), stol_per_A, note",
                  ">>> row = xtalyx.bragg('Si', '111', line='Cu-Kalfa1')[0]\n"
                  ">>> round(row.d_A, 5), round(row.theta_deg, 4)\n"
                  "(3.1356, 14.2206)"));

    static const std::function<CrystalOptions&(AngleOptions&)> angleCrystal =
        [](AngleOptions& o) -> CrystalOptions& { return o.crystal; };
    static const std::vector<Keyword<AngleOptions>> angle =
        std::vector<Keyword<AngleOptions>>{flagKeyword<AngleOptions>(
            "variants", [](AngleOptions& o) -> bool& { return o.variants; },
            "every sign variant of the second plane, as the -a dialogue lists them")} +
        crystalKeywords<AngleOptions>(angleCrystal, CrystalUse::Cell);
    m.def(
        "angle",
        [](const py::object& crystal, const py::object& first, const py::object& second,
           const py::kwargs& kwargs) {
            AngleOptions o;
            for (const py::object& plane : {first, second}) {
                if (!plane.is_none()) {
                    const std::vector<std::string> words = wordsOf(plane, "plane");
                    o.planes.insert(o.planes.end(), words.begin(), words.end());
                }
            }
            return runCommand("angle", o, angle, kwargs,
                              crystalArgument(crystal, CellAtoms::Counted), angleCrystal,
                              angleResults);
        },
        py::arg("crystal"), py::arg("first") = py::none(), py::arg("second") = py::none(),
        docstring("angle", "crystal, first, second",
                  "crystal: Crystal | str, first: Plane, second: Plane", angle,
                  "The angle between two planes (between their normals, and folded to 0-90 "
                  "degrees) (xtalyx angle).",
                  "    crystal: a Crystal, or the name of a crystal of the library\n"
                  "    first: a plane ('111', (1, 1, 0); h,k,i,l for a hexagonal cell)\n"
                  "    second: the other plane, whose sign variants variants=True takes\n",
                  "h1, k1, l1, h2, k2, l2, angle_deg, acute_deg, note",
                  ">>> round(xtalyx.angle('Si', '111', '110')[0].angle_deg, 4)\n"
                  "35.2644"));
}

} // namespace xtalyx::python
