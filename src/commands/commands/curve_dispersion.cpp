// xtalyx curve dispersion: f' and f'' of an element against the photon energy.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "calculation/dispersion.h"
#include "commands/content.h"
#include "commands/curve.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "dispersion/dispersion.h"
#include "elements/elements.h"
#include "fprime/fprime.h"
#include "quantity/range.h"
#include "structure/structure.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// One series of the curve: a source's record of the element, or a user's table.
struct DispersionSeries {
    ElementRecord record;
    std::string key;  // "chantler", "table": the columns' suffix
    std::string name; // "Chantler (xraydb 4.4.7)", "FILE": the legend's
    bool table = false;
};

// The sources of --fprime-source, each once; Cromer-Liberman alone by default.
Outcome<std::vector<FPrimeSource>, Failure> sourcesOf(const std::string& text) {
    using Result = Outcome<std::vector<FPrimeSource>, Failure>;
    std::vector<FPrimeSource> sources;
    if (trimmed(text).empty()) {
        return std::vector<FPrimeSource>{FPrimeSource::CromerLiberman};
    }
    for (const std::string& word : split(text, ',')) {
        const Outcome<FPrimeChoice, Failure> one = resolveFPrimeChoice({trimmed(word), {}});
        if (!one) {
            return Result::failure(one.error());
        }
        if (std::find(sources.begin(), sources.end(), one->source) != sources.end()) {
            return Result::failure(usageError(quoted("--fprime-source", text) + ": " +
                                              trimmed(word) +
                                              " named twice: expected each source once"));
        }
        sources.push_back(one->source);
    }
    return sources;
}

// The series of the options: each source's record of the element, then its
// user's table, if any.
Outcome<std::vector<DispersionSeries>, Failure> seriesOf(const DispersionOptions& o,
                                                         const ElementRecord& element,
                                                         const std::string& name,
                                                         const std::string& atomDataPath) {
    using Result = Outcome<std::vector<DispersionSeries>, Failure>;
    const Outcome<std::vector<FPrimeSource>, Failure> sources = sourcesOf(o.sources);
    if (!sources) {
        return Result::failure(sources.error());
    }
    const Outcome<FPrimeChoice, Failure> tables = resolveFPrimeChoice({{}, o.tables});
    if (!tables) {
        return Result::failure(tables.error());
    }
    if (const std::optional<Failure> unused = checkFPrimeTables(*tables, {name})) {
        return Result::failure(*unused);
    }
    std::vector<DispersionSeries> series;
    for (const FPrimeSource source : *sources) {
        Outcome<std::vector<ElementCount>, Failure> taken =
            withFPrime({{element, 1}}, {source, {}}, atomDataPath);
        if (!taken) {
            return Result::failure(taken.error());
        }
        const std::string file = fPrimeDataBeside(atomDataPath, source);
        const std::string described = dispersionSource(file);
        series.push_back({std::move(taken->front().element), fPrimeSourceWord(source),
                          described.empty() ? std::string(fPrimeSourceName(source)) : described,
                          false});
    }
    for (const UserTableRequest& request : tables->tables) {
        const Outcome<UserFPrimeTable, FPrimeError> table =
            readUserFPrimeTable(request.path, request.symbol);
        if (!table) {
            return Result::failure(fPrimeTableFailure(request, table.error()));
        }
        // The table as a record of its own, with no values beyond it.
        DispersionSeries s{element, "table", request.path, true};
        s.record.grid = table->points;
        s.record.edges.clear();
        series.push_back(std::move(s));
    }
    return series;
}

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

// The grid's points of one record as they are, of several each energy once.
std::vector<DispersionEnergy> gridsEnergies(const std::vector<ElementRecord>& elements,
                                            double from = 0,
                                            double to = std::numeric_limits<double>::infinity()) {
    return elements.size() == 1 ? gridEnergies(elements.front(), from, to)
                                : gridEnergies(elements, from, to);
}

