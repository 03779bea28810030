// xtalyx curve mirror: Fresnel reflectivity of a flat surface against the grazing angle.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/mirror_scans.h"
#include "commands/quantity.h"
#include "mirror/mirror.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The default mirror sweep: 0 to 3 critical angles in steps of 1/100 of one.
constexpr double MIRROR_SPAN_CRITICAL_ANGLES = 3;
constexpr int MIRROR_STEPS_PER_CRITICAL_ANGLE = 100;

struct MirrorOptions {
    CrystalOptions crystal;
    ContentOptions content;
    RadiationOptions radiation;
    std::string angles;    // start:stop:step, mrad unless "deg" follows
    std::string roughness; // Angstrom
    OutputOptions output;
    MirrorScanOptions scans; // materials, layers and energy scans
};

CommandResult runMirror(const MirrorOptions& o, const CommandContext& context) {
    if (isMirrorScan(o.scans)) {
        return runMirrorScan(
            o.scans, {o.crystal, o.content, o.radiation, o.angles, o.roughness, o.output}, context);
    }
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    std::vector<double> angles;
    if (!o.angles.empty()) {
        const std::string wrong = readGrazingAngles(o.angles, angles);
        if (!wrong.empty()) {
            return CommandResult::failure(usageError(wrong));
        }
    }
    double roughness = 0;
    const bool rough = !o.roughness.empty();
    if (rough) {
        const std::string wrong = readRoughness(o.roughness, roughness);
        if (!wrong.empty()) {
            return CommandResult::failure(usageError(wrong));
        }
    }
    const Outcome<Medium, Failure> medium =
        resolveMedium(o.crystal, o.content, o.scans.material, context);
    if (!medium) {
        return CommandResult::failure(medium.error());
    }
    const Outcome<Radiation, Failure> radiation = oneRadiation(o.radiation);
    if (!radiation) {
        return CommandResult::failure(radiation.error());
    }
    const MediumAt at = mediumAt(*medium, *radiation);
    const ForwardOptics& f = at.optics;
    const std::string& note = at.note;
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
    if (!note.empty()) {
        table.columns.push_back({"note", "note", "", 0, true});
    }
    std::vector<double> alpha;
    for (double mrad : angles) {
        alpha.push_back(mrad / MILLIRADIAN_PER_RADIAN);
    }
    PlotSeries flat{"smooth surface", angles, mirrorCurve(smooth, alpha)};
    PlotSeries roughened{fmt::format("roughness {:.6g} Å (Névot–Croce)", roughness), {}, {}};
    if (rough) {
        roughened = {roughened.title, angles, mirrorCurve(surface, alpha)};
    }
    // The rows are made from the curves as they are written.
    table.source.count = angles.size();
    table.source.fill = [&](std::size_t i, std::vector<Value>& row) {
        row = {angles[i], alpha[i] * RAD_TO_DEG, flat.y[i]};
        if (rough) {
            row.push_back(roughened.y[i]);
        }
        if (!note.empty()) {
            row.push_back(note);
        }
    };
    CommandResult text = renderTable(std::move(table), *format);
    const std::string& name = medium->name;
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
    return withPlot(std::move(text), o.output, std::move(figure), context);
}

} // namespace

CurveDefinition defineMirrorCurve(CLI::App& curve) {
    auto options = std::make_shared<MirrorOptions>();
    CLI::App* m = curve.add_subcommand(
        "mirror", "Fresnel reflectivity of a compound's flat surface against the grazing angle, "
                  "optionally with a Nevot-Croce roughness");
    m->footer("Example:\n  xtalyx curve mirror --crystal Au --energy 8keV --roughness 5 "
              "--plot au.svg");
    // The options are defined when the curve is chosen, not for every curve.
    m->preparse_callback([m, options](std::size_t) {
        addCrystalOptions(*m, options->crystal);
        options->crystal.atoms = CellAtoms::Counted; // the composition, cell and density
        addContentOptions(*m, options->content);
        addRadiationOptions(*m, options->radiation);
        m->add_option(
             "--angles", options->angles,
             "Grazing angles start:stop:step in mrad (deg after a value for degrees), up to "
             "100 mrad (default 0 to 3 critical angles in 300 steps)")
            ->type_name("RANGE");
        m->add_option("--roughness", options->roughness,
                      "rms roughness sigma of the surface in A: a second column R_rough")
            ->type_name("A");
        addMirrorScanOptions(*m, options->scans);
        addOutputOptions(*m, options->output);
    });

    return {m, [options](const CommandContext& context) { return runMirror(*options, context); }};
}

} // namespace xtalyx
