// xtalyx curve rocking: R of a Bragg reflection against theta - theta_B.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "commands/curve.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Scans longer than this are surely a typing error (as for the radiation).
constexpr int MOST_POINTS = 100000;

// A whole number of points, 2 to MOST_POINTS.
bool readPoints(const std::string& text, int& points) {
    double x = 0;
    if (!readNumber(text, x) || x != std::floor(x) || x < 2 || x > MOST_POINTS) {
        return false;
    }
    points = static_cast<int>(x);
    return true;
}

std::string planeText(const Miller& m) {
    return fmt::format("({} {} {})", m.h, m.k, m.l);
}

struct RockingOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    std::vector<std::string> planes;
    std::string asymmetry = "0"; // degrees
    std::string window = "6";    // Darwin widths
    std::string points = "401";
    OutputOptions output;
};

CommandResult runRocking(const RockingOptions& o, const CommandContext& context) {
    const Outcome<OutputFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    double asymmetry = 0, widths = 0;
    int points = 0;
    if (!readNumber(o.asymmetry, asymmetry) || !(std::fabs(asymmetry) < 90)) {
        return CommandResult::failure(
            usageError(quoted("--asymmetry", o.asymmetry) +
                       ": expected the angle between surface and planes in degrees, below 90"));
    }
    if (!readNumber(o.window, widths) || !(widths > 0) || widths > 1000) {
        return CommandResult::failure(usageError(
            quoted("--window", o.window) +
            ": expected the width of the scan in Darwin widths, above 0 and up to 1000"));
    }
    if (!readPoints(o.points, points)) {
        return CommandResult::failure(usageError(quoted("--points", o.points) +
                                                 ": expected a whole number from 2 to 100000"));
    }
    const Outcome<Crystal, Failure> crystal = resolveCrystal(o.crystal, context);
    if (!crystal) {
        return CommandResult::failure(crystal.error());
    }
    if (!crystal->structure) {
        return CommandResult::failure(
            usageError("--cell gives no atoms: expected --crystal NAME or --cif FILE, a structure "
                       "whose atoms reflect"));
    }
    const Outcome<Radiation, Failure> radiation = oneRadiation(o.radiation);
    if (!radiation) {
        return CommandResult::failure(radiation.error());
    }
    if (o.planes.size() != 1) {
        return CommandResult::failure(usageError(
            std::to_string(o.planes.size()) + (o.planes.size() == 1 ? " plane" : " planes") +
            " given: expected one reflection, such as 111 or 0,0,4, after the options"));
    }
    const Outcome<Miller, Failure> hkl = parsePlane(o.planes.front(), crystal->cell.system);
    if (!hkl) {
        return CommandResult::failure(hkl.error());
    }
    const Outcome<ScatteringCrystal> scattering =
        prepareCrystal(*crystal->structure, context.atomDataPath, radiation->wavelength);
    if (!scattering) {
        return CommandResult::failure(
            calculationError(scattering.error() + ": expected the atomic data of every element"));
    }
    const std::string reflection = crystal->name + " " + planeText(*hkl);
    const Outcome<ReflectionReport> report =
        analyseReflection(*scattering, *hkl, asymmetry * DEG_TO_RAD);
    if (!report) {
        return CommandResult::failure(usageError(quoted("--asymmetry", o.asymmetry) + ": " +
                                                 report.error() + " of " + reflection +
                                                 ": expected a smaller angle"));
    }
    if (!report->braggAngle) {
        return CommandResult::failure(calculationError(fmt::format(
            "{} cannot reflect {:.7g} A: the wavelength exceeds 2d = {:.7g} A: expected a "
            "shorter wavelength or a plane of larger spacing",
            reflection, radiation->wavelength, 2 * report->d)));
    }
    if (report->forbidden) {
        return CommandResult::failure(calculationError(
            reflection + " is forbidden by the reflection conditions of " +
            crystal->structure->spaceGroup.hermannMauguin + ": expected an allowed reflection"));
    }
    if (report->weak || !report->bragg) {
        return CommandResult::failure(calculationError(
            reflection + " is weak: |F_h| < 0.001 F_0: expected a reflection whose atoms do not "
                         "cancel"));
    }
    const BraggReflection& b = *report->bragg;
    const RockingCurve curve = rockingCurve(b, rockingWindow(b, widths), points);

    ResultTable table;
    table.columns = {{"offset_urad", "theta-theta_B", "urad", 7},
                     {"offset_arcsec", "theta-theta_B", "arcsec", 7},
                     {"R_sigma", "R sigma", "", 6},
                     {"R_pi", "R pi", "", 6},
                     {"R_unpolarised", "R unpolarised", "", 6}};
    std::string note = scattering->outsideGrid ? END_VALUES_NOTE : "";
    const std::string assumptions = assumptionsNote(*scattering);
    note += (note.empty() || assumptions.empty() ? "" : "; ") + assumptions;
    if (!note.empty()) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    PlotSeries sigma{"sigma", {}, curve.sigma}, pi{"pi", {}, curve.pi};
    for (std::size_t i = 0; i < curve.offset.size(); ++i) {
        const double urad = curve.offset[i] * MICRORADIAN_PER_RADIAN;
        table.rows.push_back({urad, curve.offset[i] * ARCSEC_PER_RADIAN, curve.sigma[i],
                              curve.pi[i], curve.unpolarised[i]});
        if (!note.empty()) {
            table.rows.back().push_back(note);
        }
        sigma.x.push_back(urad);
        pi.x.push_back(urad);
    }
    sigma.title += fmt::format(" (FWHM {:.4g} urad, peak {:.4f})",
                               b.sigma.fwhm * MICRORADIAN_PER_RADIAN, b.sigma.peakReflectivity);
    pi.title += fmt::format(" (FWHM {:.4g} urad, peak {:.4f})", b.pi.fwhm * MICRORADIAN_PER_RADIAN,
                            b.pi.peakReflectivity);
    PlotFigure figure;
    figure.title = reflection + " at " + radiationText(*radiation) + ", " +
                   (asymmetry != 0 ? fmt::format("asymmetry {:.6g} deg", asymmetry)
                                   : std::string("symmetric Bragg case"));
    figure.xLabel = "theta - theta_B (urad)";
    figure.yLabel = "reflectivity";
    figure.series = {std::move(sigma), std::move(pi)};
    return withPlot(renderTable(table, *format), o.output, std::move(figure), context);
}

} // namespace

