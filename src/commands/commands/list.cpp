// xtalyx list: the reflections of a crystal up to a 2theta or a d limit,
// merged into families of equivalent ones, and families of one spacing into
// powder lines: a powder stick pattern.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "commands/command.h"
#include "commands/curve.h"
#include "commands/options.h"
#include "cost/cost.h"
#include "diffraction/reflections.h"
#include "emission/emission.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct ListOptions {
    CommonOptions common;
    std::string twoThetaMax;
    std::string dMin;
    std::string plot;
    bool powderLines = false; // one row a powder line
    bool doublet = false;     // K-alpha2 beside K-alpha1
};

// The smallest spacing asked for: from --d-min, or from --two-theta-max at the
// wavelength (lambda = 2 d sin theta); 180 deg reaches d = lambda / 2.
Outcome<double, Failure> smallestSpacing(const ListOptions& o, double wavelength) {
    using Result = Outcome<double, Failure>;
    if (!o.twoThetaMax.empty() && !o.dMin.empty()) {
        return Result::failure(
            usageError("--two-theta-max and --d-min each set the limit: expected one of them"));
    }
    double x = 0;
    if (!o.dMin.empty()) {
        if (!readNumber(o.dMin, x) || !(x > 0)) {
            return Result::failure(
                usageError(quoted("--d-min", o.dMin) + ": expected a positive spacing in A"));
        }
        return x;
    }
    const std::string limit = o.twoThetaMax.empty() ? "180" : o.twoThetaMax;
    if (!readNumber(limit, x) || !(x > 0 && x <= 180)) {
        return Result::failure(usageError(quoted("--two-theta-max", limit) +
                                          ": expected an angle in degrees up to 180"));
    }
    return spacingAtBraggAngle(wavelength, x / 2 * DEG_TO_RAD);
}

// A usage error when the reflections down to `dMin` are more work than the
// cost model allows, with the spacing that would fit.
std::optional<Failure> checkListWork(const Crystal& crystal, double dMin) {
    const int order = crystal.structure ? laueOrder(indexRotations(crystal.structure->spaceGroup))
                                        : laueOrder({});
    const double atoms =
        crystal.structure ? static_cast<double>(crystal.structure->cellAtoms.size()) : 0;
    if (const std::optional<Refusal> refused =
            weighReflectionList(crystal.cell, dMin, order, atoms)) {
        return usageError(refusalMessage(*refused));
    }
    return std::nullopt;
}

// The Kalfa1 lines whose Kalfa2 the table holds: "Cu-Kalfa1, Mo-Kalfa1 or Ag-Kalfa1".
std::string doubletLines() {
    std::vector<std::string> lines;
    for (int row = 0; row < WavelengthTable::ROW_COUNT; ++row) {
        const std::optional<KalfaDoublet> d = kalfaDoubletOf(row);
        if (d && d->alpha1 == row) {
            lines.push_back(WavelengthTable::names[row]);
        }
    }
    std::string names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == lines.size() ? " or " : ", ") + lines[i];
    }
    return names;
}

// The Kalfa1 and Kalfa2 rows of --doublet: the one value of the radiation must
// be a --line whose element the table holds both for.
Outcome<std::optional<KalfaDoublet>, Failure> doubletOf(const ListOptions& o) {
    using Result = Outcome<std::optional<KalfaDoublet>, Failure>;
    if (!o.doublet) {
        return std::optional<KalfaDoublet>();
    }
    const RadiationOptions& r = o.common.radiation;
    std::optional<KalfaDoublet> doublet;
    if (r.wavelength.empty() && r.energy.empty()) {
        doublet = kalfaDoubletOf(findEmissionLineByAnySpelling(trimmed(r.line)));
    }
    if (doublet) {
        return doublet;
    }
    const std::string given = !r.wavelength.empty() ? quoted("--wavelength", r.wavelength)
                              : !r.energy.empty()   ? quoted("--energy", r.energy)
                                                    : quoted("--line", r.line);
    return Result::failure(usageError("--doublet with " + given + ": expected --line " +
                                      doubletLines() +
                                      " (or their Kalfa or Kalfa2), the lines whose Kalfa2 the "
                                      "table holds"));
}

