// xtalyx list: the reflections of a crystal up to a 2theta or a d limit,
// merged into families of equivalent ones, and families of one spacing into
// powder lines: a powder stick pattern.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "calculation/powder.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/curve.h"
#include "commands/options.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "diffraction/reflections.h"
#include "emission/emission.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The smallest spacing asked for: from --d-min, or from --two-theta-max at the
// wavelength (lambda = 2 d sin theta); 180 deg reaches d = lambda / 2.
Outcome<double, Failure> smallestSpacing(const ListOptions& o, double wavelength) {
    using Result = Outcome<double, Failure>;
    if (!o.twoThetaMax.empty() && !o.dMin.empty()) {
        return Result::failure(
            usageError("--two-theta-max and --d-min each set the limit: expected one of them"));
    }
    if (!o.dMin.empty()) {
        const Outcome<double, QuantityFailure> d = readQuantity(o.dMin, fields::SPACING);
        if (!d) {
            return Result::failure(usageError("--d-min " + d.error().message));
        }
        return *d;
    }
    const std::string limit = o.twoThetaMax.empty() ? "180" : o.twoThetaMax;
    const Outcome<double, QuantityFailure> twoTheta =
        readQuantity(limit, fields::SCATTERING_ANGLE_LIMIT);
    if (!twoTheta) {
        return Result::failure(usageError("--two-theta-max " + twoTheta.error().message));
    }
    return spacingAtBraggAngle(wavelength, *twoTheta / 2);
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

// What the options ask for: the pattern's request, and what its results
// show beside the numbers.
struct ListRequest {
    PowderRequest powder;
    std::optional<KalfaDoublet> doublet;
    double secondWavelength = 0; // Kalfa2 of the doublet, Angstrom
    double energy = 0;           // of the pattern's wavelength, eV, for the picture's title
};

Outcome<ListRequest, Failure> parseList(const ListOptions& o, const CommonInputs& inputs,
                                        const CommandContext& context) {
    using Result = Outcome<ListRequest, Failure>;
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    if (const std::optional<Failure> wrong = checkPlotFile(o.plot)) {
        return Result::failure(*wrong);
    }
    if (!o.plot.empty() && !crystal.structure) {
        return Result::failure(
            usageError("--plot draws the intensities, which a bare cell has not: expected "
                       "--crystal NAME or --cif FILE"));
    }
    const FPrimeOptions& fprime = o.common.crystal.fprime;
    if (!crystal.structure && (!fprime.source.empty() || !fprime.tables.empty())) {
        return Result::failure(usageError(
            std::string(fprime.source.empty() ? "--fprime-table" : "--fprime-source") +
            " gives the f' f'' of atoms, which a bare cell has not: expected --crystal NAME or "
            "--cif FILE"));
    }
    if (radiation.size() != 1) {
        return Result::failure(
            usageError("a powder pattern is made at one wavelength: expected one value"));
    }
    const Outcome<std::optional<KalfaDoublet>, Failure> doublet = doubletOf(o);
    if (!doublet) {
        return Result::failure(doublet.error());
    }
    ListRequest request;
    request.doublet = *doublet;
    // A doublet's pattern is that of its Kalfa1, also when the mean Kalfa was named.
    const double wavelength =
        *doublet ? WavelengthTable::wavelengths[(*doublet)->alpha1] : radiation.front().wavelength;
    request.energy = *doublet ? energyFromWavelength(wavelength) : radiation.front().energy;
    request.secondWavelength = *doublet ? WavelengthTable::wavelengths[(*doublet)->alpha2] : 0;
    Outcome<double, Failure> dMin = smallestSpacing(o, wavelength);
    if (!dMin) {
        return Result::failure(dMin.error());
    }
    // No reflection lies beyond d = lambda / 2 (sin theta <= 1).
    if (*dMin < wavelength / 2) {
        if (context.notices != nullptr) {
            context.notices->push_back(
                fmt::format("{} lies below lambda/2, where the reflections end: "
                            "raised to {:.7g} A",
                            quoted("--d-min", o.dMin), wavelength / 2));
        }
        dMin = wavelength / 2;
    }
    if (const std::optional<Failure> tooMuch = checkListWork(crystal, *dMin)) {
        return Result::failure(*tooMuch);
    }
    request.powder.cell = crystal.cell;
    request.powder.wavelength = wavelength;
    request.powder.dMin = *dMin;
    if (crystal.structure) {
        Outcome<ScatteringCrystal, Failure> scattering =
            prepareScattering(crystal, {radiationOfWavelength(wavelength)}, context);
        if (!scattering) {
            return Result::failure(scattering.error());
        }
        if (const std::optional<Failure> outside = outsideDispersionData(
                *scattering, {{wavelength, energyFromWavelength(wavelength)}})) {
            return Result::failure(*outside);
        }
        request.powder.crystal = std::move(*scattering);
    }
    return request;
}

// The stick pattern: a stick a powder line, relative intensity against 2theta,
// the strongest lines' indices over their sticks.
PlotFigure powderFigure(const PowderPattern& pattern, const ListRequest& request,
                        const std::string& name, bool hexagonal) {
    const std::vector<PowderReflection>& reflections = pattern.reflections;
    const std::vector<CoincidentLine>& lines = pattern.lines;
    const double wavelength = request.powder.wavelength;
    const bool doublet = request.doublet.has_value();
    PlotFigure figure;
    figure.title = name + " powder pattern at " + radiationText({wavelength, request.energy}) +
                   (doublet ? fmt::format(" and Kα2 ({:.7g} Å)", request.secondWavelength) : "");
    figure.xLabel = "2θ (°)";
    figure.yLabel = "relative intensity";
    const std::optional<double> thetaMax = braggAngleAt(wavelength, request.powder.dMin);
    figure.xMax = thetaMax ? 2 * *thetaMax * RAD_TO_DEG : 180;
    PlotSeries sticks{doublet ? "Kα1 (strongest line 100)" : "relative intensity (strongest 100)",
                      {},
                      {},
                      PlotStyle::Impulses};
    PlotSeries seconds{
        fmt::format("Kα2 ({:g} of Kα1)", KALFA2_TO_KALFA1_INTENSITY), {}, {}, PlotStyle::Impulses};
    for (const CoincidentLine& line : lines) {
        const PowderReflection& first = reflections[line.first];
        sticks.x.push_back(first.twoTheta * RAD_TO_DEG);
        sticks.y.push_back(line.intensity);
        if (const std::optional<DoubletComponent> second =
                doublet ? secondComponent(first.family.d, line.intensity, request.secondWavelength,
                                          KALFA2_TO_KALFA1_INTENSITY)
                        : std::nullopt) {
            seconds.x.push_back(second->twoTheta * RAD_TO_DEG);
            seconds.y.push_back(second->intensity);
        }
    }
    // The 2theta axis from just before the first line, not from 0.
    figure.xMin = sticks.x.empty()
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
    if (doublet) {
        figure.series.push_back(std::move(seconds));
    }
    return figure;
}

// The rows: a family (or with --powder-lines a line) each, and with --doublet
// one at Kalfa2 after each where it reaches. The rows are made as they are
// written, from the families or lines the table keeps (row 2 i + c of item i
// and component c with --doublet).
ResultTable powderTable(PowderPattern pattern, const ListRequest& request, const std::string& note,
                        bool powderLines, bool hexagonal) {
    const bool intensities = request.powder.crystal.has_value();
    const bool doublet = request.doublet.has_value();
    ResultTable table;
    if (powderLines) {
        table.columns.push_back({"hkl", "hkl", "", 0, true});
    } else {
        addIndexColumns(table, "", hexagonal);
    }
    table.columns.push_back({"multiplicity", "m", "", 0});
    table.columns.push_back({"d_A", "d", "A", 7});
    table.columns.push_back({"two_theta_deg", "2theta", "deg", 7});
    if (intensities) {
        // The families of a line may differ in |F|^2.
        if (!powderLines) {
            table.columns.push_back({"F2", "|F|^2", "", 6});
        }
        table.columns.push_back({"intensity", "I", "", 5});
    }
    if (doublet) {
        table.columns.push_back({"component", "component", "", 0, true});
    }
    table.columns.push_back({"note", "note", "", 0, true});
    const double secondWavelength = request.secondWavelength;
    const auto second = [secondWavelength](double d, double intensity) {
        return secondComponent(d, intensity, secondWavelength, KALFA2_TO_KALFA1_INTENSITY);
    };
    const auto kept = std::make_shared<const PowderPattern>(std::move(pattern));
    const std::size_t items = powderLines ? kept->lines.size() : kept->reflections.size();
    const auto firstOf = [kept, powderLines](std::size_t item) -> const PowderReflection& {
        return kept->reflections[powderLines ? kept->lines[item].first : item];
    };
    auto made = std::make_shared<std::vector<std::size_t>>();
    if (doublet) {
        made->reserve(2 * items);
        for (std::size_t i = 0; i < items; ++i) {
            made->push_back(2 * i);
            if (second(firstOf(i).family.d, 1)) {
                made->push_back(2 * i + 1);
            }
        }
    }
    table.source.count = doublet ? made->size() : items;
    const Value noteText = noteValue(note);
    table.source.fill = [=](std::size_t r, std::vector<Value>& row) {
        const std::size_t item = doublet ? (*made)[r] / 2 : r;
        const int component = doublet ? static_cast<int>((*made)[r] % 2) : 0;
        const PowderReflection& first = firstOf(item);
        double twoTheta = first.twoTheta;
        double intensity = powderLines ? kept->lines[item].intensity : first.intensity;
        if (component == 1) {
            const std::optional<DoubletComponent> other = second(first.family.d, intensity);
            twoTheta = other->twoTheta;
            intensity = other->intensity;
        }
        row.clear();
        if (powderLines) {
            row.push_back(lineIndexText(kept->reflections, kept->lines[item], hexagonal, false));
            row.push_back(static_cast<long long>(kept->lines[item].multiplicity));
        } else {
            addIndexValues(row, first.family.representative, hexagonal);
            row.push_back(static_cast<long long>(first.family.multiplicity));
        }
        row.push_back(first.family.d);
        row.push_back(twoTheta * RAD_TO_DEG);
        if (intensities) {
            if (!powderLines) {
                row.push_back(first.squaredModulus);
            }
            row.push_back(intensity);
        }
        if (doublet) {
            row.push_back(std::string(component == 0 ? "Kalfa1" : "Kalfa2"));
        }
        row.push_back(noteText);
    };
    return table;
}

} // namespace

