#include "commands/mirror_scans.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "commands/layers.h"
#include "cost/cost.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The notes of the stack's materials at one energy, each once, with the material it is of.
std::string stackNote(const LayeredMirror& mirror, const std::vector<MediumAt>& media) {
    std::string note;
    for (std::size_t i = 0; i < media.size(); ++i) {
        const std::string of = dataNote(media[i].data, mirror.media[i].cellNote);
        if (!of.empty()) {
            note += (note.empty() ? "" : "; ") + mirror.media[i].name + ": " + of;
        }
    }
    return note;
}

std::string angleText(double alpha) {
    return fmt::format("{:.6g} mrad", alpha * MILLIRADIAN_PER_RADIAN);
}

PlotFigure reflectivityFigure(std::string title, bool energy) {
    PlotFigure figure;
    figure.title = std::move(title);
    figure.xLabel = energy ? "photon energy (eV)" : "grazing angle (mrad)";
    figure.yLabel = "reflectivity";
    figure.logY = true;
    return figure;
}

// The table of a scan: its columns before the note, values(i, row) adding the
// values of row i in them, and the note of row i; the rows are made as they are
// written.
template <typename Values, typename Note>
ResultTable scanTable(std::vector<Column> columns, std::size_t count, Values values, Note noteOf) {
    ResultTable table;
    table.columns = std::move(columns);
    table.columns.push_back({"note", "note", "", 0, true});
    table.source.count = count;
    table.source.fill = [values, noteOf](std::size_t i, std::vector<Value>& row) {
        row.clear();
        values(i, row);
        row.push_back(noteValue(noteOf(i)));
    };
    return table;
}

} // namespace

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