// Indices for a table, "5 1 1", and for a picture, "511" ("10 2 1" when an index
// has two digits); Miller-Bravais h k i l on hexagonal axes.
std::string indexText(const Miller& m, bool hexagonal, bool compact) {
    std::vector<long long> indices{m.h, m.k, m.l};
    if (hexagonal) {
        indices.insert(indices.begin() + 2, -(m.h + m.k));
    }
    const bool digits =
        std::all_of(indices.begin(), indices.end(), [](long long i) { return std::llabs(i) <= 9; });
    std::string text;
    for (const long long i : indices) {
        text += (text.empty() || (compact && digits) ? "" : " ") + std::to_string(i);
    }
    return text;
}

// The families of a powder line: "5 1 1 / 3 3 3", or "511/333" for a picture.
std::string lineIndexText(const std::vector<PowderReflection>& reflections,
                          const CoincidentLine& line, bool hexagonal, bool compact) {
    std::string text;
    for (std::size_t i = line.first; i < line.first + line.count; ++i) {
        text += (i == line.first ? ""
                 : compact       ? "/"
                                 : " / ") +
                indexText(reflections[i].family.representative, hexagonal, compact);
    }
    return text;
}

// The strongest lines carry their indices in the picture, at most this many;
// the plot leaves out those that would cover a stronger one's.
constexpr std::size_t MOST_LABELLED_LINES = 10;
// Lines weaker than this (of the strongest 100) carry none.
constexpr double WEAKEST_LABELLED_LINE = 1;

