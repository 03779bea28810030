// xtalyx curve mirror: the reflectivity of a flat surface or of layers on a
// substrate against the grazing angle or the photon energy.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "calculation/mirror.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/mirror_scans.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// What the options ask for: a single surface or a stack, against the angle
// (or its peaks) or the energy.
struct MirrorRequest {
    bool energy = false;
    std::vector<double> angles; // of an angle scan, radians; none: the default
    double angle = 0;           // of an energy scan, radians
    bool rough = false;
    double roughness = 0; // of a single surface, Angstrom
    std::vector<int> orders;
    std::optional<LayeredMirror> stack;
    std::optional<Medium> medium;
    std::vector<Radiation> radiation;
};

// What the scan takes, in the order a wrong one is said.
std::optional<Failure> readScan(const MirrorOptions& o, MirrorRequest& request) {
    const MirrorScanOptions& s = o.scans;
    const std::string kind = s.scan.empty() ? "angle" : s.scan;
    if (kind != "angle" && kind != "energy") {
        return usageError(quoted("--scan", s.scan) + ": expected angle or energy");
    }
    request.energy = kind == "energy";
    if (request.energy) {
        if (!o.angles.empty()) {
            return usageError(
                "--angles sweeps the grazing angle: expected --angle with --scan energy");
        }
        if (s.angle.empty()) {
            return usageError("--scan energy needs the grazing angle: expected --angle with its "
                              "unit, as in --angle 5mrad");
        }
        const Outcome<double, Failure> a =
            optionQuantity("--angle", s.angle, fields::GRAZING_ANGLE);
        if (!a) {
            return a.error();
        }
        request.angle = *a;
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
        if (!o.angles.empty()) {
            const Outcome<std::vector<double>, Failure> angles =
                optionQuantities("--angles", o.angles, fields::GRAZING_ANGLES);
            if (!angles) {
                return angles.error();
            }
            request.angles = *angles;
        }
    }
    if (!o.roughness.empty()) {
        if (!s.stack.empty()) {
            return usageError(quoted("--roughness", o.roughness) +
                              ": a stack's interfaces take their own roughness: expected "
                              "MATERIAL:THICKNESS:ROUGHNESS in --stack, as in W:1.2nm:0.3nm");
        }
        const Outcome<double, Failure> sigma =
            optionQuantity("--roughness", o.roughness, fields::ROUGHNESS);
        if (!sigma) {
            return sigma.error();
        }
        request.roughness = *sigma;
        request.rough = true;
    }
    if (!s.peaks.empty()) {
        if (s.stack.empty()) {
            return usageError(quoted("--peaks", s.peaks) +
                              ": Bragg peaks are those of a periodic multilayer: expected "
                              "--stack [LAYERS]xN on SUBSTRATE with it");
        }
        if (!readOrders(s.peaks, request.orders)) {
            return usageError(quoted("--peaks", s.peaks) +
                              ": expected orders of Bragg peaks, whole numbers from 1 to " +
                              std::to_string(MOST_PEAK_ORDER) + " separated by commas, as in 1,2");
        }
    }
    return std::nullopt;
}

