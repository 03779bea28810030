#include "commands/mirror_scans.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "commands/layers.h"
#include "commands/quantity.h"
#include "cost/cost.h"
#include "mirror/mirror.h"
#include "multilayer/multilayer.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The default angle scan of a stack: 0 to 3 critical angles of its densest
// material, or past the highest Bragg peak asked for (first order at least) by this
// factor, in this many steps.
constexpr double STACK_SPAN_CRITICAL_ANGLES = 3;
constexpr double STACK_SPAN_PAST_PEAK = 1.3;
constexpr int STACK_STEPS = 1000;
// Orders of Bragg peaks beyond this are surely a typing error.
constexpr int MOST_PEAK_ORDER = 100;

struct Constants {
    double delta = 0, beta = 0;
    std::string note; // of the material's data at the energy
};

bool hasNote(const std::vector<std::string>& notes) {
    return std::any_of(notes.begin(), notes.end(), [](const std::string& n) { return !n.empty(); });
}

// The materials of a stack, each once, and which one each layer is made of.
struct StackMedia {
    std::vector<Medium> media;
    std::vector<LayerWord> layers;          // from the surface down, periods repeated
    std::vector<std::size_t> layerMaterial; // index into media, a layer each
    std::size_t substrateMaterial = 0;
    StackText text;
};

Outcome<StackMedia, Failure> resolveStack(const std::string& text, const CommandContext& context) {
    using Result = Outcome<StackMedia, Failure>;
    const std::string named = quoted("--stack", text);
    const Outcome<StackText, std::string> parsed = parseStack(text);
    if (!parsed) {
        return Result::failure(usageError(named + ": " + parsed.error()));
    }
    StackMedia stack;
    stack.text = *parsed;
    stack.layers = stackLayers(*parsed);
    std::vector<LayerWord> words = stack.layers;
    words.push_back(parsed->substrate);
    std::optional<MaterialLibrary> library;
    std::map<std::string, std::size_t> known; // material@density -> index into media
    std::vector<std::size_t> index;
    for (const LayerWord& word : words) {
        const std::string key = word.material + "@" + word.density;
        const auto found = known.find(key);
        if (found != known.end()) {
            index.push_back(found->second);
            continue;
        }
        const bool isSubstrate = &word == &words.back();
        const std::string where =
            named + ": " + (isSubstrate ? "substrate '" : "layer '") + word.text + "'";
        std::optional<double> density;
        if (!word.density.empty()) {
            density = *readDensity(word.density); // checked by parseStack
        }
        if (!library && (!density || !isElementFormula(word.material))) {
            Outcome<MaterialLibrary, Failure> read = loadMaterialLibrary(context);
            if (!read) {
                return Result::failure(read.error());
            }
            library = std::move(*read);
        }
        const Outcome<MaterialDefinition, std::string> definition =
            materialOfWord(library ? &*library : nullptr, word.material, density,
                           "with @ and its density, as in Mo2C@9.1g/cm3:2nm");
        if (!definition) {
            return Result::failure(usageError(where + ": " + definition.error()));
        }
        const Outcome<Medium, Failure> medium = mediumOfMaterial(*definition, where, context);
        if (!medium) {
            return Result::failure(medium.error());
        }
        known[key] = stack.media.size();
        index.push_back(stack.media.size());
        stack.media.push_back(*medium);
    }
    stack.substrateMaterial = index.back();
    index.pop_back();
    stack.layerMaterial = index;
    return stack;
}

std::vector<Constants> constantsAt(const std::vector<Medium>& media, const Radiation& r) {
    std::vector<Constants> c;
    for (const Medium& m : media) {
        const MediumAt at = mediumAt(m, r);
        c.push_back({at.optics.decrement.real(), at.optics.decrement.imag(), at.note});
    }
    return c;
}

// The notes of the stack's materials at one energy, each once, with the material it is of.
std::string stackNote(const StackMedia& s, const std::vector<Constants>& c) {
    std::string note;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!c[i].note.empty()) {
            note += (note.empty() ? "" : "; ") + s.media[i].name + ": " + c[i].note;
        }
    }
    return note;
}

