#include "commands/crystal_cut.h"

#include <cmath>

#include "commands/options.h"
#include "cost/cost.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

void addCutOptions(CLI::App& app, CutOptions& options) {
    app.add_option("--asymmetry", options.asymmetry,
                   "Angle between surface and planes, -90 to 90 degrees (a bare number in "
                   "degrees); the beam meets the surface at theta_B - angle (positive: grazing "
                   "incidence). Default 0, the symmetric Bragg case; with --geometry laue 90, the "
                   "symmetric Laue case")
        ->type_name("ANGLE");
    app.add_option("--geometry", options.geometry,
                   "bragg (default: the reflected beam leaves through the entrance surface, "
                   "|asymmetry| below theta_B) or laue (it leaves through the back of a plate, "
                   "|asymmetry| above theta_B; needs --thickness)")
        ->type_name("CASE");
    app.add_option("--thickness", options.thickness,
                   "Thickness of a plate with its unit, A, pm, nm, um, mm, cm or m (100um, "
                   "0.5mm); default a thick crystal (Bragg case)")
        ->type_name("LENGTH");
    app.add_option("--polarisation", options.polarisation,
                   "Degree P of linear polarisation of the beam, -1 to 1 (1 sigma, 0 "
                   "unpolarised, -1 pi): the beam's R = (1+P)/2 R_sigma + (1-P)/2 R_pi")
        ->type_name("P");
}

Outcome<CrystalCut, Failure> resolveCut(const CutOptions& o) {
    using Result = Outcome<CrystalCut, Failure>;
    CrystalCut cut;
    const std::string geometry = lowerCase(trimmed(o.geometry));
    if (geometry == "bragg") {
        cut.geometry = Geometry::Bragg;
    } else if (geometry == "laue") {
        cut.geometry = Geometry::Laue;
    } else {
        return Result::failure(
            usageError(quoted("--geometry", o.geometry) + ": expected bragg or laue"));
    }
    cut.asymmetry = (cut.geometry == Geometry::Laue ? 90 : 0) * DEG_TO_RAD;
    if (!o.asymmetry.empty()) {
        const Outcome<double, QuantityFailure> phi = readQuantity(o.asymmetry, fields::ASYMMETRY);
        if (!phi) {
            return Result::failure(usageError("--asymmetry " + phi.error().message));
        }
        cut.asymmetry = *phi;
    }
    if (!o.thickness.empty()) {
        const Outcome<double, QuantityFailure> t = readQuantity(o.thickness, fields::THICKNESS);
        if (!t) {
            return Result::failure(usageError("--thickness " + t.error().message));
        }
        cut.thickness = *t;
    }
    if (!o.thickness.empty()) {
        if (const std::optional<Refusal> refused = weighThickness(cut.thickness)) {
            return Result::failure(
                usageError(quoted("--thickness", o.thickness) + ": " + refusalMessage(*refused)));
        }
    }
    if (!o.polarisation.empty() && (!readNumber(o.polarisation, cut.polarisationDegree) ||
                                    !(std::fabs(cut.polarisationDegree) <= 1))) {
        return Result::failure(usageError(
            quoted("--polarisation", o.polarisation) +
            ": expected the degree of linear polarisation from -1 to 1 (1 sigma, 0 unpolarised)"));
    }
    return cut;
}

} // namespace xtalyx
