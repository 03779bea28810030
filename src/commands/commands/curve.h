#pragma once

// What the curves of `xtalyx curve` share: one file a curve (curve_rocking,
// curve_mirror, curve_dispersion, curve_optics, filter), each adding its subcommand.

#include <string>

#include <CLI/CLI.hpp>

#include "commands/command.h"
#include "commands/options.h"

namespace xtalyx {

// --format and --plot.
struct OutputOptions {
    FormatOptions format;
    std::string plot; // --plot FILE.svg|.png|.pdf or -
};
void addOutputOptions(CLI::App& app, OutputOptions& options);
// The format, and the plot file's suffix checked before anything is computed.
Outcome<TableFormat, Failure> resolveOutput(const OutputOptions& options);
CommandResult withPlot(CommandResult text, const OutputOptions& options, PlotFigure figure,
                       const CommandContext& context);

// The curves are taken at one wavelength.
Outcome<Radiation, Failure> oneRadiation(const RadiationOptions& options);
// "8048 eV (1.540562 A)" for titles.
std::string radiationText(const Radiation& r);

// A curve's subcommand and the run that reads its options.
struct CurveDefinition {
    CLI::App* app = nullptr;
    CommandRun run;
};
CurveDefinition defineRockingCurve(CLI::App& curve);
CurveDefinition defineMirrorCurve(CLI::App& curve);
CurveDefinition defineDispersionCurve(CLI::App& curve);
CurveDefinition defineOpticsCurve(CLI::App& curve);
CurveDefinition defineTransmissionCurve(CLI::App& curve);

} // namespace xtalyx
