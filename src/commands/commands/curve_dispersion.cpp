// xtalyx curve dispersion: f' and f'' of an element against the photon energy.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "calculation/dispersion.h"
#include "commands/content.h"
#include "commands/curve.h"
#include "dispersion/dispersion.h"
#include "elements/elements.h"
#include "quantity/range.h"
#include "structure/structure.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct DispersionOptions {
    std::string element;
    // Energies: start:stop (the grid's points), start:stop:step or one value
    // (interpolated), comma-separated.
    std::string energy;
    OutputOptions output;
};

Outcome<ElementRecord, Failure> lookUp(const std::string& symbol, const std::string& path) {
    using Result = Outcome<ElementRecord, Failure>;
    const std::string name = elementSymbol(symbol);
    if (name.empty()) {
        return Result::failure(usageError(quoted("--element", symbol) +
                                          didYouMean(symbol, elementSymbols()) +
                                          ": expected an element symbol, as in Au"));
    }
    const Outcome<ElementRecord, LookupError> entry = lookUpElement(path, fileSymbol(name));
    if (entry) {
        return *entry;
    }
    return Result::failure(elementFailure(entry.error(), name, path, quoted("--element", symbol),
                                          "an element of the atomic data file"));
}

// start:stop: the grid's points between them; a unit written on one serves both (11:15keV).
Outcome<std::vector<DispersionEnergy>, Failure> gridSpan(const std::string& text,
                                                         const ElementRecord& element) {
    using Result = Outcome<std::vector<DispersionEnergy>, Failure>;
    std::vector<std::string> parts = split(text, ':');
    const Unit* first = unitAtEnd(trimmed(parts[0]), Dimension::Energy);
    const Unit* second = unitAtEnd(trimmed(parts[1]), Dimension::Energy);
    if (first == nullptr && second != nullptr) {
        parts[0] = trimmed(parts[0]) + second->symbol;
    } else if (second == nullptr && first != nullptr) {
        parts[1] = trimmed(parts[1]) + first->symbol;
    }
    double range[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const Outcome<double, Failure> x =
            optionQuantity("--energy", parts[static_cast<std::size_t>(i)], fields::ENERGY);
        if (!x) {
            return Result::failure(x.error());
        }
        range[i] = *x;
    }
    if (!(range[0] <= range[1])) {
        return Result::failure(usageError(quoted("--energy", text) +
                                          ": expected start:stop with start not above stop"));
    }
    std::vector<DispersionEnergy> energies = gridEnergies(element, range[0], range[1]);
    if (energies.empty()) {
        const std::vector<DispersionPoint>& grid = element.grid;
        return Result::failure(
            usageError(quoted("--energy", text) +
                       fmt::format(": no grid point lies in it: expected a range within the grid's "
                                   "{:g} to {:g} eV, or start:stop:step",
                                   grid.front().energy, grid.back().energy)));
    }
    return energies;
}

// The energies of the rows: all of the grid's points by default; for each
// part of the option the grid's points from start to stop, or start:stop:step
// and single values interpolated on the grid.
Outcome<std::vector<DispersionEnergy>, Failure> rowEnergies(const std::string& text,
                                                            const ElementRecord& element) {
    using Result = Outcome<std::vector<DispersionEnergy>, Failure>;
    if (text.empty()) {
        return gridEnergies(element);
    }
    std::vector<DispersionEnergy> energies;
    for (const std::string& part : split(text, ',')) {
        const std::size_t parts = split(part, ':').size();
        if (parts > 3) {
            return Result::failure(usageError(quoted("--energy", part) +
                                              ": expected one energy, start:stop (the grid's "
                                              "points) or start:stop:step, as in 11keV:15keV"));
        }
        if (parts == 2) {
            const Outcome<std::vector<DispersionEnergy>, Failure> span = gridSpan(part, element);
            if (!span) {
                return span;
            }
            energies.insert(energies.end(), span->begin(), span->end());
        } else {
            const Outcome<std::vector<double>, Failure> values =
                optionQuantities("--energy", part, fields::ENERGY);
            if (!values) {
                return Result::failure(values.error());
            }
            for (double e : *values) {
                energies.push_back({e, false});
            }
        }
        if (energies.size() > MOST_RANGE_VALUES) {
            return Result::failure(usageError(
                quoted("--energy", text) + ": more than " + std::to_string(MOST_RANGE_VALUES) +
                " values: expected at most " + std::to_string(MOST_RANGE_VALUES) + " in all"));
        }
    }
    return energies;
}

std::string edgeText(const AbsorptionEdge& edge) {
    return fmt::format("the {} edge ({:g} eV)", edge.shell, edge.energy);
}

// One short part a condition: the element is the curve's, an edge that marks
// the row needs no other word of being near.
std::string rowNote(const DispersionRow& row) {
    std::vector<std::string> parts;
    for (const DispersionRow::EdgeMark& mark : row.marks) {
        parts.push_back((mark.above ? "above " : "below ") + edgeText(mark.edge));
    }
    for (const AbsorptionEdge& edge : row.near) {
        const bool marked =
            std::any_of(row.marks.begin(), row.marks.end(), [&edge](const auto& mark) {
                return mark.edge.shell == edge.shell && mark.edge.energy == edge.energy;
            });
        if (!marked) {
            parts.push_back("near " + edgeText(edge));
        }
    }
    std::string note;
    for (const std::string& part : parts) {
        note += (note.empty() ? "" : "; ") + part;
    }
    return note;
}

