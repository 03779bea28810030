// xtalyx filter (and xtalyx curve transmission): the transmission of a stack of
// foils, windows and air paths against the photon energy, from the total
// attenuation of the attenuation data file.
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "attenuation/attenuation.h"
#include "calculation/filter.h"
#include "commands/curve.h"
#include "commands/layers.h"
#include "commands/medium.h"
#include "cost/cost.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The library's name of dry air, for --air.
constexpr char AIR[] = "air";

struct FilterOptions {
    std::vector<std::string> foils;
    std::string air; // --air: a length of air before the foils
    RadiationOptions radiation;
    OutputOptions output;
};

struct NamedFoil {
    std::string label; // "Al:25um", "air:1m"
    Foil foil;
};

// A foil whose material is a formula with its density needs no library.
bool needsLibrary(const LayerWord& word) {
    return word.density.empty() || !isElementFormula(word.material);
}

Outcome<NamedFoil, Failure> foilOf(const LayerWord& word, const MaterialLibrary* library,
                                   const std::string& named) {
    std::optional<double> density;
    if (!word.density.empty()) {
        density = *readQuantity(word.density, fields::DENSITY); // checked by parseLayerWord
    }
    const Outcome<MaterialDefinition, std::string> definition = materialOfWord(
        library, word.material, density, "with @ and its density, as in C3H6O@0.79g/cm3:1mm");
    if (!definition) {
        return Outcome<NamedFoil, Failure>::failure(usageError(named + ": " + definition.error()));
    }
    return NamedFoil{word.text, {definition->formula, definition->density, word.thickness}};
}

// The option that gave the radiation, as messages name it.
std::string radiationNamed(const RadiationOptions& r) {
    if (!r.line.empty()) {
        return quoted("--line", r.line);
    }
    return !r.energy.empty() ? quoted("--energy", r.energy) : quoted("--wavelength", r.wavelength);
}

// The foils of the options (the air path first), their materials and the
// attenuation data of their elements.
struct FilterInputs {
    FilterRequest request;
    std::vector<std::string> labels; // "Al:25um", "air:1m": a foil each
};

Outcome<FilterInputs, Failure> parseFilter(const FilterOptions& o, const CommandContext& context) {
    using Result = Outcome<FilterInputs, Failure>;
    std::vector<LayerWord> words;
    bool library = false;
    if (!o.air.empty()) {
        const Outcome<double, Failure> length = optionQuantity("--air", o.air, fields::PATH_LENGTH);
        if (!length) {
            return Result::failure(length.error());
        }
        words.push_back({std::string(AIR) + ":" + trimmed(o.air), AIR, "", *length, 0});
        library = true;
    }
    for (const std::string& text : o.foils) {
        const Outcome<LayerWord, std::string> word = parseLayerWord(text, false);
        if (!word) {
            return Result::failure(usageError("foil '" + text + "'" + word.error()));
        }
        words.push_back(*word);
        library = library || needsLibrary(*word);
    }
    if (words.empty()) {
        return Result::failure(
            usageError("no foil given: expected foils MATERIAL:THICKNESS after the options, as in "
                       "Al:25um Be:0.5mm, or --air"));
    }
    Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(o.radiation);
    if (!radiation) {
        return Result::failure(radiation.error());
    }
    // A row an energy; beside the stack's three fractions and the note two
    // columns a foil.
    const double columns = 6 + (words.size() > 1 ? 2 * static_cast<double>(words.size()) : 0);
    if (const std::optional<Refusal> refused =
            weighTable(static_cast<double>(radiation->size()), columns,
                       fmt::format("{} energies through {} foils", radiation->size(), words.size()),
                       "fewer energies or fewer foils")) {
        return Result::failure(usageError(refusalMessage(*refused)));
    }
    std::optional<MaterialLibrary> materials;
    if (library) {
        Outcome<MaterialLibrary, Failure> read = loadMaterialLibrary(context);
        if (!read) {
            return Result::failure(read.error());
        }
        materials = std::move(*read);
    }
    FilterInputs inputs;
    std::vector<FormulaPart> everything;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool air = !o.air.empty() && i == 0;
        const Outcome<NamedFoil, Failure> foil =
            foilOf(words[i], materials ? &*materials : nullptr,
                   air ? quoted("--air", o.air) : "foil '" + words[i].text + "'");
        if (!foil) {
            return Result::failure(foil.error());
        }
        inputs.labels.push_back(foil->label);
        inputs.request.foils.push_back(foil->foil);
        everything.insert(everything.end(), foil->foil.formula.begin(), foil->foil.formula.end());
    }
    Outcome<AttenuationTable, Failure> data = loadAttenuationTable(context, symbolsOf(everything));
    if (!data) {
        return Result::failure(data.error());
    }
    inputs.request.radiation = std::move(*radiation);
    inputs.request.attenuation = std::move(*data);
    return inputs;
}