LayerStack layerStack(const StackMedia& s, const std::vector<Constants>& c) {
    LayerStack stack;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const Constants& k = c[s.layerMaterial[i]];
        stack.layers.push_back({s.layers[i].thickness, k.delta, k.beta, s.layers[i].roughness});
    }
    const Constants& k = c[s.substrateMaterial];
    stack.substrate = {0, k.delta, k.beta, s.text.substrate.roughness};
    // The periods, for the recursion to cross as powers of their transfer.
    std::size_t first = 0;
    for (const StackGroup& group : s.text.groups) {
        if (group.repeats > 1) {
            stack.repeats.push_back({first, group.layers.size(), group.repeats});
        }
        first += group.layers.size() * static_cast<std::size_t>(group.repeats);
    }
    return stack;
}

// The same stack with the materials' constants at another energy: the layers'
// delta and beta alone change.
void setConstants(LayerStack& stack, const StackMedia& s, const std::vector<Constants>& c) {
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        const Constants& k = c[s.layerMaterial[i]];
        stack.layers[i].delta = k.delta;
        stack.layers[i].beta = k.beta;
    }
    stack.substrate.delta = c[s.substrateMaterial].delta;
    stack.substrate.beta = c[s.substrateMaterial].beta;
}

// The one periodic group of a stack that is nothing else, as a multilayer.
PeriodicMultilayer periodic(const StackMedia& s, const std::vector<Constants>& c) {
    const LayerStack all = layerStack(s, c);
    const StackGroup& group = s.text.groups.front();
    PeriodicMultilayer m;
    m.period.assign(all.layers.begin(), all.layers.begin() + group.layers.size());
    m.repeats = group.repeats;
    m.substrate = all.substrate;
    return m;
}

bool isPeriodic(const StackText& s) {
    return s.groups.size() == 1 && s.groups.front().periodic;
}

// "1,2,3" into orders 1 to MOST_PEAK_ORDER.
bool readOrders(const std::string& text, std::vector<int>& orders) {
    for (const std::string& word : split(text, ',')) {
        double x = 0;
        if (!readNumber(trimmed(word), x) || x != std::floor(x) || x < 1 || x > MOST_PEAK_ORDER) {
            return false;
        }
        orders.push_back(static_cast<int>(x));
    }
    return !orders.empty();
}

std::string angleText(double mrad) {
    return fmt::format("{:.6g} mrad", mrad);
}

struct Scan {
    bool energy = false;
    std::vector<double> anglesMrad; // an angle scan's, empty for the default
    double angleMrad = 0;           // an energy scan's
    bool rough = false;
    double roughness = 0; // Angstrom, of a single surface
    std::vector<int> orders;
};

