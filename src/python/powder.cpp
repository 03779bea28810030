// reflections and powder_lines: the families of reflections of a crystal and
// its powder pattern.
#include "python/command.h"
#include "python/crystal.h"
#include "python/module.h"

namespace xtalyx::python {

void bindPowder(py::module_& m) {
    static const std::function<CrystalOptions&(ListOptions&)> listCrystal =
        [](ListOptions& o) -> CrystalOptions& { return o.common.crystal; };
    static const std::vector<Keyword<ListOptions>> list =
        radiationKeywords<ListOptions>(
            [](ListOptions& o) -> RadiationOptions& { return o.common.radiation; }) +
        crystalKeywords<ListOptions>(listCrystal, CrystalUse::Structure) +
        std::vector<Keyword<ListOptions>>{
            quantityKeyword<ListOptions>(
                "two_theta_max", Dimension::Angle,
                [](ListOptions& o) -> std::string& { return o.twoThetaMax; },
                "the largest 2theta: 140 (degrees), '2rad' or two_theta_max_deg=140 (default "
                "180)"),
            quantityKeyword<ListOptions>(
                "d_min", Dimension::Length, [](ListOptions& o) -> std::string& { return o.dMin; },
                "instead, the smallest spacing d: 0.8 (A), '0.08nm' or d_min_A=0.8"),
            flagKeyword<ListOptions>(
                "doublet", [](ListOptions& o) -> bool& { return o.doublet; },
                "with line 'Cu-Kalfa1', 'Mo-Kalfa1' or 'Ag-Kalfa1' (or their Kalfa or Kalfa2): "
                "each line also at Kalfa2, the column component naming Kalfa1 or Kalfa2")};
    const std::string arguments =
        "    crystal: a Crystal (of a bare cell, its reflections are all allowed and carry no "
        "intensity), or the name of a crystal of the library\n";
    m.def(
        "reflections",
        [](const py::object& crystal, const py::kwargs& kwargs) {
            return runCommand("reflections", ListOptions{}, list, kwargs,
                              crystalArgument(crystal, CellAtoms::Expanded), listCrystal,
                              listResults);
        },
        py::arg("crystal"),
        docstring("reflections", "crystal", "crystal: Crystal | str", list,
                  "The reflections of a crystal up to a 2theta or a d limit at one wavelength, "
                  "merged into families of equivalent ones, with multiplicity, |F|^2 and powder "
                  "intensity (the strongest 100), by decreasing d (xtalyx list).",
                  arguments,
                  "h, k, l (and i), multiplicity, d_A, two_theta_deg, F2 and intensity of a "
                  "structure, component with doublet, note",
                  ">>> r = xtalyx.reflections('Si', line='Cu-Kalfa1')[0]\n"
                  ">>> r.h, r.k, r.l, r.multiplicity\n"
                  "(1, 1, 1, 8)"));
    m.def(
        "powder_lines",
        [](const py::object& crystal, const py::kwargs& kwargs) {
            ListOptions o;
            o.powderLines = true;
            return runCommand("powder_lines", o, list, kwargs,
                              crystalArgument(crystal, CellAtoms::Expanded), listCrystal,
                              listResults);
        },
        py::arg("crystal"),
        docstring("powder_lines", "crystal", "crystal: Crystal | str", list,
                  "The powder lines of a crystal (xtalyx list --powder-lines): the families of "
                  "one spacing summed (5 1 1 and 3 3 3 of a cubic cell), their indices in the "
                  "column hkl.",
                  arguments,
                  "hkl, multiplicity, d_A, two_theta_deg, intensity of a structure, component "
                  "with doublet, note",
                  ">>> lines = xtalyx.powder_lines('Si', line='Cu-Kalfa1')\n"
                  ">>> [line.hkl for line in lines][:3]\n"
                  "['1 1 1', '2 2 0', '3 1 1']"));
}

} // namespace xtalyx::python
