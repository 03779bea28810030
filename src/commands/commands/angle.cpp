// xtalyx angle: the angle between two planes, or between one plane and every
// sign variant of another.
#include <memory>

#include "calculation/geometry.h"
#include "commands/command.h"
#include "commands/options.h"
#include "commands/results.h"
#include "units/units.h"

namespace xtalyx {

namespace {

ResultTable angleTable(const std::vector<AngleRow>& rows, const Crystal& crystal) {
    const bool hexagonal = crystal.cell.system == CrystalSystem::Hexagonal;
    ResultTable table;
    addIndexColumns(table, "1", hexagonal);
    addIndexColumns(table, "2", hexagonal);
    table.columns.push_back({"angle_deg", "angle", "deg", 9});
    table.columns.push_back({"acute_deg", "acute", "deg", 9});
    table.columns.push_back({"note", "note", "", 0, true});
    for (const AngleRow& a : rows) {
        std::vector<Value> row;
        addIndexValues(row, a.first, hexagonal);
        addIndexValues(row, a.second, hexagonal);
        row.push_back(a.angle.normals * RAD_TO_DEG);
        row.push_back(a.angle.acute * RAD_TO_DEG);
        row.push_back(noteValue(crystal.cellNote));
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

TableOutcome angleResults(const AngleOptions& o, const CommandContext& context) {
    const Outcome<Crystal, Failure> crystal = resolveCrystal(o.crystal, context);
    if (!crystal) {
        return TableOutcome::failure(crystal.error());
    }
    const Outcome<TableFormat, Failure> format = resolveFormat(o.format);
    if (!format) {
        return TableOutcome::failure(format.error());
    }
    if (o.planes.size() != 2) {
        return TableOutcome::failure(
            usageError(std::to_string(o.planes.size()) +
                       (o.planes.size() == 1 ? " plane given" : " planes given") +
                       ": expected two planes, such as 111 110, after the options"));
    }
    const Cell& cell = crystal->cell;
    const Outcome<std::vector<Miller>, Failure> planes = parsePlanes(o.planes, cell.system);
    if (!planes) {
        return TableOutcome::failure(planes.error());
    }
    const std::vector<AngleRow> rows =
        planeAngles({cell, planes->at(0), planes->at(1), o.variants});
    return angleTable(rows, *crystal);
}

namespace {

CommandRun defineAngle(CLI::App& app) {
    auto options = std::make_shared<AngleOptions>();
    addCrystalOptions(app, options->crystal, CrystalUse::Cell);
    options->crystal.atoms = CellAtoms::Counted; // the cell alone
    app.add_flag("--variants", options->variants,
                 "Every sign variant of the second plane, as the -a dialogue lists them");
    addFormatOption(app, options->format);
    app.add_option("planes", options->planes,
                   "Two planes: h,k,l or hkl for one-digit indices; h,k,i,l for a hexagonal cell")
        ->type_name("HKL");
    return [options](const CommandContext& context) {
        return renderResults(angleResults(*options, context), options->format);
    };
}

} // namespace

Subcommand angleCommand() {
    return {"angle", "Angle between two planes (between their normals, and folded to 0-90 degrees)",
            "xtalyx angle --cell 5.4309 --variants 111 110", defineAngle};
}

} // namespace xtalyx
