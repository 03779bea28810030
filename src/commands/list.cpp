// xtalyx list: the reflections of a crystal up to a 2theta or a d limit,
// merged into families of equivalent ones: a powder stick pattern.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "commands/command.h"
#include "commands/options.h"
#include "diffraction/reflections.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Beyond these a list is surely a slip, and would take minutes and gigabytes:
// families of reflections (rows), index triples searched, and structure-factor
// terms (families times atoms in the cell, about 3 ns each).
constexpr double MOST_LIST_FAMILIES = 500000;
constexpr double MOST_LIST_INDEX_BOX = 2e8;
constexpr double MOST_LIST_TERMS = 3e9;

struct ListOptions {
    CommonOptions common;
    std::string twoThetaMax;
    std::string dMin;
    std::string plot;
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
// limits allow, with the spacing that would fit.
std::optional<Failure> checkListWork(const Crystal& crystal, double dMin) {
    const ReflectionWork work = reflectionWork(crystal.cell, sinThetaOverLambda(dMin));
    const int order = crystal.structure ? laueOrder(indexRotations(crystal.structure->spaceGroup))
                                        : laueOrder({});
    const double families = work.reflections / order;
    const double atoms =
        crystal.structure ? static_cast<double>(crystal.structure->cellAtoms.size()) : 0;
    // The work grows as 1/d^3: the spacing whose work fits, and the limit passed most.
    const double byFamilies = families / MOST_LIST_FAMILIES, byBox = work.box / MOST_LIST_INDEX_BOX,
                 byTerms = families * atoms / MOST_LIST_TERMS;
    const double excess = std::max({byFamilies, byBox, byTerms});
    if (excess <= 1) {
        return std::nullopt;
    }
    const auto about = [](double x) {
        return std::isfinite(x) ? fmt::format("about {:.3g}", x) : std::string("endless");
    };
    std::string what;
    if (excess == byFamilies) {
        what = fmt::format("{} families of reflections: expected at most {:g}", about(families),
                           MOST_LIST_FAMILIES);
    } else if (excess == byBox) {
        what = fmt::format("{} index triples to search: expected at most {:g}", about(work.box),
                           MOST_LIST_INDEX_BOX);
    } else {
        what = fmt::format("{} families times {:g} atoms in the cell: expected at most {:g}",
                           about(families), atoms, MOST_LIST_TERMS);
    }
    const std::string larger =
        std::isfinite(excess) ? fmt::format(" (about {:.3g} A)", dMin * std::cbrt(excess) * 1.01)
                              : std::string();
    return usageError(fmt::format("down to d = {:.4g} A, {}, with a larger --d-min{} or a smaller "
                                  "--two-theta-max",
                                  dMin, what, larger));
}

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
    const double wavelength = radiation.front().wavelength;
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
    // The stick pattern: relative intensity against 2theta.
    PlotFigure figure;
    figure.title = crystal.name + " powder pattern at " +
                   fmt::format("{:.6g} eV ({:.7g} A)", radiation.front().energy, wavelength);
    figure.xLabel = "2theta (deg)";
    figure.yLabel = "relative intensity";
    figure.xMin = 0;
    const std::optional<double> thetaMax = braggAngleAt(wavelength, *dMin);
    figure.xMax = thetaMax ? 2 * *thetaMax * RAD_TO_DEG : 180;
    PlotSeries sticks{"", {}, {}, PlotStyle::Impulses};
    ResultTable table;
    addIndexColumns(table, "", hexagonal);
    table.columns.push_back({"multiplicity", "m", "", 0});
    table.columns.push_back({"d_A", "d", "A", 7});
    table.columns.push_back({"two_theta_deg", "2theta", "deg", 7});
    if (!crystal.structure) {
        if (!crystal.cellNote.empty()) {
            table.columns.push_back({"note", "note", "", 0, true});
        }
        // A bare cell: the lattice's reflections, every one allowed, no intensities.
        for (const ReflectionFamily& family :
             reflectionFamilies(crystal.cell, sinThetaOverLambda(*dMin), {})) {
            const std::optional<double> theta = braggAngleAt(wavelength, family.d);
            if (!theta) {
                continue;
            }
            std::vector<Value> row;
            addIndexValues(row, family.representative, hexagonal);
            row.push_back(static_cast<long long>(family.multiplicity));
            row.push_back(family.d);
            row.push_back(2 * *theta * RAD_TO_DEG);
            if (!crystal.cellNote.empty()) {
                row.push_back(crystal.cellNote);
            }
            table.rows.push_back(std::move(row));
        }
        return renderTable(table, format);
    }
    const Outcome<ScatteringCrystal> scattering =
        prepareCrystal(*crystal.structure, context.atomDataPath, wavelength);
    if (!scattering) {
        return CommandResult::failure(calculationError(scattering.error()));
    }
    table.columns.push_back({"F2", "|F|^2", "", 6});
    table.columns.push_back({"intensity", "I", "", 5});
    const std::string note = crystalNote(*scattering);
    if (!note.empty()) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    for (const PowderReflection& line : powderLines(*scattering, *dMin)) {
        std::vector<Value> row;
        addIndexValues(row, line.family.representative, hexagonal);
        row.push_back(static_cast<long long>(line.family.multiplicity));
        row.push_back(line.family.d);
        row.push_back(line.twoTheta * RAD_TO_DEG);
        row.push_back(line.squaredModulus);
        row.push_back(line.intensity);
        if (!note.empty()) {
            row.push_back(note);
        }
        table.rows.push_back(std::move(row));
        sticks.x.push_back(line.twoTheta * RAD_TO_DEG);
        sticks.y.push_back(line.intensity);
    }
    sticks.title = "relative intensity (strongest 100)";
    figure.series.push_back(std::move(sticks));
    return withPlot(renderTable(table, format), o.plot, std::move(figure), context);
}

CommandRun defineList(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    addCommonOptions(app, options->common);
    app.add_option("--two-theta-max", options->twoThetaMax,
                   "Largest 2theta in degrees (default 180)")
        ->type_name("DEG");
    app.add_option("--d-min", options->dMin, "Smallest spacing d in A")->type_name("A");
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
