#include "commands/crystal_cut.h"

#include <cmath>

#include "commands/options.h"
#include "cost/cost.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// A length with its unit, nm, um (or µm) or mm, in Angstrom.
bool readThickness(const std::string& text, double& angstrom) {
    static const struct {
        const char* unit;
        double scale;
    } units[] = {{"nm", ANGSTROM_PER_NANOMETRE},
                 {"um", ANGSTROM_PER_MICROMETRE},
                 {"\xc2\xb5m", ANGSTROM_PER_MICROMETRE},
                 {"mm", ANGSTROM_PER_MILLIMETRE}};
    const std::string word = trimmed(text);
    for (const auto& u : units) {
        if (endsWithIgnoringCase(word, u.unit)) {
            double x = 0;
            const std::string number =
                trimmed(word.substr(0, word.size() - std::string(u.unit).size()));
            if (readNumber(number, x) && x > 0) {
                angstrom = x * u.scale;
                return std::isfinite(angstrom);
            }
            return false;
        }
    }
    return false;
}

} // namespace

void addCutOptions(CLI::App& app, CutOptions& options) {
    app.add_option("--asymmetry", options.asymmetry,
                   "Angle between surface and planes in degrees, -90 to 90; the beam meets the "
                   "surface at theta_B - angle (positive: grazing incidence). Default 0, the "
                   "symmetric Bragg case; with --geometry laue 90, the symmetric Laue case")
        ->type_name("DEG");
    app.add_option("--geometry", options.geometry,
                   "bragg (default: the reflected beam leaves through the entrance surface, "
                   "|asymmetry| below theta_B) or laue (it leaves through the back of a plate, "
                   "|asymmetry| above theta_B; needs --thickness)")
        ->type_name("CASE");
    app.add_option("--thickness", options.thickness,
                   "Thickness of a plate with its unit, nm, um or mm (100um, 0.5mm); default a "
                   "thick crystal (Bragg case)")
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
    double degrees = cut.geometry == Geometry::Laue ? 90 : 0;
    if (!o.asymmetry.empty() &&
        (!readNumber(o.asymmetry, degrees) || !(std::fabs(degrees) <= 90))) {
        return Result::failure(usageError(quoted("--asymmetry", o.asymmetry) +
                                          ": expected an angle in degrees between -90 and 90"));
    }
    cut.asymmetry = degrees * DEG_TO_RAD;
    if (!o.thickness.empty() && !readThickness(o.thickness, cut.thickness)) {
        return Result::failure(usageError(
            quoted("--thickness", o.thickness) +
            ": expected a positive thickness with its unit, as in 100um, 0.5mm or 200nm"));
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
