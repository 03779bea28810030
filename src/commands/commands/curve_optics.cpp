// xtalyx curve optics: delta, beta, the critical angle and the absorption and
// attenuation lengths of a crystal or a material against the photon energy.
#include <cmath>
#include <memory>

#include "commands/curve.h"
#include "commands/medium.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct OpticsCurveOptions {
    CrystalOptions crystal;
    ContentOptions content;
    MaterialOptions material;
    RadiationOptions radiation;
    std::string draw = "delta-beta";
    OutputOptions output;
};

CommandResult runOpticsCurve(const OpticsCurveOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    const bool lengths = o.draw == "lengths";
    if (!lengths && o.draw != "delta-beta") {
        return CommandResult::failure(
            usageError(quoted("--draw", o.draw) + ": expected delta-beta or lengths"));
    }
    const Outcome<MediumInputs, Failure> inputs =
        resolveMediumInputs(o.crystal, o.content, o.material, o.radiation, context);
    if (!inputs) {
        return CommandResult::failure(inputs.error());
    }
    const Medium* medium = &inputs->medium;
    ResultTable table;
    table.columns = {{"wavelength_A", "lambda", "A", 7},
                     {"energy_eV", "energy", "eV", 7},
                     {"delta", "delta", "", 7},
                     {"beta", "beta", "", 7},
                     {"critical_angle_mrad", "critical", "mrad", 6},
                     {"absorption_length_um", "1/mu photo", "um", 6},
                     {"attenuation_length_um", "1/mu total", "um", 6},
                     {"note", "note", "", 0, true}};
    PlotSeries delta{"δ", {}, {}}, beta{"β", {}, {}};
    PlotSeries photo{"absorption length 1/µ photo (from f″)", {}, {}};
    PlotSeries total{"attenuation length 1/µ total (with scattering)", {}, {}};
    // A row's numbers, held compactly; the rows are made from them as they are written.
    struct Row {
        double wavelength, energy, delta, beta, critical, absorption, attenuation;
        bool attenuated;
    };
    std::vector<Row> rows;
    std::vector<std::string> notes;
    const bool drawing = !o.output.plot.empty(); // the picture's series only for a picture
    rows.reserve(inputs->radiation.size());
    for (const Radiation& r : inputs->radiation) {
        MediumAt at = mediumAt(*medium, r);
        const ForwardOptics& f = at.optics;
        const Outcome<std::optional<Attenuation>, Failure> a =
            totalAttenuationAt(*inputs, at, r.energy);
        if (!a) {
            return CommandResult::failure(a.error());
        }
        const double absorptionUm = f.absorptionLength / ANGSTROM_PER_MICROMETRE;
        Value attenuationUm;
        if (*a) {
            attenuationUm = (*a)->attenuationLength * ANGSTROM_PER_CM / ANGSTROM_PER_MICROMETRE;
            if (drawing) {
                total.x.push_back(r.energy);
                total.y.push_back(std::get<double>(attenuationUm));
            }
        }
        rows.push_back({r.wavelength, r.energy, f.decrement.real(), f.decrement.imag(),
                        f.criticalAngle * MILLIRADIAN_PER_RADIAN, absorptionUm,
                        *a ? std::get<double>(attenuationUm) : std::nan(""),
                        static_cast<bool>(*a)});
        notes.push_back(std::move(at.note));
        if (drawing) {
            delta.x.push_back(r.energy);
            delta.y.push_back(f.decrement.real());
            beta.x.push_back(r.energy);
            beta.y.push_back(f.decrement.imag());
            photo.x.push_back(r.energy);
            photo.y.push_back(absorptionUm);
        }
    }
    table.source.count = rows.size();
    table.source.fill = [&](std::size_t i, std::vector<Value>& row) {
        const Row& x = rows[i];
        row = {x.wavelength,
               x.energy,
               x.delta,
               x.beta,
               std::isfinite(x.critical) ? Value(x.critical) : Value(), // none where delta < 0
               x.absorption,
               x.attenuated ? Value(x.attenuation) : Value(),
               notes[i].empty() ? Value() : Value(notes[i])};
    };
    CommandResult text = renderTable(std::move(table), *format);
    PlotFigure figure;
    figure.xLabel = "photon energy (eV)";
    figure.logY = true;
    if (lengths) {
        figure.title = medium->name + ": absorption and attenuation lengths";
        figure.yLabel = "length (µm)";
        figure.key = PlotKey::BottomRight; // the lengths grow with energy
        figure.series = {std::move(photo), std::move(total)};
    } else {
        figure.title = medium->name + ": 1 − n = δ + iβ";
        figure.yLabel = "δ, β";
        figure.series = {std::move(delta), std::move(beta)};
    }
    return withPlot(std::move(text), o.output, std::move(figure), context);
}

} // namespace

CurveDefinition defineOpticsCurve(CLI::App& curve) {
    auto options = std::make_shared<OpticsCurveOptions>();
    CLI::App* c = curve.add_subcommand(
        "optics", "delta, beta, critical angle, absorption length (1/mu photo) and attenuation "
                  "length (1/mu total) of a crystal or a material against the photon energy");
    c->footer(std::string(ATTENUATION_HELP) +
              "\n\nExample:\n  xtalyx curve optics --material Be --energy 1keV:30keV:0.1keV --draw "
              "lengths --plot be.svg");
    // The options are defined when the curve is chosen, not for every curve.
    c->preparse_callback([c, options](std::size_t) {
        addCrystalOptions(*c, options->crystal);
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