std::optional<Failure> readScan(const MirrorScanOptions& s, const MirrorInputs& in, Scan& scan) {
    const std::string kind = s.scan.empty() ? "angle" : s.scan;
    if (kind != "angle" && kind != "energy") {
        return usageError(quoted("--scan", s.scan) + ": expected angle or energy");
    }
    scan.energy = kind == "energy";
    if (scan.energy) {
        if (!in.angles.empty()) {
            return usageError(
                "--angles sweeps the grazing angle: expected --angle with --scan energy");
        }
        if (s.angle.empty()) {
            return usageError("--scan energy needs the grazing angle: expected --angle in mrad "
                              "(or deg after it), as in --angle 5");
        }
        const Outcome<double, std::string> a = readGrazingAngle(trimmed(s.angle));
        if (!a || !(*a > 0) || *a > MOST_GRAZING_ANGLE_MRAD) {
            return usageError(quoted("--angle", s.angle) +
                              ": expected one grazing angle in mrad (or deg after it), above 0 "
                              "and up to 100 mrad, as in 5");
        }
        scan.angleMrad = *a;
        if (!s.peaks.empty()) {
            return usageError(quoted("--peaks", s.peaks) +
                              ": the Bragg peaks are found in an angle scan: expected --peaks "
                              "without --scan energy");
        }
    } else {
        if (!s.angle.empty()) {
            return usageError(quoted("--angle", s.angle) +
                              ": one angle is for an energy scan: expected --scan energy with "
                              "it, or --angles");
        }
        if (!in.angles.empty()) {
            const std::string wrong = readGrazingAngles(in.angles, scan.anglesMrad);
            if (!wrong.empty()) {
                return usageError(wrong);
            }
        }
    }
    if (!in.roughness.empty()) {
        if (!s.stack.empty()) {
            return usageError(quoted("--roughness", in.roughness) +
                              ": a stack's interfaces take their own roughness: expected "
                              "MATERIAL:THICKNESS:ROUGHNESS in --stack, as in W:1.2nm:0.3nm");
        }
        const std::string wrong = readRoughness(in.roughness, scan.roughness);
        if (!wrong.empty()) {
            return usageError(wrong);
        }
        scan.rough = true;
    }
    if (!s.peaks.empty()) {
        if (s.stack.empty()) {
            return usageError(quoted("--peaks", s.peaks) +
                              ": Bragg peaks are those of a periodic multilayer: expected "
                              "--stack [LAYERS]xN on SUBSTRATE with it");
        }
        if (!readOrders(s.peaks, scan.orders)) {
            return usageError(quoted("--peaks", s.peaks) +
                              ": expected orders of Bragg peaks, whole numbers from 1 to " +
                              std::to_string(MOST_PEAK_ORDER) + " separated by commas, as in 1,2");
        }
    }
    return std::nullopt;
}

PlotFigure reflectivityFigure(std::string title, bool energy) {
    PlotFigure figure;
    figure.title = std::move(title);
    figure.xLabel = energy ? "photon energy (eV)" : "grazing angle (mrad)";
    figure.yLabel = "reflectivity";
    figure.logY = true;
    // The markers' labels stand at the top; R falls with the angle.
    figure.key = energy ? PlotKey::TopRight : PlotKey::BottomLeft;
    return figure;
}

// A single surface of a crystal or a material against the energy.
CommandResult surfaceEnergyScan(const Medium& medium, const std::vector<Radiation>& radiation,
                                const Scan& scan, const TableFormat& format,
                                const OutputOptions& output, const CommandContext& context) {
    const double alpha = scan.angleMrad / MILLIRADIAN_PER_RADIAN;
    const std::string roughnessText = fmt::format("roughness {:.6g} A", scan.roughness);
    PlotSeries flat{"smooth surface", {}, {}};
    PlotSeries roughened{fmt::format("roughness {:.6g} Å (Névot–Croce)", scan.roughness), {}, {}};
    std::vector<std::string> notes;
    for (const Radiation& r : radiation) {
        const MediumAt at = mediumAt(medium, r);
        const ForwardOptics& f = at.optics;
        MirrorSurface surface{f.decrement.real(), f.decrement.imag(), 0, r.wavelength};
        flat.x.push_back(r.energy);
        flat.y.push_back(mirrorReflectivity(surface, alpha));
        surface.roughness = scan.roughness;
        roughened.x.push_back(r.energy);
        roughened.y.push_back(mirrorReflectivity(surface, alpha));
        notes.push_back(at.note);
    }
    const bool note = hasNote(notes);
    ResultTable table;
    table.columns = {
        {"wavelength_A", "lambda", "A", 7}, {"energy_eV", "energy", "eV", 7}, {"R", "R", "", 7}};
    if (scan.rough) {
        table.columns.push_back({"R_rough", "R " + roughnessText, "", 7});
    }
    if (note) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    // The rows are made from the curves as they are written.
    table.source.count = radiation.size();
    table.source.fill = [&](std::size_t i, std::vector<Value>& row) {
        row = {radiation[i].wavelength, radiation[i].energy, flat.y[i]};
        if (scan.rough) {
            row.push_back(roughened.y[i]);
        }
        if (note) {
            row.push_back(notes[i].empty() ? Value() : Value(notes[i]));
        }
    };
    CommandResult text = renderTable(std::move(table), format);
    PlotFigure figure = reflectivityFigure(
        medium.name + " mirror at a grazing angle of " + angleText(scan.angleMrad), true);
    figure.series.push_back(std::move(flat));
    if (scan.rough) {
        figure.series.push_back(std::move(roughened));
    }
    return withPlot(std::move(text), output, std::move(figure), context);
}

