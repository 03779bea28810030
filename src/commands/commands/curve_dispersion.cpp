// xtalyx curve dispersion: f' and f'' of an element against the photon energy.
#include <memory>

#include <fmt/format.h>

#include "commands/content.h"
#include "commands/curve.h"
#include "dispersion/dispersion.h"
#include "elements/elements.h"
#include "structure/structure.h"

namespace xtalyx {

namespace {

struct DispersionOptions {
    std::string element;
    std::string energy; // start:stop (grid points) or start:stop:step (interpolated)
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

// The energies of the rows: the grid's own points (all, or those from start to
// stop), or start:stop:step with values interpolated between them.
Outcome<std::vector<double>, Failure>
rowEnergies(const std::string& text, const std::vector<DispersionPoint>& grid, bool& onGrid) {
    using Result = Outcome<std::vector<double>, Failure>;
    std::vector<double> energies;
    onGrid = true;
    if (text.empty()) {
        for (const DispersionPoint& p : grid) {
            energies.push_back(p.energy);
        }
        return energies;
    }
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() == 2) {
        // One unit serves both: 11:15keV.
        const std::string unit = endsWithIgnoringCase(parts[1], "keV")  ? "keV"
                                 : endsWithIgnoringCase(parts[1], "eV") ? "eV"
                                                                        : "";
        double range[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            RadiationOptions one;
            one.energy = parts[static_cast<std::size_t>(i)];
            if (i == 0 && !unit.empty() && !endsWithIgnoringCase(one.energy, "eV")) {
                one.energy += unit;
            }
            const Outcome<std::vector<Radiation>, Failure> r = resolveRadiation(one);
            if (!r) {
                return Result::failure(r.error());
            }
            range[i] = r->front().energy;
        }
        if (!(range[0] <= range[1])) {
            return Result::failure(usageError(quoted("--energy", text) +
                                              ": expected start:stop with start not above stop"));
        }
        for (const DispersionPoint& p : grid) {
            if (p.energy >= range[0] && p.energy <= range[1]) {
                energies.push_back(p.energy);
            }
        }
        if (energies.empty()) {
            return Result::failure(usageError(
                quoted("--energy", text) +
                fmt::format(": no grid point lies in it: expected a range within the grid's "
                            "{:g} to {:g} eV, or start:stop:step",
                            grid.front().energy, grid.back().energy)));
        }
        return energies;
    }
    if (parts.size() != 3) {
        return Result::failure(usageError(
            quoted("--energy", text) +
            ": expected start:stop (the grid's points) or start:stop:step, as in 11keV:15keV"));
    }
    RadiationOptions sweep;
    sweep.energy = text;
    const Outcome<std::vector<Radiation>, Failure> r = resolveRadiation(sweep);
    if (!r) {
        return Result::failure(r.error());
    }
    onGrid = false;
    for (const Radiation& x : *r) {
        energies.push_back(x.energy);
    }
    return energies;
}

std::string edgeText(const AbsorptionEdge& edge) {
    return fmt::format("the {} edge ({:g} eV)", edge.shell, edge.energy);
}

void addNote(std::string& note, const std::string& text) {
    note += (note.empty() ? "" : "; ") + text;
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
    const std::vector<DispersionPoint>& grid = element->grid;
    if (grid.empty()) {
        return CommandResult::failure(
            calculationError("the entry of " + name + " in " + context.atomDataPath +
                             " has no energy grid: expected f' and f'' on a grid of energies"));
    }
    bool onGrid = true;
    const Outcome<std::vector<double>, Failure> energies = rowEnergies(o.energy, grid, onGrid);
    if (!energies) {
        return CommandResult::failure(energies.error());
    }
    ResultTable table;
    table.columns = {{"energy_eV", "energy", "eV", 8},
                     {"f_prime", "f'", "", 6},
                     {"f_double_prime", "f''", "", 6},
                     {"note", "note", "", 0, true}};
    PlotSeries fPrime{"f′", {}, {}}, fDoublePrime{"f″", {}, {}};
    // The rows' numbers are those of the picture's series, their notes beside
    // them; the rows are made from them as they are written.
    std::vector<std::string> notes(energies->size());
    std::size_t g = 0; // grid points are looked up in order
    for (double e : *energies) {
        double f1 = 0, f2 = 0;
        std::string& note = notes[fPrime.x.size()];
        if (onGrid) {
            while (grid[g].energy != e) {
                ++g;
            }
            f1 = grid[g].fPrime;
            f2 = grid[g].fDoublePrime;
        } else {
            const DispersionLookup d = interpolateDispersion(grid, e);
            f1 = d.value.fPrime;
            f2 = d.value.fDoublePrime;
            if (d.outsideGrid) {
                note = std::string("beyond the grid: its end values");
            }
        }
        fPrime.x.push_back(e);
        fPrime.y.push_back(f1);
        fDoublePrime.x.push_back(e);
        fDoublePrime.y.push_back(f2);
    }
    // Each edge marks the last row below it and the first row above it.
    PlotFigure figure;
    for (const AbsorptionEdge& edge : element->edges) {
        std::size_t above = 0;
        while (above < energies->size() && (*energies)[above] < edge.energy) {
            ++above;
        }
        if (above == 0 || above == energies->size()) {
            continue; // not inside the rows
        }
        addNote(notes[above - 1], "below " + edgeText(edge));
        addNote(notes[above], "above " + edgeText(edge));
        figure.markers.push_back({edge.energy, edge.shell});
    }
    // Near an edge the free-atom values say little of a real compound.
    for (std::size_t i = 0; i < energies->size(); ++i) {
        std::vector<NearEdge> near;
        addEdgesNear(*element, name, (*energies)[i], near);
        if (!near.empty()) {
            addNote(notes[i], nearEdgeNote(near));
        }
    }
    table.source.count = notes.size();
    table.source.fill = [&](std::size_t i, std::vector<Value>& row) {
        row = {fPrime.x[i], fPrime.y[i], fDoublePrime.y[i],
               notes[i].empty() ? Value() : Value(notes[i])};
    };
    CommandResult text = renderTable(std::move(table), *format);
    const std::string source = dispersionSource(context.atomDataPath);
    figure.title = name + ": anomalous scattering factors f′ and f″ " +
                   (source.empty() ? "from " + context.atomDataPath : "of " + source);
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "f′, f″ (electrons)";
    figure.key = PlotKey::BottomRight; // f' dips and f'' rises at the edges
    figure.series = {std::move(fPrime), std::move(fDoublePrime)};
    return withPlot(std::move(text), o.output, std::move(figure), context);
}

} // namespace

CurveDefinition defineDispersionCurve(CLI::App& curve) {
    auto options = std::make_shared<DispersionOptions>();
    CLI::App* d = curve.add_subcommand(
        "dispersion",
        "f' and f'' of an element against the photon energy from the atomic data file's grid, "
        "its absorption edges marked");
    d->footer("Example:\n  xtalyx curve dispersion --element Au --energy 11keV:15keV "
              "--plot au-edges.svg");
    // The options are defined when the curve is chosen, not for every curve.
    d->preparse_callback([d, options](std::size_t) {
        d->add_option("--element", options->element, "The element, by its symbol (Au, Ga)")
            ->type_name("SYMBOL");
        d->add_option("--energy", options->energy,
                      "Energies with their unit: start:stop for the grid's points between them "
                      "(default all of them), start:stop:step for values interpolated between them")
            ->type_name("RANGE");
        addOutputOptions(*d, options->output);
    });

    return {d,
            [options](const CommandContext& context) { return runDispersion(*options, context); }};
}

} // namespace xtalyx