Outcome<MirrorRequest, Failure> parseMirror(const MirrorOptions& o, const CommandContext& context) {
    using Result = Outcome<MirrorRequest, Failure>;
    MirrorRequest request;
    if (const std::optional<Failure> wrong = readScan(o, request)) {
        return Result::failure(*wrong);
    }
    const MirrorScanOptions& s = o.scans;
    if (!s.stack.empty()) {
        if (crystalGiven(o.crystal, context) || !o.content.formula.empty() ||
            !s.material.material.empty() || !s.material.density.empty()) {
            return Result::failure(
                usageError("--stack gives the layers and the substrate, --crystal, --cif, "
                           "--cell, --formula and --material a single surface: expected one of "
                           "them"));
        }
        if (!o.crystal.temperature.empty()) {
            return Result::failure(usageError(
                "--temperature takes a crystal's cell to a temperature, and the layers of "
                "--stack have none: expected --crystal, --cif or --cell with it"));
        }
        const Outcome<FPrimeChoice, Failure> fprime = resolveFPrimeChoice(o.crystal.fprime);
        if (!fprime) {
            return Result::failure(fprime.error());
        }
        Outcome<LayeredMirror, Failure> stack = resolveStack(s.stack, context, *fprime);
        if (!stack) {
            return Result::failure(stack.error());
        }
        if (!request.orders.empty() && stack->periodLayers == 0) {
            return Result::failure(
                usageError(quoted("--peaks", s.peaks) +
                           ": the stack is no periodic multilayer: expected --stack "
                           "[LAYERS]xN on SUBSTRATE, as in [W:1.2nm/B4C:1.8nm]x50 on Si"));
        }
        request.stack = std::move(*stack);
    } else {
        Outcome<Medium, Failure> medium = resolveMedium(o.crystal, o.content, s.material, context);
        if (!medium) {
            return Result::failure(medium.error());
        }
        request.medium = std::move(*medium);
    }
    if (request.energy) {
        Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(o.radiation);
        if (!radiation) {
            return Result::failure(radiation.error());
        }
        request.radiation = std::move(*radiation);
    } else {
        const Outcome<Radiation, Failure> radiation = oneRadiation(o.radiation);
        if (!radiation) {
            return Result::failure(radiation.error());
        }
        request.radiation = {*radiation};
    }
    // Energies beyond the f' f'' data, and media the optics of X-rays do not hold for.
    for (const Medium& m :
         request.stack ? request.stack->media : std::vector<Medium>{*request.medium}) {
        if (const std::optional<Failure> missing =
                checkFPrimeEnergies(m.atoms, request.radiation)) {
            return Result::failure(*missing);
        }
        if (const std::optional<Failure> outside =
                outsideDispersionData(m.atoms, request.radiation)) {
            return Result::failure(*outside);
        }
    }
    const std::optional<Failure> wrong =
        request.stack ? stackFailure(*request.stack, request.radiation, s.stack)
                      : opticsFailure(*request.medium, request.radiation);
    if (wrong) {
        return Result::failure(*wrong);
    }
    if (request.stack) {
        // The whole curve weighed before a point of it is computed; an energy
        // scan sets its layers' constants at each point.
        const LayeredMirror& mirror = *request.stack;
        const double points = request.energy
                                  ? static_cast<double>(request.radiation.size())
                                  : static_cast<double>(stackAnglePoints(request.angles));
        const double layers = request.energy ? static_cast<double>(mirror.layers.size()) : 0;
        if (const std::optional<Refusal> refused =
                weighMirror(points, stackRecursionSteps(mirror), layers)) {
            return Result::failure(usageError(refusalMessage(*refused)));
        }
    }
    return request;
}

// A single surface against the grazing angle.
ResultTable presentSurfaceAngleScan(SurfaceAngleScan result, const SurfaceRequest& request,
                                    bool rough, const OutputOptions& output,
                                    const CommandContext& context) {
    const Radiation& radiation = request.radiation.front();
    const std::string roughnessText = fmt::format("roughness {:.6g} A", request.roughness);
    // The table holds the scan.
    const auto scan = std::make_shared<const SurfaceAngleScan>(std::move(result));
    const std::string note = mediumNote(scan->at, request.medium);
    ResultTable table;
    table.columns = {{"grazing_angle_mrad", "angle", "mrad", 7},
                     {"grazing_angle_deg", "angle", "deg", 7},
                     {"R", "R", "", 7}};
    if (rough) {
        table.columns.push_back({"R_rough", "R " + roughnessText, "", 7});
    }
    table.columns.push_back({"note", "note", "", 0, true});
    // The rows are made from the scan as they are written.
    const Value noteText = noteValue(note);
    table.source.count = scan->angles.size();
    table.source.fill = [scan, rough, noteText](std::size_t i, std::vector<Value>& row) {
        row = {scan->angles[i] * MILLIRADIAN_PER_RADIAN, scan->angles[i] * RAD_TO_DEG,
               scan->smooth[i]};
        if (rough) {
            row.push_back(scan->rough[i]);
        }
        row.push_back(noteText);
    };
    if (output.plot.empty()) {
        return table; // the picture's series only for a picture
    }
    std::vector<double> mrad;
    for (double alpha : scan->angles) {
        mrad.push_back(alpha * MILLIRADIAN_PER_RADIAN);
    }
    const double critical = scan->at.optics.criticalAngle * MILLIRADIAN_PER_RADIAN;
    PlotFigure figure;
    figure.title = request.medium.name + " mirror at " + radiationText(radiation) +
                   (critical > 0 ? fmt::format(", critical angle {:.4g} mrad", critical) : "");
    figure.xLabel = "grazing angle (mrad)";
    figure.yLabel = "reflectivity";
    figure.logY = true;
    figure.series.push_back({"smooth surface", mrad, scan->smooth});
    if (rough) {
        figure.series.push_back({fmt::format("roughness {:.6g} Å (Névot–Croce)", request.roughness),
                                 mrad, scan->rough});
    }
    if (critical > 0 && critical >= mrad.front() && critical <= mrad.back()) {
        figure.markers.push_back({critical, "critical angle"});
    }
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

CommandResult runMirror(const MirrorOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    return renderResults(mirrorResults(o, context), o.output.format);
}

} // namespace