CommandResult presentFilter(const std::vector<FilterRow>& rows,
                            const std::vector<std::string>& labels, const TableFormat& format,
                            const OutputOptions& output, const CommandContext& context) {
    ResultTable table;
    table.columns = {{"wavelength_A", "lambda", "A", 7},
                     {"energy_eV", "energy", "eV", 7},
                     {"transmission", "T", "", 6},
                     {"absorbed", "absorbed", "", 6},
                     {"scattered", "scattered", "", 6}};
    const bool each = labels.size() > 1;
    // The narrow table: the stack's fractions and each foil's transmission.
    table.narrow = {"wavelength_A", "energy_eV", "transmission", "absorbed", "scattered"};
    if (each) {
        // Each foil by its name as typed; the second of two alike as NAME#2.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const long alike =
                std::count(labels.begin(), labels.begin() + static_cast<long>(i) + 1, labels[i]);
            const std::string name = labels[i] + (alike > 1 ? "#" + std::to_string(alike) : "");
            table.columns.push_back({"transmission_" + name, "T " + name, "", 6});
            table.columns.push_back({"absorbed_" + name, "absorbed " + name, "", 6});
            table.narrow.push_back("transmission_" + name);
        }
    }
    table.columns.push_back({"note", "note", "", 0, true});
    table.narrow.push_back("note");
    PlotSeries transmitted{"transmitted", {}, {}}, absorbed{"photoabsorbed", {}, {}};
    // The rows are made from the results as they are written; the picture's
    // series only for a picture.
    table.source.count = rows.size();
    table.source.fill = [&rows, each](std::size_t i, std::vector<Value>& row) {
        const FilterRow& f = rows[i];
        const StackTransmission& t = f.stack;
        row = {f.radiation.wavelength, f.radiation.energy, t.transmission, t.photoabsorbed,
               f.scattered};
        if (each) {
            for (const FoilTransmission& foil : t.foils) {
                row.insert(row.end(), {foil.transmission, foil.photoabsorbed});
            }
        }
        row.resize(row.size() + 1); // no note: the data hold every energy taken
    };
    CommandResult text = renderTable(std::move(table), format);
    if (output.plot.empty()) {
        return text;
    }
    for (const FilterRow& f : rows) {
        transmitted.x.push_back(f.radiation.energy);
        transmitted.y.push_back(f.stack.transmission);
        absorbed.x.push_back(f.radiation.energy);
        absorbed.y.push_back(f.stack.photoabsorbed);
    }
    std::string names;
    for (const std::string& label : labels) {
        names += (names.empty() ? "" : " + ") + label;
    }
    PlotFigure figure;
    figure.title = "Transmission of " + names;
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "fraction of the incident beam";
    figure.series = {std::move(transmitted), std::move(absorbed)};
    return withPlot(std::move(text), output, std::move(figure), context);
}

CommandResult runFilter(const FilterOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    const Outcome<FilterInputs, Failure> inputs = parseFilter(o, context);
    if (!inputs) {
        return CommandResult::failure(inputs.error());
    }
    const Outcome<std::vector<FilterRow>, FilterFailure> rows = transmissionAt(inputs->request);
    if (!rows && rows.error().beyondData) {
        const FilterFailure& e = rows.error();
        return CommandResult::failure(usageError(fmt::format(
            "{}: {:.6g} eV lies beyond the attenuation data: expected energies from {:g} to "
            "{:g} eV",
            radiationNamed(o.radiation), e.energy, e.low, e.high)));
    }
    if (!rows) {
        return CommandResult::failure(attenuationFailure(rows.error().message));
    }
    return presentFilter(*rows, inputs->labels, *format, o.output, context);
}

void addFilterOptions(CLI::App& app, FilterOptions& options) {
    addRadiationOptions(app, options.radiation);
    app.add_option("--air", options.air,
                   "A path through the library's dry air before the foils, with its unit (1m, "
                   "50cm); air:LENGTH among the foils puts it elsewhere")
        ->type_name("LENGTH");
    addOutputOptions(app, options.output);
    app.add_option(
           "foils", options.foils,
           "Foils in the beam's order: MATERIAL:THICKNESS with a name of the materials "
           "library (xtalyx materials) or a formula with @ and its density, and the "
           "thickness with its unit (A, pm, nm, um, mm, cm, m): Al:25um C3H6O@0.79g/cm3:1mm")
        ->type_name("FOIL");
}

constexpr char FILTER_EXAMPLE[] =
    "xtalyx filter Al:25um Be:0.5mm Kapton:50um --air 1m --energy 5keV:30keV:0.1keV";

CommandRun defineFilter(CLI::App& app) {
    auto options = std::make_shared<FilterOptions>();
    addFilterOptions(app, *options);
    return [options](const CommandContext& context) { return runFilter(*options, context); };
}

} // namespace

CurveDefinition defineTransmissionCurve(CLI::App& curve) {
    auto options = std::make_shared<FilterOptions>();
    CLI::App* t = curve.add_subcommand(
        "transmission", "Transmission and photoabsorbed fraction of foils and air against the "
                        "photon energy (the numbers of xtalyx filter)");
    t->footer(
        std::string(UNITS_HELP) +
        "\n\nExample:\n  xtalyx curve transmission Al:25um Be:0.5mm --energy 5keV:30keV:0.1keV "
        "--plot filter.svg");
    // The options are defined when the curve is chosen, not for every curve.
    t->preparse_callback([t, options](std::size_t) { addFilterOptions(*t, *options); });
    return {t, [options](const CommandContext& context) { return runFilter(*options, context); }};
}

Subcommand filterCommand() {
    return {"filter",
            "Transmission and absorbed fraction of a stack of foils and windows, with air",
            FILTER_EXAMPLE, defineFilter};
}

} // namespace xtalyx
