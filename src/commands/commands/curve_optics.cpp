// xtalyx curve optics: delta, beta, the critical angle and the absorption and
// attenuation lengths of a crystal or a material against the photon energy.
#include <cmath>
#include <memory>

#include "calculation/optics.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/results.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The table of the rows, and their picture left for the framework.
ResultTable presentOpticsCurve(std::vector<OpticsRow> results, const Medium& medium, bool lengths,
                               const OutputOptions& output, const CommandContext& context) {
    ResultTable table;
    table.columns = {{"wavelength_A", "lambda", "A", 7},
                     {"energy_eV", "energy", "eV", 7},
                     {"delta", "delta", "", 7},
                     {"beta", "beta", "", 7},
                     {"critical_angle_mrad", "critical", "mrad", 6},
                     {"absorption_length_um", "1/mu photo", "um", 6},
                     {"attenuation_length_um", "1/mu total", "um", 6},
                     {"note", "note", "", 0, true}};
    // The table holds the rows and the medium its rows' notes name.
    const auto held = std::make_shared<const std::vector<OpticsRow>>(std::move(results));
    const auto heldMedium = std::make_shared<const Medium>(medium);
    const std::vector<OpticsRow>& rows = *held;
    PlotSeries delta{"δ", {}, {}}, beta{"β", {}, {}};
    PlotSeries photo{"absorption length 1/µ photo (from f″)", {}, {}};
    PlotSeries total{"attenuation length 1/µ total (with scattering)", {}, {}};
    // The picture's series only for a picture; the table's rows made from the
    // results as they are written.
    if (!output.plot.empty()) {
        for (const OpticsRow& o : rows) {
            const double energy = o.radiation.energy;
            const ForwardOptics& f = o.at.optics;
            if (o.total) {
                total.x.push_back(energy);
                total.y.push_back(o.total->attenuationLengthCm * ANGSTROM_PER_CM /
                                  ANGSTROM_PER_MICROMETRE);
            }
            delta.x.push_back(energy);
            delta.y.push_back(f.decrement.real());
            beta.x.push_back(energy);
            beta.y.push_back(f.decrement.imag());
            photo.x.push_back(energy);
            photo.y.push_back(f.absorptionLength / ANGSTROM_PER_MICROMETRE);
        }
    }
    table.source.count = rows.size();
    table.source.fill = [held, heldMedium](std::size_t i, std::vector<Value>& row) {
        const OpticsRow& o = (*held)[i];
        const Radiation& r = o.radiation;
        const ForwardOptics& f = o.at.optics;
        Value attenuationUm;
        if (o.total) {
            attenuationUm =
                o.total->attenuationLengthCm * ANGSTROM_PER_CM / ANGSTROM_PER_MICROMETRE;
        }
        row = {r.wavelength,
               r.energy,
               f.decrement.real(),
               f.decrement.imag(),
               f.criticalAngle * MILLIRADIAN_PER_RADIAN,
               f.absorptionLength / ANGSTROM_PER_MICROMETRE,
               attenuationUm,
               noteValue(opticsNote(o, *heldMedium))};
    };
    PlotFigure figure;
    figure.xLabel = "photon energy (eV)";
    figure.logY = true;
    if (lengths) {
        figure.title = medium.name + ": absorption and attenuation lengths";
        figure.yLabel = "length (µm)";
        figure.series = {std::move(photo), std::move(total)};
    } else {
        figure.title = medium.name + ": 1 − n = δ + iβ";
        figure.yLabel = "δ, β";
        figure.series = {std::move(delta), std::move(beta)};
    }
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

CommandResult runOpticsCurve(const OpticsCurveOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    return renderResults(opticsCurveResults(o, context), o.output.format);
}

} // namespace

TableOutcome opticsCurveResults(const OpticsCurveOptions& o, const CommandContext& context) {
    const bool lengths = o.draw == "lengths";
    if (!lengths && o.draw != "delta-beta") {
        return TableOutcome::failure(
            usageError(quoted("--draw", o.draw) + ": expected delta-beta or lengths"));
    }
    const Outcome<OpticsRequest, Failure> request =
        resolveMediumInputs(o.crystal, o.content, o.material, o.radiation, context);
    if (!request) {
        return TableOutcome::failure(request.error());
    }
    Outcome<std::vector<OpticsRow>, std::string> rows = opticsAt(*request);
    if (!rows) {
        return TableOutcome::failure(attenuationFailure(rows.error()));
    }
    return presentOpticsCurve(std::move(*rows), request->medium, lengths, o.output, context);
}

CurveDefinition defineOpticsCurve(CLI::App& curve) {
    auto options = std::make_shared<OpticsCurveOptions>();
    CLI::App* c = curve.add_subcommand(
        "optics", "delta, beta, critical angle, absorption length (1/mu photo) and attenuation "
                  "length (1/mu total) of a crystal or a material against the photon energy");
    c->footer(std::string(ATTENUATION_HELP) + "\n\n" + UNITS_HELP +
              "\n\nExample:\n  xtalyx curve optics --material Be --energy 1keV:30keV:0.1keV --draw "
              "lengths --plot be.svg");
    // The options are defined when the curve is chosen, not for every curve.
    c->preparse_callback([c, options](std::size_t) {
        addCrystalOptions(*c, options->crystal, CrystalUse::Medium);
        options->crystal.atoms = CellAtoms::Counted; // the composition, cell and density
        addMaterialOptions(*c, options->material);
        addContentOptions(*c, options->content);
        addRadiationOptions(*c, options->radiation);
        c->add_option("--draw", options->draw,
                      "What --plot draws: delta-beta (default, delta and beta) or lengths (1/mu "
                      "photo and 1/mu total), each on a logarithmic axis")
            ->type_name("WHAT");
        addOutputOptions(*c, options->output);
    });

    return {c,
            [options](const CommandContext& context) { return runOpticsCurve(*options, context); }};
}

} // namespace xtalyx
