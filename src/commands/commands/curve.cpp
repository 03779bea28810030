// xtalyx curve: curves against one scanned variable, as numbers and, with
// --plot, as a picture drawn by gnuplot.
//   curve rocking     R of a Bragg reflection against theta - theta_B
//   curve mirror        reflectivity of a surface or a layered mirror against the grazing
//                       angle or the photon energy
//   curve dispersion    f' and f'' of an element against the photon energy
//   curve optics        delta, beta and the attenuation lengths against the photon energy
//   curve transmission  transmission of foils against the photon energy (xtalyx filter)
#include "commands/curve.h"

#include <fmt/format.h>

namespace xtalyx {

void addOutputOptions(CLI::App& app, OutputOptions& options) {
    addFormatOption(app, options.format);
    addPlotOption(app, options.plot);
}

Outcome<TableFormat, Failure> resolveOutput(const OutputOptions& options) {
    const Outcome<TableFormat, Failure> format = resolveFormat(options.format);
    if (format) {
        if (const std::optional<Failure> wrong = checkPlotFile(options.plot)) {
            return Outcome<TableFormat, Failure>::failure(*wrong);
        }
    }
    return format;
}

CommandResult withPlot(CommandResult text, const OutputOptions& options, PlotFigure figure,
                       const CommandContext& context) {
    return withPlot(std::move(text), options.plot, std::move(figure), context);
}

Outcome<Radiation, Failure> oneRadiation(const RadiationOptions& options) {
    const Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(options);
    if (!radiation) {
        return Outcome<Radiation, Failure>::failure(radiation.error());
    }
    if (radiation->size() != 1) {
        return Outcome<Radiation, Failure>::failure(
            usageError(std::to_string(radiation->size()) +
                       " wavelengths given: expected one, as the curve is taken at one"));
    }
    return radiation->front();
}

std::string radiationText(const Radiation& r) {
    return fmt::format("{:.6g} eV ({:.7g} Å)", r.energy, r.wavelength);
}

namespace {

CommandRun defineCurve(CLI::App& app) {
    const CurveDefinition curves[] = {defineRockingCurve(app), defineMirrorCurve(app),
                                      defineDispersionCurve(app), defineOpticsCurve(app),
                                      defineTransmissionCurve(app)};
    return [curves](const CommandContext& context) {
        for (const CurveDefinition& curve : curves) {
            if (curve.app->parsed()) {
                return curve.run(context);
            }
        }
        return CommandResult::failure(usageError(
            "no curve named: expected rocking, mirror, dispersion, optics or transmission, as in "
            "xtalyx curve rocking --help"));
    };
}

} // namespace

Subcommand curveCommand() {
    return {"curve",
            "Rocking, mirror, dispersion, optics and transmission curves, as numbers and --plot "
            "pictures",
            "xtalyx curve rocking --crystal Si --line Cu-Kalfa1 111 --format csv", defineCurve};
}

} // namespace xtalyx
