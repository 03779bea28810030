// xtalyx materials: the materials library, one material a row.
#include <memory>

#include "commands/command.h"
#include "commands/medium.h"
#include "commands/options.h"
#include "commands/results.h"

namespace xtalyx {

TableOutcome materialsResults(const CommandContext& context) {
    const Outcome<MaterialLibrary, Failure> library = loadMaterialLibrary(context);
    if (!library) {
        return TableOutcome::failure(library.error());
    }
    ResultTable table;
    // The narrow table leaves the other names and the long source of each
    // density to --wide and CSV.
    table.narrow = {"name", "formula", "density_g_per_cm3"};
    // Other names blank-separated, as `crystals` lists them.
    table.columns = {{"name", "name", "", 0, true},
                     {"other_names", "other names", "", 0, true},
                     {"formula", "formula", "", 0, true},
                     {"density_g_per_cm3", "density", "g/cm^3", 6},
                     {"source", "source of the density", "", 0, true}};
    for (const Material& m : library->materials) {
        std::string aliases;
        for (const std::string& alias : m.aliases) {
            aliases += (aliases.empty() ? "" : " ") + alias;
        }
        table.rows.push_back({m.name, aliases, m.formulaText, m.density, m.source});
    }
    return table;
}

namespace {

CommandRun defineMaterials(CLI::App& app) {
    auto format = std::make_shared<FormatOptions>();
    addFormatOption(app, *format);
    return [format](const CommandContext& context) {
        return renderResults(*format, [&context] { return materialsResults(context); });
    };
}

} // namespace

Subcommand materialsCommand() {
    return {"materials",
            "The materials library: formula and density of filter, window and mirror materials",
            "xtalyx materials --format csv", defineMaterials};
}

} // namespace xtalyx
