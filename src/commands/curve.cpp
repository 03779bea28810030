// xtalyx curve: curves against one scanned variable, as numbers and, with
// --plot, as a picture drawn by gnuplot.
//   curve rocking     R of a Bragg reflection against theta - theta_B
//   curve mirror      Fresnel reflectivity of a flat surface against the grazing angle
//   curve dispersion  f' and f'' of an element against the photon energy
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/options.h"
#include "dispersion/dispersion.h"
#include "elements/elements.h"
#include "mirror/mirror.h"
#include "optics/optics.h"
#include "plot/plot.h"
#include "structure/structure.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Sweeps longer than this are surely a typing error (as for the radiation).
constexpr int MOST_POINTS = 100000;
// The default mirror sweep: 0 to 3 critical angles in steps of 1/100 of one.
constexpr double MIRROR_SPAN_CRITICAL_ANGLES = 3;
constexpr int MIRROR_STEPS_PER_CRITICAL_ANGLE = 100;
// The small-angle Fresnel formula holds for grazing angles far below 1 rad.
constexpr double MOST_GRAZING_ANGLE_MRAD = 100;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// --- Shared options ---------------------------------------------------------

struct OutputOptions {
    std::string format = "table";
    std::string plot; // --plot FILE.svg|.png|.pdf or -
};

void addOutputOptions(CLI::App& app, OutputOptions& options) {
    addFormatOption(app, options.format);
    addPlotOption(app, options.plot);
}

// The format, and the plot file's suffix before anything is computed.
Outcome<OutputFormat, Failure> resolveOutput(const OutputOptions& options) {
    const Outcome<OutputFormat, Failure> format = resolveFormat(options.format);
    if (format) {
        if (const std::optional<Failure> wrong = checkPlotFile(options.plot)) {
            return Outcome<OutputFormat, Failure>::failure(*wrong);
        }
    }
    return format;
}

CommandResult withPlot(std::string text, const OutputOptions& options, PlotFigure figure,
                       const CommandContext& context) {
    return withPlot(std::move(text), options.plot, std::move(figure), context);
}

// A whole number of points, 2 to MOST_POINTS.
bool readPoints(const std::string& text, int& points) {
    double x = 0;
    if (!readNumber(text, x) || x != std::floor(x) || x < 2 || x > MOST_POINTS) {
        return false;
    }
    points = static_cast<int>(x);
    return true;
}

// One radiation value; the curves are taken at one wavelength.
Outcome<Radiation, Failure> oneRadiation(const RadiationOptions& options) {
    const Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(options);
    if (!radiation) {
        return Outcome<Radiation, Failure>::failure(radiation.error());
    }
    if (radiation->size() != 1) {
        return Outcome<Radiation, Failure>::failure(
            usageError(std::to_string(radiation->size()) +
                       " wavelengths given: expected one, as the curve is taken at one"));
    }
    return radiation->front();
}

std::string radiationText(const Radiation& r) {
    return fmt::format("{:.6g} eV ({:.7g} A)", r.energy, r.wavelength);
}

// --- curve rocking ----------------------------------------------------------

struct RockingOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    std::vector<std::string> planes;
    std::string asymmetry = "0"; // degrees
    std::string window = "6";    // Darwin widths
    std::string points = "401";
    OutputOptions output;
};

