// lines, crystals and materials: the program's tables of emission lines,
// crystals and materials.
#include "python/command.h"
#include "python/module.h"

namespace xtalyx::python {

void bindLibraries(py::module_& m) {
    for (const char* name : {"lines", "crystals", "materials"}) {
        stubSignatures().push_back(std::string(name) + "() -> Table");
    }
    m.def(
        "lines",
        [] {
            Context context;
            return tableOf(linesResults(), context);
        },
        keptDocstring("lines() -> Table",
                      "The built-in emission lines (xtalyx lines): the names the line keyword "
                      "takes.",
                      "    none\n", "A Table with the columns line, wavelength_A, energy_eV.",
                      ">>> lines = xtalyx.lines()\n"
                      ">>> 'Cu-Kalfa1' in lines.line\n"
                      "True"));
    m.def(
        "crystals",
        [] {
            Context context;
            return tableOf(crystalsResults(context.command), context);
        },
        keptDocstring("crystals() -> Table",
                      "The crystal library (xtalyx crystals): the names Crystal() and the crystal "
                      "arguments take, with the cell, space group and density of each.",
                      "    none\n",
                      "A Table with the columns name, other_names, formula, space_group, "
                      "space_group_number, a_A, b_A, c_A, alpha_deg, beta_deg, gamma_deg, "
                      "density_g_per_cm3.",
                      ">>> 'Si' in xtalyx.crystals().name\n"
                      "True"));
    m.def(
        "materials",
        [] {
            Context context;
            return tableOf(materialsResults(context.command), context);
        },
        keptDocstring("materials() -> Table",
                      "The materials library (xtalyx materials): the names the material keyword "
                      "and the foils and layers take, with formula and density.",
                      "    none\n",
                      "A Table with the columns name, other_names, formula, density_g_per_cm3, "
                      "source.",
                      ">>> 'kapton' in xtalyx.materials().name\n"
                      "True"));
}

} // namespace xtalyx::python
