// xtalyx bragg: spacing, Bragg angle and 2theta of planes.
#include <memory>

#include "commands/command.h"
#include "commands/options.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct BraggOptions {
    CommonOptions common;
    std::vector<std::string> planes;
};

CommandResult runBragg(const BraggOptions& o, const CommonInputs& inputs, const CommandContext&) {
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    const TableFormat& format = inputs.format;
    if (o.planes.empty()) {
        return CommandResult::failure(
            usageError("no plane given: expected indices such as 111 or 1,1,0 after the options"));
    }
    const Cell& cell = crystal.cell;
    const Outcome<std::vector<Miller>, Failure> parsed =
        parsePlanesForRows(o.planes, cell.system, radiation.size());
    if (!parsed) {
        return CommandResult::failure(parsed.error());
    }
    const std::vector<Miller>& planes = *parsed;
    const bool hexagonal = cell.system == CrystalSystem::Hexagonal;
    ResultTable table;
    addIndexColumns(table, "", hexagonal);
    table.columns.push_back({"wavelength_A", "lambda", "A", 7});
    table.columns.push_back({"energy_eV", "energy", "eV", 7});
    table.columns.push_back({"d_A", "d", "A", 7});
    table.columns.push_back({"theta_deg", "theta", "deg", 7});
    table.columns.push_back({"two_theta_deg", "2theta", "deg", 7});
    table.columns.push_back({"stol_per_A", "sin(theta)/lambda", "1/A", 7});
    table.columns.push_back({"note", "note", "", 0, true});
    for (const Radiation& r : radiation) {
        const double wavelength = r.wavelength;
        for (const Miller& m : planes) {
            const double d = spacing(cell, m);
            const std::optional<double> theta = braggAngleAt(wavelength, d);
            std::vector<Value> row;
            addIndexValues(row, m, hexagonal);
            row.push_back(wavelength);
            row.push_back(r.energy);
            row.push_back(d);
            if (theta) {
                row.push_back(*theta * RAD_TO_DEG);
                row.push_back(2 * *theta * RAD_TO_DEG);
            } else {
                row.push_back(Value());
                row.push_back(Value());
            }
            row.push_back(sinThetaOverLambda(d));
            std::string note = crystal.cellNote;
            if (!theta) {
                note += (note.empty() ? "" : "; ") + std::string("no reflection: lambda > 2d");
            }
            row.push_back(note.empty() ? Value() : Value(note));
            table.rows.push_back(std::move(row));
        }
    }
    return renderTable(table, format);
}

CommandRun defineBragg(CLI::App& app) {
    auto options = std::make_shared<BraggOptions>();
    addCommonOptions(app, options->common);
    options->common.crystal.atoms = CellAtoms::Counted; // the cell alone
    app.add_option("planes", options->planes,
                   "Planes: h,k,l or hkl for one-digit indices (111, 1-10, 1,-1,0); h,k,i,l "
                   "with i = -(h+k) for a hexagonal cell")
        ->type_name("HKL");
    return runWithCommonInputs(options, runBragg);
}

} // namespace

Subcommand braggCommand() {
    return {"bragg", "Spacing d, Bragg angle and 2theta of planes at wavelengths or energies",
            "xtalyx bragg --cell 5.4309 --line Cu-Kalfa1 111 220 311", defineBragg};
}

} // namespace xtalyx