Outcome<LayeredMirror, Failure> resolveStack(const std::string& text, const CommandContext& context,
                                             const FPrimeChoice& fprime) {
    using Result = Outcome<LayeredMirror, Failure>;
    const std::string named = quoted("--stack", text);
    const Outcome<StackText, std::string> parsed = parseStack(text);
    if (!parsed) {
        return Result::failure(usageError(named + ": " + parsed.error()));
    }
    LayeredMirror mirror;
    std::vector<LayerWord> words = stackLayers(*parsed);
    words.push_back(parsed->substrate);
    std::optional<MaterialLibrary> library;
    std::map<std::string, std::size_t> known; // material@density -> index into media
    // Another source's f' f'' read for each element of each medium: weighed first by
    // the media (an element at least each), then as their formulas are known.
    const double perElement = fprime.source == FPrimeSource::CromerLiberman ? 0 : 1;
    std::set<std::string> media;
    for (const LayerWord& word : words) {
        media.insert(word.material + "@" + word.density);
    }
    const double tables = static_cast<double>(fprime.tables.size());
    if (const std::optional<Refusal> refused =
            weighFPrimeReads(perElement * static_cast<double>(media.size()), tables)) {
        return Result::failure(usageError(named + ": " + refusalMessage(*refused)));
    }
    double reads = 0; // entries of f' f'' read for the media
    for (std::size_t w = 0; w < words.size(); ++w) {
        const LayerWord& word = words[w];
        const bool isSubstrate = w + 1 == words.size();
        const std::string key = word.material + "@" + word.density;
        auto found = known.find(key);
        if (found == known.end()) {
            const std::string where =
                named + ": " + (isSubstrate ? "substrate '" : "layer '") + word.text + "'";
            std::optional<double> density;
            if (!word.density.empty()) {
                density = *readQuantity(word.density, fields::DENSITY); // checked by parseStack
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
            reads += perElement * static_cast<double>(definition->formula.size());
            if (const std::optional<Refusal> refused = weighFPrimeReads(reads, tables)) {
                return Result::failure(usageError(named + ": " + refusalMessage(*refused)));
            }
            Outcome<Medium, Failure> medium = lookUpMaterial(*definition, where, context, fprime);
            if (!medium) {
                return Result::failure(medium.error());
            }
            found = known.emplace(key, mirror.media.size()).first;
            mirror.media.push_back(std::move(*medium));
        }
        if (isSubstrate) {
            mirror.substrate = found->second;
            mirror.substrateRoughness = word.roughness;
        } else {
            mirror.layers.push_back({found->second, word.thickness, word.roughness});
        }
    }
    std::vector<std::string> symbols;
    for (const Medium& medium : mirror.media) {
        for (const FormulaPart& part : medium.formula) {
            symbols.push_back(part.symbol);
        }
    }
    if (const std::optional<Failure> unused = checkFPrimeTables(fprime, symbols)) {
        return Result::failure(*unused);
    }
    // The periods, for the recursion to cross as powers of their transfer.
    std::size_t first = 0;
    for (const StackGroup& group : parsed->groups) {
        if (group.repeats > 1) {
            mirror.repeats.push_back({first, group.layers.size(), group.repeats});
        }
        first += group.layers.size() * static_cast<std::size_t>(group.repeats);
    }
    // One period repeated on the substrate, and nothing else: a periodic multilayer.
    if (parsed->groups.size() == 1 && parsed->groups.front().periodic) {
        mirror.periodLayers = parsed->groups.front().layers.size();
    }
    return mirror;
}

std::optional<Failure> stackFailure(const LayeredMirror& mirror,
                                    const std::vector<Radiation>& radiation,
                                    const std::string& stackText) {
    for (const Radiation& r : radiation) {
        const Outcome<LayerStack> checked = checkedStack(layerStackAt(mirror, mediaAt(mirror, r)));
        if (!checked) {
            return usageError(fmt::format("{} at {:.6g} eV: {}", quoted("--stack", stackText),
                                          r.energy, checked.error()));
        }
    }
    return std::nullopt;
}

ResultTable presentSurfaceEnergyScan(std::vector<SurfaceEnergyPoint> scan,
                                     const SurfaceRequest& request, bool rough,
                                     const OutputOptions& output, const CommandContext& context) {
    const std::string roughnessText = fmt::format("roughness {:.6g} A", request.roughness);
    std::vector<Column> columns = {
        {"wavelength_A", "lambda", "A", 7}, {"energy_eV", "energy", "eV", 7}, {"R", "R", "", 7}};
    if (rough) {
        columns.push_back({"R_rough", "R " + roughnessText, "", 7});
    }
    // The table holds the points and the medium its notes name.
    const auto points = std::make_shared<const std::vector<SurfaceEnergyPoint>>(std::move(scan));
    const auto medium = std::make_shared<const Medium>(request.medium);
    ResultTable table = scanTable(
        std::move(columns), points->size(),
        [points, rough](std::size_t i, std::vector<Value>& row) {
            const SurfaceEnergyPoint& p = (*points)[i];
            row.insert(row.end(), {p.radiation.wavelength, p.radiation.energy, p.smooth});
            if (rough) {
                row.push_back(p.rough);
            }
        },
        [points, medium](std::size_t i) { return mediumNote((*points)[i].at, *medium); });
    if (output.plot.empty()) {
        return table; // the picture's series only for a picture
    }
    PlotFigure figure = reflectivityFigure(
        request.medium.name + " mirror at a grazing angle of " + angleText(request.angle), true);
    PlotSeries flat{"smooth surface", {}, {}};
    PlotSeries roughened{
        fmt::format("roughness {:.6g} Å (Névot–Croce)", request.roughness), {}, {}};
    for (const SurfaceEnergyPoint& p : *points) {
        flat.x.push_back(p.radiation.energy);
        flat.y.push_back(p.smooth);
        roughened.x.push_back(p.radiation.energy);
        roughened.y.push_back(p.rough);
    }
    figure.series.push_back(std::move(flat));
    if (rough) {
        figure.series.push_back(std::move(roughened));
    }
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

ResultTable presentStackEnergyScan(std::vector<StackEnergyPoint> scan, const LayeredMirror& mirror,
                                   double angle, const std::string& stackText,
                                   const OutputOptions& output, const CommandContext& context) {
    // The table holds the points and the stack its notes name.
    const auto points = std::make_shared<const std::vector<StackEnergyPoint>>(std::move(scan));
    const auto stack = std::make_shared<const LayeredMirror>(mirror);
    ResultTable table = scanTable(
        {{"wavelength_A", "lambda", "A", 7}, {"energy_eV", "energy", "eV", 7}, {"R", "R", "", 7}},
        points->size(),
        [points](std::size_t i, std::vector<Value>& row) {
            const StackEnergyPoint& p = (*points)[i];
            row.insert(row.end(), {p.radiation.wavelength, p.radiation.energy, p.reflectivity});
        },
        [points, stack](std::size_t i) { return stackNote(*stack, (*points)[i].media); });
    if (output.plot.empty()) {
        return table; // the picture's series only for a picture
    }
    PlotFigure figure =
        reflectivityFigure(stackText + " at a grazing angle of " + angleText(angle), true);
    PlotSeries curve{"Parratt, Névot–Croce roughness", {}, {}};
    for (const StackEnergyPoint& p : *points) {
        curve.x.push_back(p.radiation.energy);
        curve.y.push_back(p.reflectivity);
    }
    figure.series.push_back(std::move(curve));
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

namespace {

PlotSeries angleCurve(const StackAngleScan& scan) {
    PlotSeries curve{"Parratt, Névot–Croce roughness", {}, scan.reflectivity};
    for (double alpha : scan.angles) {
        curve.x.push_back(alpha * MILLIRADIAN_PER_RADIAN);
    }
    return curve;
}

} // namespace

ResultTable presentStackAngleScan(StackAngleScan scan, const LayeredMirror& mirror,
                                  const Radiation& radiation, const std::string& stackText,
                                  const OutputOptions& output, const CommandContext& context) {
    const std::string note = stackNote(mirror, scan.media);
    // The table holds the scan.
    const auto held = std::make_shared<const StackAngleScan>(std::move(scan));
    ResultTable table = scanTable(
        {{"grazing_angle_mrad", "angle", "mrad", 7},
         {"grazing_angle_deg", "angle", "deg", 7},
         {"R", "R", "", 7}},
        held->angles.size(),
        [held](std::size_t i, std::vector<Value>& row) {
            const double alpha = held->angles[i];
            row.insert(row.end(),
                       {alpha * MILLIRADIAN_PER_RADIAN, alpha * RAD_TO_DEG, held->reflectivity[i]});
        },
        [note](std::size_t) { return note; });
    if (!output.plot.empty()) {
        PlotFigure figure =
            reflectivityFigure(stackText + " at " + radiationText(radiation), false);
        figure.series.push_back(angleCurve(*held));
        leavePlot(output.plot, std::move(figure), context);
    }
    return table;
}

ResultTable presentStackPeaks(const StackPeaks& peaks, const StackAngleScan& scan,
                              const LayeredMirror& mirror, const Radiation& radiation,
                              const std::string& stackText, const OutputOptions& output,
                              const CommandContext& context) {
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
                     {"bragg_mrad", "Bragg", "mrad", 7},
                     {"note", "note", "", 0, true}};
    PlotFigure figure = reflectivityFigure(stackText + " at " + radiationText(radiation), false);
    const PeriodicMultilayer& m = peaks.multilayer;
    const double period = periodThickness(m);
    const std::string stack = stackNote(mirror, scan.media);
    for (const BraggPeak& peak : peaks.peaks) {
        const int order = peak.order;
        const double estimate = peak.estimate * MILLIRADIAN_PER_RADIAN;
        std::string note;
        if (peak.suppressed) {
            // Two layers cancel the orders m where m t_1 / d is whole.
            const std::string share =
                m.period.size() == 2
                    ? fmt::format("; {} x {:.4g}, the order times the first layer's share of "
                                  "the period, is near a whole number",
                                  order, m.period[0].thickness / period)
                    : std::string();
            note = fmt::format("order {} suppressed: the layers of a period cancel it (its "
                               "structure factor {:.2g} of their contrast{}), no peak",
                               order, peak.strength, share);
        } else if (!peak.found) {
            note = fmt::format("no peak of order {} within its width of {:.6g} mrad: the "
                               "highest maximum near it, at {:.6g} mrad, is a fringe",
                               order, estimate, peak.angle * MILLIRADIAN_PER_RADIAN);
        }
        if (!stack.empty()) {
            note += (note.empty() ? "" : "; ") + stack;
        }
        // A suppressed order and a fringe have no peak of the order.
        const auto found = [&peak](double x) { return peak.found ? Value(x) : Value(); };
        const double mrad = peak.angle * MILLIRADIAN_PER_RADIAN;
        table.rows.push_back({static_cast<long long>(order), radiation.energy, period, found(mrad),
                              found(peak.angle * RAD_TO_DEG), found(peak.reflectivity),
                              found(peak.fwhm * MILLIRADIAN_PER_RADIAN),
                              found(peak.fwhm * RAD_TO_DEG), estimate,
                              peak.uncorrected * MILLIRADIAN_PER_RADIAN, noteValue(note)});
        if (peak.found) {
            figure.markers.push_back({mrad, fmt::format("Bragg peak {}", order)});
        }
    }
    figure.series.push_back(angleCurve(scan));
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

void addMirrorScanOptions(CLI::App& app, MirrorScanOptions& options) {
    addMaterialOptions(app, options.material);
    app.add_option("--scan", options.scan,
                   "What the curve runs against: angle (default; one energy) or energy (the "
                   "energies of --energy, --line or --wavelength at the grazing angle --angle)")
        ->type_name("WHAT");
    app.add_option("--angle", options.angle,
                   "The grazing angle of --scan energy with its unit (5mrad, 0.3deg)")
        ->type_name("ANGLE");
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

} // namespace xtalyx