TableOutcome listResults(const ListOptions& o, const CommandContext& context) {
    const Outcome<CommonInputs, Failure> inputs = resolveCommon(o.common, context);
    if (!inputs) {
        return TableOutcome::failure(inputs.error());
    }
    const Outcome<ListRequest, Failure> request = parseList(o, *inputs, context);
    if (!request) {
        return TableOutcome::failure(request.error());
    }
    PowderPattern pattern = powderPattern(request->powder);
    const Crystal& crystal = inputs->crystal;
    const bool hexagonal = crystal.cell.system == CrystalSystem::Hexagonal;
    const std::optional<ScatteringCrystal>& scattering = request->powder.crystal;
    const std::string note = scattering ? crystalNote(*scattering) : crystal.cellNote;
    if (scattering && !o.plot.empty() && context.plot != nullptr) {
        leavePlot(o.plot, powderFigure(pattern, *request, crystal.name, hexagonal), context);
    }
    return powderTable(std::move(pattern), *request, note, o.powderLines, hexagonal);
}

namespace {

CommandRun defineList(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    addCommonOptions(app, options->common);
    app.add_option("--two-theta-max", options->twoThetaMax,
                   "Largest 2theta (default 180; a bare number in degrees, or with its unit)")
        ->type_name("ANGLE");
    app.add_option("--d-min", options->dMin,
                   "Smallest spacing d (a bare number in A, or with its unit)")
        ->type_name("LENGTH");
    app.add_flag("--powder-lines", options->powderLines,
                 "One row a powder line: the families of one spacing (5 1 1 and 3 3 3 of a "
                 "cubic cell) summed, their indices in the column hkl");
    app.add_flag("--doublet", options->doublet,
                 fmt::format("With --line {} (or their Kalfa or Kalfa2): each line also at "
                             "Kalfa2, its intensity times {:g}, the column component naming "
                             "Kalfa1 or Kalfa2; the pattern is that of Kalfa1",
                             doubletLines(), KALFA2_TO_KALFA1_INTENSITY));
    addPlotOption(app, options->plot);
    return [options](const CommandContext& context) {
        return renderResults(listResults(*options, context), options->common.format);
    };
}

} // namespace

Subcommand listCommand() {
    return {"list",
            "Reflections up to a 2theta or d limit, merged into families with multiplicity, "
            "|F|^2 and powder intensity",
            "xtalyx list --crystal Si --line Cu-Kalfa1 --two-theta-max 140", defineList};
}

} // namespace xtalyx