std::string planeText(const Miller& m) {
    return fmt::format("({} {} {})", m.h, m.k, m.l);
}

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
    if (scattering->outsideGrid) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    PlotSeries sigma{"sigma", {}, curve.sigma}, pi{"pi", {}, curve.pi};
    for (std::size_t i = 0; i < curve.offset.size(); ++i) {
        const double urad = curve.offset[i] * MICRORADIAN_PER_RADIAN;
        table.rows.push_back({urad, curve.offset[i] * ARCSEC_PER_RADIAN, curve.sigma[i],
                              curve.pi[i], curve.unpolarised[i]});
        if (scattering->outsideGrid) {
            table.rows.back().push_back(std::string(END_VALUES_NOTE));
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

// --- curve mirror -----------------------------------------------------------

struct MirrorOptions {
    CrystalOptions crystal;
    ContentOptions content;
    RadiationOptions radiation;
    std::string angles;    // start:stop:step, mrad unless "deg" follows
    std::string roughness; // Angstrom
    OutputOptions output;
};

// An angle in mrad, or in degrees with "deg" after it.
bool readAngle(const std::string& word, double& mrad) {
    std::string number = word;
    double scale = 1;
    if (endsWith(number, "mrad")) {
        number.resize(number.size() - 4);
    } else if (endsWith(number, "deg")) {
        number.resize(number.size() - 3);
        scale = DEG_TO_RAD * MILLIRADIAN_PER_RADIAN;
    }
    double x = 0;
    if (!readNumber(number, x)) {
        return false;
    }
    mrad = x * scale;
    return true;
}

// start:stop:step in mrad (the stop included when the steps reach it), or one angle.
std::string readAngles(const std::string& text, std::vector<double>& mrad) {
    const std::string expected = quoted("--angles", text) +
                                 ": expected start:stop:step in mrad (or each with deg after "
                                 "it), from 0 to 100 mrad, as in 0:10:0.02";
    const std::vector<std::string> parts = split(text, ':');
    double range[3] = {0, 0, 1};
    if (parts.size() != 1 && parts.size() != 3) {
        return expected;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!readAngle(parts[i], range[i])) {
            return expected;
        }
    }
    if (parts.size() == 1) {
        range[1] = range[0];
    }
    const double start = range[0], stop = range[1], step = range[2];
    const double steps = std::floor((stop - start) / step + 1e-9);
    if (!(start >= 0) || !(stop >= start) || !(stop <= MOST_GRAZING_ANGLE_MRAD) || !(step > 0)) {
        return expected;
    }
    if (!(steps < MOST_POINTS)) {
        return quoted("--angles", text) + ": expected at most 100000 angles";
    }
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
        mrad.push_back(start + i * step);
    }
    return std::string();
}

CommandResult runMirror(const MirrorOptions& o, const CommandContext& context) {
    const Outcome<OutputFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    std::vector<double> angles;
    if (!o.angles.empty()) {
        const std::string wrong = readAngles(o.angles, angles);
        if (!wrong.empty()) {
            return CommandResult::failure(usageError(wrong));
        }
    }
    double roughness = 0;
    const bool rough = !o.roughness.empty();
    if (rough) {
        std::string number = o.roughness;
        if (endsWith(number, "A")) {
            number.resize(number.size() - 1);
        }
        if (!readNumber(number, roughness) || !(roughness >= 0)) {
            return CommandResult::failure(
                usageError(quoted("--roughness", o.roughness) +
                           ": expected the rms roughness of the surface in A, 0 or more"));
        }
    }
    const Outcome<Crystal, Failure> crystal = resolveCrystal(o.crystal, context);
    if (!crystal) {
        return CommandResult::failure(crystal.error());
    }
    const Outcome<Radiation, Failure> radiation = oneRadiation(o.radiation);
    if (!radiation) {
        return CommandResult::failure(radiation.error());
    }
    const Outcome<std::vector<ElementCount>, Failure> atoms =
        resolveContent(o.content, *crystal, context.atomDataPath);
    if (!atoms) {
        return CommandResult::failure(atoms.error());
    }
    bool outsideGrid = false;
    const CellSums sums = contentAt(*atoms, radiation->wavelength, outsideGrid);
    const ForwardOptics f = forwardOptics(sums, crystal->cell.volume, radiation->wavelength);
    const MirrorSurface smooth{f.decrement.real(), f.decrement.imag(), 0, radiation->wavelength};
    MirrorSurface surface = smooth;
    surface.roughness = roughness;
    const double critical = f.criticalAngle * MILLIRADIAN_PER_RADIAN;
    if (angles.empty()) {
        // With no critical angle (delta <= 0) the span of one 1 mrad is shown.
        const double unit = critical > 0 ? critical : 1.0;
        const int count =
            static_cast<int>(MIRROR_SPAN_CRITICAL_ANGLES * MIRROR_STEPS_PER_CRITICAL_ANGLE);
        for (int i = 0; i <= count; ++i) {
            angles.push_back(unit * i / MIRROR_STEPS_PER_CRITICAL_ANGLE);
        }
    }
    const std::string roughnessText = fmt::format("roughness {:.6g} A", roughness);
    ResultTable table;
    table.columns = {{"grazing_angle_mrad", "angle", "mrad", 7},
                     {"grazing_angle_deg", "angle", "deg", 7},
                     {"R", "R", "", 7}};
    if (rough) {
        table.columns.push_back({"R_rough", "R " + roughnessText, "", 7});
    }
    if (outsideGrid) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    PlotSeries flat{"smooth surface", {}, {}}, roughened{roughnessText + " (Nevot-Croce)", {}, {}};
    for (double mrad : angles) {
        const double alpha = mrad / MILLIRADIAN_PER_RADIAN;
        const double r = mirrorReflectivity(smooth, alpha);
        std::vector<Value> row = {mrad, alpha * RAD_TO_DEG, r};
        flat.x.push_back(mrad);
        flat.y.push_back(r);
        if (rough) {
            const double rr = mirrorReflectivity(surface, alpha);
            row.push_back(rr);
            roughened.x.push_back(mrad);
            roughened.y.push_back(rr);
        }
        if (outsideGrid) {
            row.push_back(std::string(END_VALUES_NOTE));
        }
        table.rows.push_back(std::move(row));
    }
    const std::string name = o.content.formula.empty() ? crystal->name : o.content.formula;
    PlotFigure figure;
    figure.title = name + " mirror at " + radiationText(*radiation) +
                   (critical > 0 ? fmt::format(", critical angle {:.4g} mrad", critical) : "");
    figure.xLabel = "grazing angle (mrad)";
    figure.yLabel = "reflectivity";
    figure.logY = true;
    figure.series.push_back(std::move(flat));
    if (rough) {
        figure.series.push_back(std::move(roughened));
    }
    if (critical > 0 && critical >= angles.front() && critical <= angles.back()) {
        figure.markers.push_back({critical, "critical angle"});
    }
    return withPlot(renderTable(table, *format), o.output, std::move(figure), context);
}