CommandResult runList(const ListOptions& o, const CommonInputs& inputs,
                      const CommandContext& context) {
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    const TableFormat& format = inputs.format;
    if (const std::optional<Failure> wrong = checkPlotFile(o.plot)) {
        return CommandResult::failure(*wrong);
    }
    if (!o.plot.empty() && !crystal.structure) {
        return CommandResult::failure(
            usageError("--plot draws the intensities, which a bare cell has not: expected "
                       "--crystal NAME or --cif FILE"));
    }
    if (radiation.size() != 1) {
        return CommandResult::failure(
            usageError("a powder pattern is made at one wavelength: expected one value"));
    }
    const Outcome<std::optional<KalfaDoublet>, Failure> doublet = doubletOf(o);
    if (!doublet) {
        return CommandResult::failure(doublet.error());
    }
    // A doublet's pattern is that of its Kalfa1, also when the mean Kalfa was named.
    const double wavelength =
        *doublet ? WavelengthTable::wavelengths[(*doublet)->alpha1] : radiation.front().wavelength;
    Outcome<double, Failure> dMin = smallestSpacing(o, wavelength);
    if (!dMin) {
        return CommandResult::failure(dMin.error());
    }
    // No reflection lies beyond d = lambda / 2 (sin theta <= 1).
    if (*dMin < wavelength / 2) {
        if (context.notices != nullptr) {
            context.notices->push_back(
                fmt::format("--d-min {} A lies below lambda/2, where the reflections end: "
                            "raised to {:.7g} A",
                            o.dMin, wavelength / 2));
        }
        dMin = wavelength / 2;
    }
    if (const std::optional<Failure> tooMuch = checkListWork(crystal, *dMin)) {
        return CommandResult::failure(*tooMuch);
    }
    const bool hexagonal = crystal.cell.system == CrystalSystem::Hexagonal;
    // The families with their 2theta; those of a bare cell without intensities.
    std::vector<PowderReflection> reflections;
    std::string note = crystal.cellNote;
    if (!crystal.structure) {
        // The lattice's reflections, every one allowed.
        for (const ReflectionFamily& family :
             reflectionFamilies(crystal.cell, sinThetaOverLambda(*dMin), {})) {
            if (const std::optional<double> theta = braggAngleAt(wavelength, family.d)) {
                reflections.push_back({family, 2 * *theta, 0, 0});
            }
        }
    } else {
        const Outcome<ScatteringCrystal> scattering =
            prepareCrystal(*crystal.structure, context.atomDataPath, wavelength);
        if (!scattering) {
            return CommandResult::failure(calculationError(scattering.error()));
        }
        reflections = powderLines(*scattering, *dMin);
        note = crystalNote(*scattering);
    }
    const bool intensities = crystal.structure.has_value();
    std::vector<CoincidentLine> lines = coincidentLines(reflections);
    const double wavelength2 = *doublet ? WavelengthTable::wavelengths[(*doublet)->alpha2] : 0;
    const auto atKalfa2 = [wavelength2](double d, double intensity) {
        return secondComponent(d, intensity, wavelength2, KALFA2_TO_KALFA1_INTENSITY);
    };

    PlotFigure figure;
    if (intensities && !o.plot.empty()) {
        // The stick pattern: a stick a powder line, relative intensity against 2theta.
        const Radiation shown{wavelength, *doublet ? energyFromWavelength(wavelength)
                                                   : radiation.front().energy};
        figure.title = crystal.name + " powder pattern at " + radiationText(shown) +
                       (*doublet ? fmt::format(" and Kα2 ({:.7g} Å)", wavelength2) : "");
        figure.xLabel = "2θ (°)";
        figure.yLabel = "relative intensity";
        const std::optional<double> thetaMax = braggAngleAt(wavelength, *dMin);
        figure.xMax = thetaMax ? 2 * *thetaMax * RAD_TO_DEG : 180;
        PlotSeries sticks{*doublet ? "Kα1 (strongest line 100)"
                                   : "relative intensity (strongest 100)",
                          {},
                          {},
                          PlotStyle::Impulses};
        PlotSeries seconds{fmt::format("Kα2 ({:g} of Kα1)", KALFA2_TO_KALFA1_INTENSITY),
                           {},
                           {},
                           PlotStyle::Impulses};
        for (const CoincidentLine& line : lines) {
            const PowderReflection& first = reflections[line.first];
            sticks.x.push_back(first.twoTheta * RAD_TO_DEG);
            sticks.y.push_back(line.intensity);
            if (const std::optional<DoubletComponent> second =
                    *doublet ? atKalfa2(first.family.d, line.intensity) : std::nullopt) {
                seconds.x.push_back(second->twoTheta * RAD_TO_DEG);
                seconds.y.push_back(second->intensity);
            }
        }
        // The 2theta axis from just before the first line, not from 0.
        figure.xMin =
            sticks.x.empty()
                ? 0
                : std::max(0.0, sticks.x.front() - 0.05 * (figure.xMax - sticks.x.front()));
        // The indices over the strongest lines, the strongest first.
        std::vector<std::size_t> order(lines.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&lines](std::size_t p, std::size_t q) {
            return lines[p].intensity > lines[q].intensity;
        });
        for (std::size_t i = 0; i < order.size() && i < MOST_LABELLED_LINES; ++i) {
            const CoincidentLine& line = lines[order[i]];
            if (line.intensity < WEAKEST_LABELLED_LINE) {
                break;
            }
            figure.labels.push_back({sticks.x[order[i]], line.intensity,
                                     lineIndexText(reflections, line, hexagonal, true)});
        }
        figure.series.push_back(std::move(sticks));
        if (*doublet) {
            figure.series.push_back(std::move(seconds));
        }
    }

    ResultTable table;
    if (o.powderLines) {
        table.columns.push_back({"hkl", "hkl", "", 0, true});
    } else {
        addIndexColumns(table, "", hexagonal);
    }
    table.columns.push_back({"multiplicity", "m", "", 0});
    table.columns.push_back({"d_A", "d", "A", 7});
    table.columns.push_back({"two_theta_deg", "2theta", "deg", 7});
    if (intensities) {
        // The families of a line may differ in |F|^2.
        if (!o.powderLines) {
            table.columns.push_back({"F2", "|F|^2", "", 6});
        }
        table.columns.push_back({"intensity", "I", "", 5});
    }
    if (*doublet) {
        table.columns.push_back({"component", "component", "", 0, true});
    }
    if (!note.empty()) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    // A row at the wavelength, and with --doublet one at Kalfa2 where it
    // reaches; the rows are made as they are written, from the families or
    // lines (row 2 i + c of item i and component c with --doublet).
    const std::size_t items = o.powderLines ? lines.size() : reflections.size();
    std::vector<std::size_t> made;
    if (*doublet) {
        for (std::size_t i = 0; i < items; ++i) {
            const PowderReflection& first = reflections[o.powderLines ? lines[i].first : i];
            made.push_back(2 * i);
            if (atKalfa2(first.family.d, 1)) {
                made.push_back(2 * i + 1);
            }
        }
    }
    table.source.count = *doublet ? made.size() : items;
    table.source.fill = [&](std::size_t r, std::vector<Value>& row) {
        const std::size_t item = *doublet ? made[r] / 2 : r;
        const int component = *doublet ? static_cast<int>(made[r] % 2) : 0;
        const PowderReflection& first = reflections[o.powderLines ? lines[item].first : item];
        double twoTheta = first.twoTheta;
        double intensity = o.powderLines ? lines[item].intensity : first.intensity;
        if (component == 1) {
            const std::optional<DoubletComponent> second = atKalfa2(first.family.d, intensity);
            twoTheta = second->twoTheta;
            intensity = second->intensity;
        }
        row.clear();
        if (o.powderLines) {
            row.push_back(lineIndexText(reflections, lines[item], hexagonal, false));
            row.push_back(static_cast<long long>(lines[item].multiplicity));
        } else {
            addIndexValues(row, first.family.representative, hexagonal);
            row.push_back(static_cast<long long>(first.family.multiplicity));
        }
        row.push_back(first.family.d);
        row.push_back(twoTheta * RAD_TO_DEG);
        if (intensities) {
            if (!o.powderLines) {
                row.push_back(first.squaredModulus);
            }
            row.push_back(intensity);
        }
        if (*doublet) {
            row.push_back(std::string(component == 0 ? "Kalfa1" : "Kalfa2"));
        }
        if (!note.empty()) {
            row.push_back(note);
        }
    };
    if (!intensities) {
        return renderTable(std::move(table), format);
    }
    return withPlot(renderTable(std::move(table), format), o.plot, std::move(figure), context);
}

