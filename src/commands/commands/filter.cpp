// xtalyx filter (and xtalyx curve transmission): the transmission of a stack of
// foils, windows and air paths against the photon energy, from the total
// attenuation of the attenuation data file.
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "attenuation/attenuation.h"
#include "commands/curve.h"
#include "commands/layers.h"
#include "commands/medium.h"
#include "commands/quantity.h"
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
        density = *readDensity(word.density); // checked by parseLayerWord
    }
    const Outcome<MaterialDefinition, std::string> definition = materialOfWord(
        library, word.material, density, "with @ and its density, as in C3H6O@0.79g/cm3:1mm");
    if (!definition) {
        return Outcome<NamedFoil, Failure>::failure(usageError(named + ": " + definition.error()));
    }
    return NamedFoil{word.text,
                     {definition->formula, definition->density, word.thickness / ANGSTROM_PER_CM}};
}

// The option that gave the radiation, as messages name it.
std::string radiationNamed(const RadiationOptions& r) {
    if (!r.line.empty()) {
        return quoted("--line", r.line);
    }
    return !r.energy.empty() ? quoted("--energy", r.energy) : quoted("--wavelength", r.wavelength);
}

// The energies the attenuation data hold for every element of the foils, eV.
void commonSpan(const AttenuationTable& table, const std::vector<NamedFoil>& foils, double& low,
                double& high) {
    low = 0;
    high = INFINITY;
    for (const NamedFoil& f : foils) {
        for (const FormulaPart& part : f.foil.formula) {
            if (const ElementCrossSections* e = findElement(table, part.symbol)) {
                low = std::max(low, e->rows.front().energy);
                high = std::min(high, e->rows.back().energy);
            }
        }
    }
}