// --- curve dispersion -------------------------------------------------------

struct DispersionOptions {
    std::string element;
    std::string energy; // start:stop (grid points) or start:stop:step (interpolated)
    OutputOptions output;
};

Outcome<ElementRecord, Failure> lookUp(const std::string& symbol, const std::string& path) {
    using Result = Outcome<ElementRecord, Failure>;
    const std::string name = elementSymbol(symbol);
    if (name.empty()) {
        return Result::failure(
            usageError(quoted("--element", symbol) + ": expected an element symbol, as in Au"));
    }
    const Outcome<ElementRecord, LookupError> entry = lookUpElement(path, fileSymbol(name));
    if (entry) {
        return *entry;
    }
    switch (entry.error()) {
    case LookupError::CannotOpen:
        return Result::failure(calculationError("cannot open the atomic data file " + path +
                                                ": expected it beside the program"));
    case LookupError::NoElementData:
        return Result::failure(
            calculationError("no element data in " + path + ": expected the atomic data file"));
    case LookupError::UnknownElement:
        return Result::failure(usageError(quoted("--element", symbol) + ": " + name +
                                          " is not in " + path +
                                          ": expected an element of the atomic data file"));
    case LookupError::BadData:
        break;
    }
    return Result::failure(
        calculationError("bad data for " + name + " in " + path + ": expected a whole entry"));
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
        double range[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            RadiationOptions one;
            one.energy = parts[static_cast<std::size_t>(i)];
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

void addNote(Value& note, const std::string& text) {
    if (std::string* s = std::get_if<std::string>(&note)) {
        *s += "; " + text;
    } else {
        note = text;
    }
}

CommandResult runDispersion(const DispersionOptions& o, const CommandContext& context) {
    const Outcome<OutputFormat, Failure> format = resolveOutput(o.output);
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
    PlotSeries fPrime{"f'", {}, {}}, fDoublePrime{"f''", {}, {}};
    std::size_t g = 0; // grid points are looked up in order
    for (double e : *energies) {
        double f1 = 0, f2 = 0;
        Value note;
        if (onGrid) {
            while (grid[g].energy != e) {
                ++g;
            }
            f1 = grid[g].fPrime;
            f2 = grid[g].fDoublePrime;
        } else {
            const InterpolatedDispersion d = interpolateDispersion(grid, e);
            f1 = d.fPrime;
            f2 = d.fDoublePrime;
            if (d.outsideGrid) {
                note = std::string("beyond the grid: its end values");
            }
        }
        table.rows.push_back({e, f1, f2, note});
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
        addNote(table.rows[above - 1].back(), "below " + edgeText(edge));
        addNote(table.rows[above].back(), "above " + edgeText(edge));
        figure.markers.push_back({edge.energy, edge.shell});
    }
    figure.title = name + ": anomalous scattering factors f' and f'' from the atomic data file";
    figure.xLabel = "photon energy (eV)";
    figure.yLabel = "f', f'' (electrons)";
    figure.key = PlotKey::BottomRight; // f' dips and f'' rises at the edges
    figure.series = {std::move(fPrime), std::move(fDoublePrime)};
    return withPlot(renderTable(table, *format), o.output, std::move(figure), context);
}

// --- The command ------------------------------------------------------------

CommandRun defineCurve(CLI::App& app) {
    auto rocking = std::make_shared<RockingOptions>();
    auto mirror = std::make_shared<MirrorOptions>();
    auto dispersion = std::make_shared<DispersionOptions>();

    CLI::App* r = app.add_subcommand(
        "rocking", "Reflectivity of a thick perfect crystal against theta - theta_B: sigma, pi "
                   "and unpolarised (two-beam dynamical theory with absorption)");
    r->footer(
        "Example:\n  xtalyx curve rocking --crystal Si --line Cu-Kalfa1 111 --plot si111.svg");
    addCrystalOptions(*r, rocking->crystal);
    addRadiationOptions(*r, rocking->radiation);
    r->add_option("--asymmetry", rocking->asymmetry,
                  "Angle between surface and planes in degrees (default 0, symmetric); positive "
                  "for grazing incidence")
        ->type_name("DEG");
    r->add_option("--window", rocking->window,
                  "Width of the scan in Darwin widths, about the centre of the curve (default 6)")
        ->type_name("N");
    r->add_option("--points", rocking->points, "Number of angles in the scan (default 401)")
        ->type_name("N");
    addOutputOptions(*r, rocking->output);
    r->add_option("plane", rocking->planes, "The reflection: h,k,l or hkl (111, 0,0,4)")
        ->type_name("HKL");

    CLI::App* m = app.add_subcommand(
        "mirror", "Fresnel reflectivity of a compound's flat surface against the grazing angle, "
                  "optionally with a Nevot-Croce roughness");
    m->footer("Example:\n  xtalyx curve mirror --crystal Au --energy 8keV --roughness 5 "
              "--plot au.svg");
    addCrystalOptions(*m, mirror->crystal);
    addContentOptions(*m, mirror->content);
    addRadiationOptions(*m, mirror->radiation);
    m->add_option("--angles", mirror->angles,
                  "Grazing angles start:stop:step in mrad (deg after a value for degrees), up to "
                  "100 mrad (default 0 to 3 critical angles in 300 steps)")
        ->type_name("RANGE");
    m->add_option("--roughness", mirror->roughness,
                  "rms roughness sigma of the surface in A: a second column R_rough")
        ->type_name("A");
    addOutputOptions(*m, mirror->output);

    CLI::App* d = app.add_subcommand(
        "dispersion",
        "f' and f'' of an element against the photon energy from the atomic data file's grid, "
        "its absorption edges marked");
    d->footer("Example:\n  xtalyx curve dispersion --element Au --energy 11keV:15keV "
              "--plot au-edges.svg");
    d->add_option("--element", dispersion->element, "The element, by its symbol (Au, Ga)")
        ->type_name("SYMBOL");
    d->add_option("--energy", dispersion->energy,
                  "Energies with their unit: start:stop for the grid's points between them "
                  "(default all of them), start:stop:step for values interpolated between them")
        ->type_name("RANGE");
    addOutputOptions(*d, dispersion->output);

    return [r, m, d, rocking, mirror, dispersion](const CommandContext& context) {
        if (r->parsed()) {
            return runRocking(*rocking, context);
        }
        if (m->parsed()) {
            return runMirror(*mirror, context);
        }
        if (d->parsed()) {
            return runDispersion(*dispersion, context);
        }
        return CommandResult::failure(usageError(
            "no curve named: expected rocking, mirror or dispersion, as in xtalyx curve rocking "
            "--help"));
    };
}

} // namespace

Subcommand curveCommand() {
    return {"curve", "Rocking, mirror and dispersion curves, as numbers and as --plot pictures",
            "xtalyx curve rocking --crystal Si --line Cu-Kalfa1 111 --format csv", defineCurve};
}

} // namespace xtalyx