TableOutcome mirrorResults(const MirrorOptions& o, const CommandContext& context) {
    Outcome<MirrorRequest, Failure> parsed = parseMirror(o, context);
    if (!parsed) {
        return TableOutcome::failure(parsed.error());
    }
    MirrorRequest& request = *parsed;
    if (request.medium) {
        const SurfaceRequest surface{std::move(*request.medium), std::move(request.radiation),
                                     std::move(request.angles), request.angle, request.roughness};
        if (request.energy) {
            return presentSurfaceEnergyScan(surfaceEnergyScan(surface), surface, request.rough,
                                            o.output, context);
        }
        return presentSurfaceAngleScan(surfaceAngleScan(surface), surface, request.rough, o.output,
                                       context);
    }
    const LayeredMirror& mirror = *request.stack;
    if (request.energy) {
        return presentStackEnergyScan(stackEnergyScan(mirror, request.radiation, request.angle),
                                      mirror, request.angle, o.scans.stack, o.output, context);
    }
    const Radiation& radiation = request.radiation.front();
    int highest = 1;
    for (int order : request.orders) {
        highest = std::max(highest, order);
    }
    StackAngleScan scan = stackAngleScan({mirror, radiation, request.angles, highest});
    if (request.orders.empty()) {
        return presentStackAngleScan(std::move(scan), mirror, radiation, o.scans.stack, o.output,
                                     context);
    }
    const Outcome<StackPeaks, std::string> peaks = stackPeaks(mirror, radiation, request.orders);
    if (!peaks) {
        return TableOutcome::failure(
            calculationError(quoted("--peaks", o.scans.peaks) + ": " + peaks.error() +
                             ": expected orders whose peaks lie below 90 degrees"));
    }
    return presentStackPeaks(*peaks, scan, mirror, radiation, o.scans.stack, o.output, context);
}

CurveDefinition defineMirrorCurve(CLI::App& curve) {
    auto options = std::make_shared<MirrorOptions>();
    CLI::App* m = curve.add_subcommand(
        "mirror", "Fresnel reflectivity of a compound's flat surface against the grazing angle, "
                  "optionally with a Nevot-Croce roughness");
    m->footer(std::string(UNITS_HELP) +
              "\n\nExample:\n  xtalyx curve mirror --crystal Au --energy 8keV --roughness 5 "
              "--plot au.svg");
    // The options are defined when the curve is chosen, not for every curve.
    m->preparse_callback([m, options](std::size_t) {
        addCrystalOptions(*m, options->crystal, CrystalUse::Medium);
        options->crystal.atoms = CellAtoms::Counted; // the composition, cell and density
        addContentOptions(*m, options->content);
        addRadiationOptions(*m, options->radiation);
        m->add_option(
             "--angles", options->angles,
             "Grazing angles start:stop:step with their unit (0:10:0.02mrad, 0.1:0.5:0.1deg), "
             "up to 100 mrad (default 0 to 3 critical angles in 300 steps)")
            ->type_name("RANGE");
        m->add_option(
             "--roughness", options->roughness,
             "rms roughness sigma of the surface (a bare number in A, or with its unit): a "
             "second column R_rough")
            ->type_name("LENGTH");
        addMirrorScanOptions(*m, options->scans);
        addOutputOptions(*m, options->output);
    });

    return {m, [options](const CommandContext& context) { return runMirror(*options, context); }};
}

} // namespace xtalyx