// The default angles of a stack's scan, mrad.
std::vector<double> defaultAngles(const StackMedia& s, const std::vector<Constants>& c,
                                  double wavelength, const std::vector<int>& orders) {
    double delta = 0;
    for (const Constants& k : c) {
        delta = std::max(delta, k.delta);
    }
    double span = STACK_SPAN_CRITICAL_ANGLES * std::sqrt(2 * delta) * MILLIRADIAN_PER_RADIAN;
    if (isPeriodic(s.text)) {
        int highest = 1;
        for (int order : orders) {
            highest = std::max(highest, order);
        }
        const double peak = braggPeakEstimate(periodic(s, c), wavelength, highest);
        if (std::isfinite(peak)) {
            span = std::max(span, STACK_SPAN_PAST_PEAK * peak * MILLIRADIAN_PER_RADIAN);
        }
    }
    if (!(span > 0)) {
        span = 1; // nothing reflects: the span of 1 mrad
    }
    span = std::min(span, MOST_GRAZING_ANGLE_MRAD);
    std::vector<double> angles;
    for (int i = 0; i <= STACK_STEPS; ++i) {
        angles.push_back(span * i / STACK_STEPS);
    }
    return angles;
}

// The Bragg peaks of a periodic stack, a row each.
Outcome<ResultTable, Failure> peakTable(const StackMedia& s, const std::vector<Constants>& c,
                                        const Radiation& r, const Scan& scan,
                                        const std::string& peaksText,
                                        std::vector<PlotMarker>& markers) {
    using Result = Outcome<ResultTable, Failure>;
    const PeriodicMultilayer m = periodic(s, c);
    ResultTable table;
    table.columns = {{"order", "order", "", 0},
                     {"energy_eV", "energy", "eV", 7},
                     {"period_A", "d", "A", 7},
                     {"peak_angle_mrad", "peak", "mrad", 7},
                     {"peak_angle_deg", "peak", "deg", 7},
                     {"R_peak", "R peak", "", 6},
                     {"fwhm_mrad", "FWHM", "mrad", 6},
                     {"fwhm_deg", "FWHM", "deg", 6},
                     {"bragg_refracted_mrad", "Bragg+refr.", "mrad", 7},
                     {"bragg_mrad", "Bragg", "mrad", 7}};
    for (int order : scan.orders) {
        const Outcome<BraggPeak> peak = braggPeak(m, r.wavelength, order);
        if (!peak) {
            return Result::failure(
                calculationError(quoted("--peaks", peaksText) + ": " + peak.error() +
                                 ": expected orders whose peaks lie below 90 degrees"));
        }
        const double mrad = peak->angle * MILLIRADIAN_PER_RADIAN;
        table.rows.push_back({static_cast<long long>(order), r.energy, periodThickness(m), mrad,
                              peak->angle * RAD_TO_DEG, peak->reflectivity,
                              peak->fwhm * MILLIRADIAN_PER_RADIAN, peak->fwhm * RAD_TO_DEG,
                              peak->estimate * MILLIRADIAN_PER_RADIAN,
                              peak->uncorrected * MILLIRADIAN_PER_RADIAN});
        markers.push_back({mrad, fmt::format("Bragg peak {}", order)});
    }
    return table;
}