CurveDefinition defineRockingCurve(CLI::App& curve) {
    auto options = std::make_shared<RockingOptions>();
    CLI::App* r = curve.add_subcommand(
        "rocking", "Reflectivity of a thick perfect crystal against theta - theta_B: sigma, pi "
                   "and unpolarised (two-beam dynamical theory with absorption)");
    r->footer(
        "Example:\n  xtalyx curve rocking --crystal Si --line Cu-Kalfa1 111 --plot si111.svg");
    addCrystalOptions(*r, options->crystal);
    addRadiationOptions(*r, options->radiation);
    r->add_option("--asymmetry", options->asymmetry,
                  "Angle between surface and planes in degrees (default 0, symmetric); positive "
                  "for grazing incidence")
        ->type_name("DEG");
    r->add_option("--window", options->window,
                  "Width of the scan in Darwin widths, about the centre of the curve (default 6)")
        ->type_name("N");
    r->add_option("--points", options->points, "Number of angles in the scan (default 401)")
        ->type_name("N");
    addOutputOptions(*r, options->output);
    r->add_option("plane", options->planes, "The reflection: h,k,l or hkl (111, 0,0,4)")
        ->type_name("HKL");

    return {r, [options](const CommandContext& context) { return runRocking(*options, context); }};
}

} // namespace xtalyx
