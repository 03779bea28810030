// xtalyx bragg: spacing, Bragg angle and 2theta of planes.
#include <memory>

#include "calculation/geometry.h"
#include "commands/command.h"
#include "commands/options.h"
#include "commands/results.h"
#include "units/units.h"

namespace xtalyx {

namespace {

ResultTable braggTable(const std::vector<BraggRow>& rows, const Crystal& crystal) {
    const bool hexagonal = crystal.cell.system == CrystalSystem::Hexagonal;
    ResultTable table;
    addIndexColumns(table, "", hexagonal);
    table.columns.push_back({"wavelength_A", "lambda", "A", 7});
    table.columns.push_back({"energy_eV", "energy", "eV", 7});
    table.columns.push_back({"d_A", "d", "A", 7});
    table.columns.push_back({"theta_deg", "theta", "deg", 7});
    table.columns.push_back({"two_theta_deg", "2theta", "deg", 7});
    table.columns.push_back({"stol_per_A", "sin(theta)/lambda", "1/A", 7});
    table.columns.push_back({"note", "note", "", 0, true});
    for (const BraggRow& b : rows) {
        std::vector<Value> row;
        addIndexValues(row, b.hkl, hexagonal);
        row.push_back(b.radiation.wavelength);
        row.push_back(b.radiation.energy);
        row.push_back(b.d);
        if (b.theta) {
            row.push_back(*b.theta * RAD_TO_DEG);
            row.push_back(2 * *b.theta * RAD_TO_DEG);
        } else {
            row.push_back(Value());
            row.push_back(Value());
        }
        row.push_back(b.s);
        std::string note = crystal.cellNote;
        if (!b.theta) {
            note += (note.empty() ? "" : "; ") + std::string("no reflection: lambda > 2d");
        }
        row.push_back(noteValue(note));
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

TableOutcome braggResults(const BraggOptions& o, const CommandContext& context) {
    const Outcome<CommonInputs, Failure> inputs = resolveCommon(o.common, context);
    if (!inputs) {
        return TableOutcome::failure(inputs.error());
    }
    if (o.planes.empty()) {
        return TableOutcome::failure(
            usageError("no plane given: expected indices such as 111 or 1,1,0 after the options"));
    }
    const Cell& cell = inputs->crystal.cell;
    const Outcome<std::vector<Miller>, Failure> planes =
        parsePlanesForRows(o.planes, cell.system, inputs->radiation.size());
    if (!planes) {
        return TableOutcome::failure(planes.error());
    }
    const std::vector<BraggRow> rows = braggAngles({cell, *planes, inputs->radiation});
    return braggTable(rows, inputs->crystal);
}

namespace {

CommandRun defineBragg(CLI::App& app) {
    auto options = std::make_shared<BraggOptions>();
    addCommonOptions(app, options->common, CrystalUse::Cell);
    options->common.crystal.atoms = CellAtoms::Counted; // the cell alone
    app.add_option("planes", options->planes,
                   "Planes: h,k,l or hkl for one-digit indices (111, 1-10, 1,-1,0); h,k,i,l "
                   "with i = -(h+k) for a hexagonal cell")
        ->type_name("HKL");
    return [options](const CommandContext& context) {
        return renderResults(braggResults(*options, context), options->common.format);
    };
}

} // namespace

Subcommand braggCommand() {
    return {"bragg", "Spacing d, Bragg angle and 2theta of planes at wavelengths or energies",
            "xtalyx bragg --cell 5.4309 --line Cu-Kalfa1 111 220 311", defineBragg};
}

} // namespace xtalyx