CommandResult stackScan(const StackMedia& s, const std::vector<Radiation>& radiation,
                        const Scan& scan, const std::string& stackText,
                        const std::string& peaksText, const TableFormat& format,
                        const OutputOptions& output, const CommandContext& context) {
    ResultTable table;
    PlotSeries curve{"Parratt, Névot–Croce roughness", {}, {}};
    std::vector<std::string> notes;
    PlotFigure figure;
    {
        // The whole curve weighed before a point of it is computed.
        const LayerStack first = layerStack(s, constantsAt(s.media, radiation.front()));
        const double points = scan.energy ? static_cast<double>(radiation.size())
                              : scan.anglesMrad.empty()
                                  ? static_cast<double>(STACK_STEPS + 1)
                                  : static_cast<double>(scan.anglesMrad.size());
        if (const std::optional<Refusal> refused =
                weighMirror(points, recursionSteps(first),
                            scan.energy ? static_cast<double>(first.layers.size()) : 0)) {
            return CommandResult::failure(usageError(refusalMessage(*refused)));
        }
    }
    if (scan.energy) {
        const double alpha = scan.angleMrad / MILLIRADIAN_PER_RADIAN;
        table.columns = {{"wavelength_A", "lambda", "A", 7}, {"energy_eV", "energy", "eV", 7}};
        std::optional<LayerStack> stack;
        for (const Radiation& r : radiation) {
            const std::vector<Constants> c = constantsAt(s.media, r);
            if (!stack) {
                stack = layerStack(s, c);
            } else {
                setConstants(*stack, s, c);
            }
            curve.x.push_back(r.energy);
            curve.y.push_back(stackReflectivity(*stack, r.wavelength, alpha));
            notes.push_back(stackNote(s, c));
        }
        figure = reflectivityFigure(
            stackText + " at a grazing angle of " + angleText(scan.angleMrad), true);
    } else {
        const Radiation& r = radiation.front();
        const std::vector<Constants> c = constantsAt(s.media, r);
        const LayerStack stack = layerStack(s, c);
        const std::vector<double> angles = scan.anglesMrad.empty()
                                               ? defaultAngles(s, c, r.wavelength, scan.orders)
                                               : scan.anglesMrad;
        table.columns = {{"grazing_angle_mrad", "angle", "mrad", 7},
                         {"grazing_angle_deg", "angle", "deg", 7}};
        std::vector<double> alphas;
        for (double mrad : angles) {
            curve.x.push_back(mrad);
            alphas.push_back(mrad / MILLIRADIAN_PER_RADIAN);
            notes.push_back(stackNote(s, c));
        }
        curve.y = stackReflectivities(stack, r.wavelength, alphas);
        figure = reflectivityFigure(stackText + " at " + radiationText(r), false);
        if (!scan.orders.empty()) {
            // The peaks are the results; the picture shows the curve they lie on.
            Outcome<ResultTable, Failure> peaks =
                peakTable(s, c, r, scan, peaksText, figure.markers);
            if (!peaks) {
                return CommandResult::failure(peaks.error());
            }
            figure.series.push_back(std::move(curve));
            return withPlot(renderTable(*peaks, format), output, std::move(figure), context);
        }
    }
    const bool note = hasNote(notes);
    table.columns.push_back({"R", "R", "", 7});
    if (note) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    // The rows are made from the curve as they are written.
    table.source.count = curve.x.size();
    table.source.fill = [&](std::size_t i, std::vector<Value>& row) {
        if (scan.energy) {
            row = {radiation[i].wavelength, radiation[i].energy};
        } else {
            row = {curve.x[i], curve.x[i] / MILLIRADIAN_PER_RADIAN * RAD_TO_DEG};
        }
        row.push_back(curve.y[i]);
        if (note) {
            row.push_back(notes[i].empty() ? Value() : Value(notes[i]));
        }
    };
    CommandResult text = renderTable(std::move(table), format);
    figure.series.push_back(std::move(curve));
    return withPlot(std::move(text), output, std::move(figure), context);
}

} // namespace