// start:stop: the grid's points between them; a unit written on one serves both (11:15keV).
Outcome<std::vector<DispersionEnergy>, Failure>
gridSpan(const std::string& text, const std::vector<ElementRecord>& elements) {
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
    std::vector<DispersionEnergy> energies = gridsEnergies(elements, range[0], range[1]);
    if (energies.empty()) {
        const std::vector<DispersionPoint>& grid = elements.front().grid;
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
Outcome<std::vector<DispersionEnergy>, Failure>
rowEnergies(const std::string& text, const std::vector<ElementRecord>& elements) {
    using Result = Outcome<std::vector<DispersionEnergy>, Failure>;
    if (text.empty()) {
        return gridsEnergies(elements);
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
            const Outcome<std::vector<DispersionEnergy>, Failure> span = gridSpan(part, elements);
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

// "Cromer-Liberman, Chantler and FILE".
std::string seriesNames(const std::vector<DispersionSeries>& series) {
    std::string text;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const std::string name =
            series[i].table ? series[i].name : fPrimeSourceName(series[i].record.fprime.source);
        text += (i == 0 ? "" : i + 1 == series.size() ? " and " : ", ") + name;
    }
    return text;
}

// Each edge inside the rows is a line of the picture, once: of several
// sources, the first's where another puts the same edge within 1 %.
void addEdgeMarkers(const std::vector<DispersionRow>& rows, PlotFigure& figure) {
    for (const DispersionRow& row : rows) {
        for (const DispersionRow::EdgeMark& mark : row.marks) {
            const bool drawn = std::any_of(
                figure.markers.begin(), figure.markers.end(), [&mark](const PlotMarker& m) {
                    return m.label == mark.edge.shell && std::fabs(m.x - mark.edge.energy) <=
                                                             NEAR_EDGE_FRACTION * mark.edge.energy;
                });
            if (!mark.above && !drawn) {
                figure.markers.push_back({mark.edge.energy, mark.edge.shell});
            }
        }
    }
}

// The note of a row of several series: each source without values there or
// with its end values, then the edges as the first source puts them.
std::string severalNote(const std::vector<std::vector<DispersionRow>>& tables,
                        const std::vector<DispersionSeries>& series, std::size_t i) {
    std::string note;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const DispersionRow& row = tables[k][i];
        if (series[k].table) {
            continue;
        }
        // Beyond a source's grid its cells are empty: it has no data there.
        const std::vector<DispersionPoint>& grid = series[k].record.grid;
        const std::string part =
            !(row.noData || row.outsideGrid) ? std::string()
            : row.energy > grid.back().energy
                ? fmt::format("{}: no data above {:g} eV", series[k].key, grid.back().energy)
                : fmt::format("{}: no data below {:g} eV", series[k].key, grid.front().energy);
        note += (note.empty() || part.empty() ? "" : "; ") + part;
    }
    const std::string more = rowNote(tables.front()[i]);
    return note + (note.empty() || more.empty() ? "" : "; ") + more;
}

// The table of the series' rows, and their picture left for the framework.
ResultTable presentDispersion(std::vector<DispersionSeries> seriesOf,
                              const std::vector<DispersionEnergy>& energies,
                              const std::string& name, const OutputOptions& output,
                              const CommandContext& context) {
    // The rows are made from the results as they are written; the table holds them.
    struct Held {
        std::vector<DispersionSeries> series;
        std::vector<std::vector<DispersionRow>> tables;
    };
    const auto held = std::make_shared<Held>();
    held->series = std::move(seriesOf);
    for (const DispersionSeries& s : held->series) {
        held->tables.push_back(dispersionTable(s.record, energies));
    }
    const std::vector<DispersionSeries>& series = held->series;
    const std::vector<std::vector<DispersionRow>>& tables = held->tables;
    const bool one = series.size() == 1;
    ResultTable table;
    table.columns = {{"energy_eV", "energy", "eV", 8}};
    PlotFigure figure;
    for (const DispersionSeries& s : series) {
        const std::string of = one ? "" : " " + s.key;
        table.columns.push_back({one ? "f_prime" : "f_prime_" + s.key, "f'" + of, "", 6});
        table.columns.push_back(
            {one ? "f_double_prime" : "f_double_prime_" + s.key, "f''" + of, "", 6});
        const std::string legend =
            one ? "" : " " + (s.table ? s.name : fPrimeSourceName(s.record.fprime.source));
        figure.series.push_back({"f′" + legend, {}, {}});
        figure.series.push_back({"f″" + legend, {}, {}});
    }
    table.columns.push_back({"note", "note", "", 0, true});
    table.source.count = energies.size();
    table.source.fill = [held, one](std::size_t i, std::vector<Value>& values) {
        const std::vector<std::vector<DispersionRow>>& tables = held->tables;
        values = {tables.front()[i].energy};
        for (const std::vector<DispersionRow>& rows : tables) {
            const DispersionRow& r = rows[i];
            if (r.noData || r.outsideGrid) {
                values.resize(values.size() + 2);
                continue;
            }
            values.push_back(r.f.fPrime);
            values.push_back(r.f.fDoublePrime);
        }
        values.push_back(
            noteValue(one ? rowNote(tables.front()[i]) : severalNote(tables, held->series, i)));
    };
    if (output.plot.empty()) {
        return table; // the picture's series only for a picture
    }
    for (std::size_t k = 0; k < series.size(); ++k) {
        for (const DispersionRow& r : tables[k]) {
            if (r.noData || r.outsideGrid) {
                continue;
            }
            figure.series[2 * k].x.push_back(r.energy);
            figure.series[2 * k].y.push_back(r.f.fPrime);
            figure.series[2 * k + 1].x.push_back(r.energy);
            figure.series[2 * k + 1].y.push_back(r.f.fDoublePrime);
        }
        if (!series[k].table) {
            addEdgeMarkers(tables[k], figure);
        }
    }
    std::sort(figure.markers.begin(), figure.markers.end(),
              [](const PlotMarker& a, const PlotMarker& b) { return a.x < b.x; });
    figure.title = one ? name + ": anomalous scattering factors f′ and f″ of " + series.front().name
                       : name + ": f′ and f″ of " + seriesNames(series);
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "f′, f″ (electrons)";
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

CommandResult runDispersion(const DispersionOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    return renderResults(dispersionResults(o, context), o.output.format);
}

} // namespace

TableOutcome dispersionResults(const DispersionOptions& o, const CommandContext& context) {
    if (o.element.empty()) {
        return TableOutcome::failure(
            usageError("no element given: expected --element with a symbol, as in Au"));
    }
    const Outcome<ElementRecord, Failure> element = lookUp(o.element, context.atomDataPath);
    if (!element) {
        return TableOutcome::failure(element.error());
    }
    const std::string name = elementSymbol(o.element);
    if (element->grid.empty()) {
        return TableOutcome::failure(
            fileError("the entry of " + name + " in " + context.atomDataPath +
                      " has no energy grid: expected f' and f'' on a grid of energies"));
    }
    Outcome<std::vector<DispersionSeries>, Failure> series =
        seriesOf(o, *element, name, context.atomDataPath);
    if (!series) {
        return TableOutcome::failure(series.error());
    }
    // The rows at the grids' points of the sources (a user's table keeps to its own).
    std::vector<ElementRecord> records;
    for (const DispersionSeries& s : *series) {
        if (!s.table) {
            records.push_back(s.record);
        }
    }
    const Outcome<std::vector<DispersionEnergy>, Failure> energies = rowEnergies(o.energy, records);
    if (!energies) {
        return TableOutcome::failure(energies.error());
    }
    // Two columns a series beside the energy and the note.
    if (const std::optional<Refusal> refused =
            weighTable(static_cast<double>(energies->size()), 2 * series->size() + 2.0,
                       fmt::format("{} energies of {} series", energies->size(), series->size()),
                       "fewer energies or sources")) {
        return TableOutcome::failure(usageError(refusalMessage(*refused)));
    }
    // Energies beyond the data: refused where no source has any (a table's
    // element has its grid's values elsewhere).
    std::vector<Radiation> radiation;
    for (const DispersionEnergy& e : *energies) {
        radiation.push_back(radiationOfEnergy(e.energy));
    }
    for (const Radiation& r : radiation) {
        std::optional<Failure> outside;
        for (const ElementRecord& record : records) {
            outside = outsideDispersionData({&record}, {r});
            if (!outside) {
                break;
            }
        }
        if (outside) {
            return TableOutcome::failure(*outside);
        }
    }
    return presentDispersion(std::move(*series), *energies, name, o.output, context);
}

CurveDefinition defineDispersionCurve(CLI::App& curve) {
    auto options = std::make_shared<DispersionOptions>();
    CLI::App* d = curve.add_subcommand(
        "dispersion",
        "f' and f'' of an element against the photon energy from the grid of one source or "
        "several, its absorption edges marked");
    d->footer(std::string(UNITS_HELP) +
              "\n\nExamples:\n  xtalyx curve dispersion --element Au --energy 11keV:15keV "
              "--plot au-edges.svg\n  xtalyx curve dispersion --element Fe --energy 7115eV\n  "
              "xtalyx curve "
              "dispersion --element Cu --energy 8.9keV:9.1keV --fprime-source cl,chantler,kissel");
    // The options are defined when the curve is chosen, not for every curve.
    d->preparse_callback([d, options](std::size_t) {
        d->add_option("--element", options->element, "The element, by its symbol (Au, Ga)")
            ->type_name("SYMBOL");
        d->add_option("--fprime-source", options->sources,
                      "The sources, comma-separated, side by side in one table and one picture: "
                      "cl (Cromer-Liberman, the default), chantler, kissel, henke (up to 30 keV)")
            ->type_name("LIST");
        d->add_option("--fprime-table", options->tables,
                      "A table of energy (eV), f', f'' of the element, as Cu=cu.dat, beside the "
                      "sources within its energies")
            ->type_name("EL=FILE")
            ->allow_extra_args(false);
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
