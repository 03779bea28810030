// xtalyx crystals: the crystal library, one crystal a row.
#include <memory>

#include "commands/command.h"
#include "commands/options.h"
#include "structure/library.h"
#include "structure/structure.h"

namespace xtalyx {

namespace {

CommandResult runCrystals(const FormatOptions& formatOptions, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveFormat(formatOptions);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    const Outcome<std::vector<LibraryEntry>> entries = crystalLibrary(context.crystalLibrary);
    if (!entries) {
        return CommandResult::failure(calculationError(entries.error()));
    }
    ResultTable table;
    // The narrow table leaves the other names to --wide and CSV.
    table.narrow = {
        "name",      "formula",  "space_group", "space_group_number", "a_A", "b_A", "c_A",
        "alpha_deg", "beta_deg", "gamma_deg",   "density_g_per_cm3"};
    table.columns = {{"name", "name", "", 0, true},
                     {"other_names", "other names", "", 0, true},
                     {"formula", "cell content", "", 0, true},
                     {"space_group", "space group", "", 0, true},
                     {"space_group_number", "no.", "", 0},
                     {"a_A", "a", "A", 7},
                     {"b_A", "b", "A", 7},
                     {"c_A", "c", "A", 7},
                     {"alpha_deg", "alpha", "deg", 6},
                     {"beta_deg", "beta", "deg", 6},
                     {"gamma_deg", "gamma", "deg", 6},
                     {"density_g_per_cm3", "density", "g/cm^3", 5}};
    std::vector<std::string> unreadable;
    for (const LibraryEntry& entry : *entries) {
        std::string aliases;
        for (const std::string& alias : entry.aliases) {
            aliases += (aliases.empty() ? "" : " ") + alias;
        }
        const std::optional<LibraryListing> listing = listingOf(entry);
        if (const std::optional<double> rho = listing ? listingDensity(*listing) : std::nullopt) {
            // The index says it all: no CIF is read.
            const LibraryListing& l = *listing;
            const CellParameters& p = l.cell;
            table.rows.push_back({entry.name, aliases, l.formula, l.spaceGroup,
                                  static_cast<long long>(l.spaceGroupNumber), p.a, p.b, p.c,
                                  p.alpha, p.beta, p.gamma, *rho});
            continue;
        }
        const Outcome<Structure> s = loadEntry(context.crystalLibrary, entry);
        if (!s) {
            // The others are listed; the run fails after them.
            unreadable.push_back(s.error());
            continue;
        }
        const CellParameters& p = s->cell;
        table.rows.push_back({entry.name, aliases, chemicalFormula(s->cellAtoms),
                              s->spaceGroup.hermannMauguin,
                              static_cast<long long>(s->spaceGroup.number), p.a, p.b, p.c, p.alpha,
                              p.beta, p.gamma, density(*s)});
    }
    if (!unreadable.empty() && context.failureAfterResults != nullptr) {
        std::string message = unreadable.front();
        if (unreadable.size() > 1) {
            message += " (and " + std::to_string(unreadable.size() - 1) + " more)";
        }
        *context.failureAfterResults =
            calculationError(message + ": expected every crystal of the library's index");
    }
    return renderTable(table, *format);
}

CommandRun defineCrystals(CLI::App& app) {
    auto format = std::make_shared<FormatOptions>();
    addFormatOption(app, *format);
    return [format](const CommandContext& context) { return runCrystals(*format, context); };
}

} // namespace

Subcommand crystalsCommand() {
    return {"crystals", "The crystal library: cell, space group and density of each crystal",
            "xtalyx crystals --format csv", defineCrystals};
}

} // namespace xtalyx