CommandResult runFilter(const FilterOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    std::vector<LayerWord> words;
    bool library = false;
    if (!o.air.empty()) {
        const Outcome<double, QuantityProblem> length = readLength(o.air);
        if (!length) {
            return CommandResult::failure(usageError(
                quantityMessage("--air", o.air, length.error(),
                                "a path length of zero or more with its unit, as in 1m or 50cm")));
        }
        words.push_back({std::string(AIR) + ":" + trimmed(o.air), AIR, "", *length, 0});
        library = true;
    }
    for (const std::string& text : o.foils) {
        const Outcome<LayerWord, std::string> word = parseLayerWord(text, false);
        if (!word) {
            return CommandResult::failure(usageError("foil '" + text + "'" + word.error()));
        }
        words.push_back(*word);
        library = library || needsLibrary(*word);
    }
    if (words.empty()) {
        return CommandResult::failure(
            usageError("no foil given: expected foils MATERIAL:THICKNESS after the options, as in "
                       "Al:25um Be:0.5mm, or --air"));
    }
    const Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(o.radiation);
    if (!radiation) {
        return CommandResult::failure(radiation.error());
    }
    // A row an energy; beside the stack's three fractions two columns a foil.
    const double columns = 5 + (words.size() > 1 ? 2 * static_cast<double>(words.size()) : 0);
    if (const std::optional<Refusal> refused =
            weighTable(static_cast<double>(radiation->size()), columns,
                       fmt::format("{} energies through {} foils", radiation->size(), words.size()),
                       "fewer energies or fewer foils")) {
        return CommandResult::failure(usageError(refusalMessage(*refused)));
    }
    std::optional<MaterialLibrary> materials;
    if (library) {
        Outcome<MaterialLibrary, Failure> read = loadMaterialLibrary(context);
        if (!read) {
            return CommandResult::failure(read.error());
        }
        materials = std::move(*read);
    }
    std::vector<NamedFoil> foils;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool air = !o.air.empty() && i == 0;
        const Outcome<NamedFoil, Failure> foil =
            foilOf(words[i], materials ? &*materials : nullptr,
                   air ? quoted("--air", o.air) : "foil '" + words[i].text + "'");
        if (!foil) {
            return CommandResult::failure(foil.error());
        }
        foils.push_back(*foil);
    }
    std::vector<Foil> stack;
    std::vector<FormulaPart> everything;
    for (const NamedFoil& f : foils) {
        stack.push_back(f.foil);
        everything.insert(everything.end(), f.foil.formula.begin(), f.foil.formula.end());
    }
    const Outcome<AttenuationTable, Failure> data =
        loadAttenuationTable(context, symbolsOf(everything));
    if (!data) {
        return CommandResult::failure(data.error());
    }

    ResultTable table;
    table.columns = {{"wavelength_A", "lambda", "A", 7},
                     {"energy_eV", "energy", "eV", 7},
                     {"transmission", "T", "", 6},
                     {"absorbed", "absorbed", "", 6},
                     {"scattered", "scattered", "", 6}};
    const bool each = foils.size() > 1;
    // The narrow table: the stack's fractions and each foil's transmission.
    table.narrow = {"wavelength_A", "energy_eV", "transmission", "absorbed", "scattered"};
    if (each) {
        for (std::size_t i = 0; i < foils.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            table.columns.push_back({"transmission_" + n, "T " + foils[i].label, "", 6});
            table.columns.push_back({"absorbed_" + n, "absorbed " + foils[i].label, "", 6});
            table.narrow.push_back("transmission_" + n);
        }
    }
    PlotSeries transmitted{"transmitted", {}, {}}, absorbed{"photoabsorbed", {}, {}};
    // The rows' numbers held in one array, a row after another; the rows are
    // made from them as they are written.
    const std::size_t width = table.columns.size();
    std::vector<double> values;
    values.reserve(radiation->size() * width);
    for (const Radiation& r : *radiation) {
        const Outcome<StackTransmission, AttenuationError> t =
            stackTransmission(*data, stack, r.energy);
        if (!t && t.error().fault == AttenuationFault::OutsideGrid) {
            double low = 0, high = 0;
            commonSpan(*data, foils, low, high);
            return CommandResult::failure(usageError(fmt::format(
                "{}: {:.6g} eV lies beyond the attenuation data: expected energies from {:g} to "
                "{:g} eV",
                radiationNamed(o.radiation), r.energy, low, high)));
        }
        if (!t) {
            return CommandResult::failure(calculationError(
                t.error().message + ": expected the attenuation data of every element"));
        }
        // What neither passes nor is photoabsorbed is scattered out of the beam.
        values.insert(values.end(), {r.wavelength, r.energy, t->transmission, t->photoabsorbed,
                                     std::max(0.0, t->attenuated - t->photoabsorbed)});
        if (each) {
            for (const FoilTransmission& f : t->foils) {
                values.insert(values.end(), {f.transmission, f.photoabsorbed});
            }
        }
        transmitted.x.push_back(r.energy);
        transmitted.y.push_back(t->transmission);
        absorbed.x.push_back(r.energy);
        absorbed.y.push_back(t->photoabsorbed);
    }
    std::string labels;
    for (const NamedFoil& f : foils) {
        labels += (labels.empty() ? "" : " + ") + f.label;
    }
    PlotFigure figure;
    figure.title = "Transmission of " + labels;
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "fraction of the incident beam";
    figure.key = PlotKey::CentreRight; // the curves part towards the ends of a scan
    figure.series = {std::move(transmitted), std::move(absorbed)};
    table.source.count = values.size() / width;
    table.source.fill = [&values, width](std::size_t i, std::vector<Value>& row) {
        row.assign(values.begin() + static_cast<std::ptrdiff_t>(i * width),
                   values.begin() + static_cast<std::ptrdiff_t>((i + 1) * width));
    };
    return withPlot(renderTable(std::move(table), *format), o.output, std::move(figure), context);
}

void addFilterOptions(CLI::App& app, FilterOptions& options) {
    addRadiationOptions(app, options.radiation);
    app.add_option("--air", options.air,
                   "A path through the library's dry air before the foils, with its unit (1m, "
                   "50cm); air:LENGTH among the foils puts it elsewhere")
        ->type_name("LENGTH");
    addOutputOptions(app, options.output);
    app.add_option("foils", options.foils,
                   "Foils in the beam's order: MATERIAL:THICKNESS with a name of the materials "
                   "library (xtalyx materials) or a formula with @ and its density, and the "
                   "thickness with its unit (nm, um, mm, cm, m): Al:25um C3H6O@0.79g/cm3:1mm")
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
    t->footer("Example:\n  xtalyx curve transmission Al:25um Be:0.5mm --energy 5keV:30keV:0.1keV "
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