CommandResult presentDispersion(const std::vector<DispersionRow>& rows, const std::string& name,
                                const std::string& dataPath, const TableFormat& format,
                                const OutputOptions& output, const CommandContext& context) {
    ResultTable table;
    table.columns = {{"energy_eV", "energy", "eV", 8},
                     {"f_prime", "f'", "", 6},
                     {"f_double_prime", "f''", "", 6},
                     {"note", "note", "", 0, true}};
    // The rows are made from the results as they are written.
    table.source.count = rows.size();
    table.source.fill = [&rows](std::size_t i, std::vector<Value>& values) {
        const DispersionRow& row = rows[i];
        values = {row.energy, row.f.fPrime, row.f.fDoublePrime, noteValue(rowNote(row))};
    };
    CommandResult text = renderTable(std::move(table), format);
    if (output.plot.empty()) {
        return text; // the picture's series only for a picture
    }
    PlotSeries fPrime{"f′", {}, {}}, fDoublePrime{"f″", {}, {}};
    PlotFigure figure;
    for (const DispersionRow& row : rows) {
        fPrime.x.push_back(row.energy);
        fPrime.y.push_back(row.f.fPrime);
        fDoublePrime.x.push_back(row.energy);
        fDoublePrime.y.push_back(row.f.fDoublePrime);
        // Each edge inside the rows is a line of the picture, once.
        for (const DispersionRow::EdgeMark& mark : row.marks) {
            const bool drawn =
                std::any_of(figure.markers.begin(), figure.markers.end(),
                            [&mark](const PlotMarker& m) { return m.x == mark.edge.energy; });
            if (!mark.above && !drawn) {
                figure.markers.push_back({mark.edge.energy, mark.edge.shell});
            }
        }
    }
    std::sort(figure.markers.begin(), figure.markers.end(),
              [](const PlotMarker& a, const PlotMarker& b) { return a.x < b.x; });
    const std::string source = dispersionSource(dataPath);
    figure.title = name + ": anomalous scattering factors f′ and f″ " +
                   (source.empty() ? "from " + dataPath : "of " + source);
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "f′, f″ (electrons)";
    figure.series = {std::move(fPrime), std::move(fDoublePrime)};
    return withPlot(std::move(text), output, std::move(figure), context);
}

CommandResult runDispersion(const DispersionOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    if (o.element.empty()) {
        return CommandResult::failure(
            usageError("no element given: expected --element with a symbol, as in Au"));
    }
    const Outcome<ElementRecord, Failure> element = lookUp(o.element, context.atomDataPath);
    if (!element) {
        return CommandResult::failure(element.error());
    }
    const std::string name = elementSymbol(o.element);
    if (element->grid.empty()) {
        return CommandResult::failure(
            calculationError("the entry of " + name + " in " + context.atomDataPath +
                             " has no energy grid: expected f' and f'' on a grid of energies"));
    }
    const Outcome<std::vector<DispersionEnergy>, Failure> energies =
        rowEnergies(o.energy, *element);
    if (!energies) {
        return CommandResult::failure(energies.error());
    }
    std::vector<Radiation> radiation;
    for (const DispersionEnergy& e : *energies) {
        radiation.push_back(radiationOfEnergy(e.energy));
    }
    if (const std::optional<Failure> outside = outsideDispersionData({&*element}, radiation)) {
        return CommandResult::failure(*outside);
    }
    return presentDispersion(dispersionTable(*element, *energies), name, context.atomDataPath,
                             *format, o.output, context);
}

} // namespace

CurveDefinition defineDispersionCurve(CLI::App& curve) {
    auto options = std::make_shared<DispersionOptions>();
    CLI::App* d = curve.add_subcommand(
        "dispersion",
        "f' and f'' of an element against the photon energy from the atomic data file's grid, "
        "its absorption edges marked");
    d->footer(std::string(UNITS_HELP) +
              "\n\nExamples:\n  xtalyx curve dispersion --element Au --energy 11keV:15keV "
              "--plot au-edges.svg\n  xtalyx curve dispersion --element Fe --energy 7115eV");
    // The options are defined when the curve is chosen, not for every curve.
    d->preparse_callback([d, options](std::size_t) {
        d->add_option("--element", options->element, "The element, by its symbol (Au, Ga)")
            ->type_name("SYMBOL");
        d->add_option(
             "--energy", options->energy,
             "Energies with their unit, comma-separated: start:stop for the grid's points "
             "between them (default all of them), start:stop:step or one energy for values "
             "interpolated on the grid")
            ->type_name("E");
        addOutputOptions(*d, options->output);
    });

    return {d,
            [options](const CommandContext& context) { return runDispersion(*options, context); }};
}

} // namespace xtalyx