void addMirrorScanOptions(CLI::App& app, MirrorScanOptions& options) {
    addMaterialOptions(app, options.material);
    app.add_option("--scan", options.scan,
                   "What the curve runs against: angle (default; one energy) or energy (the "
                   "energies of --energy, --line or --wavelength at the grazing angle --angle)")
        ->type_name("WHAT");
    app.add_option("--angle", options.angle,
                   "The grazing angle of --scan energy in mrad (deg after it for degrees)")
        ->type_name("MRAD");
    app.add_option("--stack", options.stack,
                   "Layers on a substrate from the surface down, by Parratt's recursion: "
                   "MATERIAL:THICKNESS[:ROUGHNESS] separated by /, [..]xN for a period "
                   "repeated, then 'on SUBSTRATE[:ROUGHNESS]', as in \"[W:1.2nm:0.3nm/"
                   "B4C:1.8nm:0.3nm]x50 on Si:0.3nm\"")
        ->type_name("STACK");
    app.add_option("--peaks", options.peaks,
                   "Instead of the curve, the Bragg peaks of these orders of a periodic --stack "
                   "(1 or 1,2,3): angle, reflectivity, FWHM and Bragg's law with and without "
                   "refraction; --plot draws the curve with the peaks marked")
        ->type_name("ORDERS");
}

bool isMirrorScan(const MirrorScanOptions& o) {
    return !o.stack.empty() || !o.angle.empty() || !o.peaks.empty() ||
           (!o.scan.empty() && o.scan != "angle");
}

CommandResult runMirrorScan(const MirrorScanOptions& s, const MirrorInputs& in,
                            const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(in.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    Scan scan;
    if (const std::optional<Failure> wrong = readScan(s, in, scan)) {
        return CommandResult::failure(*wrong);
    }
    std::optional<StackMedia> stack;
    std::optional<Medium> medium;
    if (!s.stack.empty()) {
        if (!in.crystal.crystal.empty() || !in.crystal.cif.empty() || !in.crystal.cell.empty() ||
            !in.content.formula.empty() || !s.material.material.empty() ||
            !s.material.density.empty()) {
            return CommandResult::failure(
                usageError("--stack gives the layers and the substrate, --crystal, --cif, "
                           "--cell, --formula and --material a single surface: expected one of "
                           "them"));
        }
        Outcome<StackMedia, Failure> resolved = resolveStack(s.stack, context);
        if (!resolved) {
            return CommandResult::failure(resolved.error());
        }
        if (!scan.orders.empty() && !isPeriodic(resolved->text)) {
            return CommandResult::failure(
                usageError(quoted("--peaks", s.peaks) +
                           ": the stack is no periodic multilayer: expected --stack "
                           "[LAYERS]xN on SUBSTRATE, as in [W:1.2nm/B4C:1.8nm]x50 on Si"));
        }
        stack = std::move(*resolved);
    } else {
        Outcome<Medium, Failure> resolved =
            resolveMedium(in.crystal, in.content, s.material, context);
        if (!resolved) {
            return CommandResult::failure(resolved.error());
        }
        medium = std::move(*resolved);
    }
    std::vector<Radiation> radiation;
    if (scan.energy) {
        const Outcome<std::vector<Radiation>, Failure> r = resolveRadiation(in.radiation);
        if (!r) {
            return CommandResult::failure(r.error());
        }
        radiation = *r;
    } else {
        const Outcome<Radiation, Failure> r = oneRadiation(in.radiation);
        if (!r) {
            return CommandResult::failure(r.error());
        }
        radiation = {*r};
    }
    if (stack) {
        return stackScan(*stack, radiation, scan, s.stack, s.peaks, *format, in.output, context);
    }
    if (!scan.energy) {
        // readScan refuses --angle and --peaks without a stack, and isMirrorScan sends a
        // single surface scanned in angle to its own run: nothing comes here.
        return CommandResult::failure(usageError(
            "a single surface scanned in angle: expected curve mirror without --scan energy"));
    }
    return surfaceEnergyScan(*medium, radiation, scan, *format, in.output, context);
}

} // namespace xtalyx
