// xtalyx lines: the built-in emission lines.
#include <memory>

#include "commands/command.h"
#include "commands/options.h"
#include "commands/results.h"
#include "emission/emission.h"
#include "units/units.h"

namespace xtalyx {

ResultTable linesResults() {
    ResultTable table;
    table.columns.push_back({"line", "line", "", 0, true});
    table.columns.push_back({"wavelength_A", "lambda", "A", 7});
    table.columns.push_back({"energy_eV", "energy", "eV", 7});
    for (int i = 0; i < WavelengthTable::ROW_COUNT; ++i) {
        const double wavelength = WavelengthTable::wavelengths[i];
        table.rows.push_back(
            {std::string(WavelengthTable::names[i]), wavelength, energyFromWavelength(wavelength)});
    }
    return table;
}

namespace {

CommandRun defineLines(CLI::App& app) {
    auto format = std::make_shared<FormatOptions>();
    addFormatOption(app, *format);
    return [format](const CommandContext&) { return renderResults(*format, linesResults); };
}

} // namespace

Subcommand linesCommand() {
    return {"lines", "The built-in emission lines: name, wavelength and energy",
            "xtalyx lines --format csv", defineLines};
}

} // namespace xtalyx
