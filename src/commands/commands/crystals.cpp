// xtalyx crystals: the crystal library, one crystal a row.
#include <memory>

#include "commands/command.h"
#include "commands/options.h"
#include "commands/results.h"
#include "structure/library.h"
#include "structure/structure.h"
#include "thermal/expansion.h"

namespace xtalyx {

namespace {

// "13-1500 K: NIST cryogenic Si, Okada & Tokumaru 1984" of a cubic crystal, "a 100-550 K:
// ..., c ...: ..." of one with two fits; empty without a fit.
std::string fitText(const ExpansionTable& fits, const std::string& name) {
    std::string text;
    int axes = 0;
    for (const char axis : {'a', 'c'}) {
        const AxisExpansion* fit = findExpansion(fits, name, axis);
        if (fit == nullptr) {
            continue;
        }
        std::string sources;
        for (const ExpansionPiece& piece : fit->pieces) {
            if (sources.find(piece.name) == std::string::npos) {
                sources += (sources.empty() ? "" : ", ") + piece.name;
            }
        }
        text += (text.empty() ? "" : "; ") + std::string(1, axis) + " " + rangeText(*fit) + ": " +
                sources;
        ++axes;
    }
    // One fit of a: that of every length.
    return axes == 1 && text[0] == 'a' ? text.substr(2) : text;
}

} // namespace

TableOutcome crystalsResults(const CommandContext& context) {
    const Outcome<std::vector<LibraryEntry>> entries = crystalLibrary(context.crystalLibrary);
    if (!entries) {
        return TableOutcome::failure(fileError(entries.error()));
    }
    // The fits are for --temperature; without them the listing stands, with a note.
    const Outcome<ExpansionTable> fits = readExpansionTable(context.thermalPath);
    if (!fits && context.notices != nullptr) {
        context.notices->push_back(fits.error() + ": no thermal-expansion fits listed");
    }
    ResultTable table;
    // The narrow table leaves the other names, the group's number and the fits to --wide
    // and CSV.
    table.narrow = {"name",         "formula",   "space_group", "a_A",       "b_A",
                    "c_A",          "alpha_deg", "beta_deg",    "gamma_deg", "density_g_per_cm3",
                    "temperature_K"};
    table.columns = {{"name", "name", "", 0, true},
                     {"other_names", "other names", "", 0, true},
                     {"formula", "content", "", 0, true},
                     {"space_group", "space group", "", 0, true},
                     {"space_group_number", "no.", "", 0},
                     {"a_A", "a", "A", 7},
                     {"b_A", "b", "A", 7},
                     {"c_A", "c", "A", 7},
                     {"alpha_deg", "alpha", "deg", 6},
                     {"beta_deg", "beta", "deg", 6},
                     {"gamma_deg", "gamma", "deg", 6},
                     {"density_g_per_cm3", "density", "g/cm^3", 5},
                     // The temperature of the cell, and the fits that move it (--temperature).
                     {"temperature_K", "T", "K", 5},
                     {"expansion_fit", "thermal-expansion fit", "", 0, true}};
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
                                  p.alpha, p.beta, p.gamma, *rho,
                                  l.cellTemperature ? Value(*l.cellTemperature) : Value(),
                                  noteValue(fits ? fitText(*fits, entry.name) : std::string())});
            continue;
        }
        const Outcome<Structure> s = loadEntry(context.crystalLibrary, entry);
        if (!s) {
            // The others are listed; the run fails after them.
            unreadable.push_back(s.error());
            continue;
        }
        const CellParameters& p = s->cell;
        table.rows.push_back(
            {entry.name, aliases, chemicalFormula(s->cellAtoms), s->spaceGroup.hermannMauguin,
             static_cast<long long>(s->spaceGroup.number), p.a, p.b, p.c, p.alpha, p.beta, p.gamma,
             density(*s), s->cellTemperature ? Value(*s->cellTemperature) : Value(),
             noteValue(fits ? fitText(*fits, entry.name) : std::string())});
    }
    if (!unreadable.empty() && context.failureAfterResults != nullptr) {
        std::string message = unreadable.front();
        if (unreadable.size() > 1) {
            message += " (and " + std::to_string(unreadable.size() - 1) + " more)";
        }
        *context.failureAfterResults =
            fileError(message + ": expected every crystal of the library's index");
    }
    return table;
}

namespace {

CommandRun defineCrystals(CLI::App& app) {
    auto format = std::make_shared<FormatOptions>();
    addFormatOption(app, *format);
    return [format](const CommandContext& context) {
        return renderResults(*format, [&context] { return crystalsResults(context); });
    };
}

} // namespace

Subcommand crystalsCommand() {
    return {"crystals", "The crystal library: cell, space group and density of each crystal",
            "xtalyx crystals --format csv", defineCrystals};
}

} // namespace xtalyx