CommandRun defineList(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    addCommonOptions(app, options->common);
    app.add_option("--two-theta-max", options->twoThetaMax,
                   "Largest 2theta in degrees (default 180)")
        ->type_name("DEG");
    app.add_option("--d-min", options->dMin, "Smallest spacing d in A")->type_name("A");
    app.add_flag("--powder-lines", options->powderLines,
                 "One row a powder line: the families of one spacing (5 1 1 and 3 3 3 of a "
                 "cubic cell) summed, their indices in the column hkl");
    app.add_flag("--doublet", options->doublet,
                 fmt::format("With --line {} (or their Kalfa or Kalfa2): each line also at "
                             "Kalfa2, its intensity times {:g}, the column component naming "
                             "Kalfa1 or Kalfa2; the pattern is that of Kalfa1",
                             doubletLines(), KALFA2_TO_KALFA1_INTENSITY));
    addPlotOption(app, options->plot);
    return runWithCommonInputs(options, runList);
}

} // namespace

Subcommand listCommand() {
    return {"list",
            "Reflections up to a 2theta or d limit, merged into families with multiplicity, "
            "|F|^2 and powder intensity",
            "xtalyx list --crystal Si --line Cu-Kalfa1 --two-theta-max 140", defineList};
}

} // namespace xtalyx
