#include "calculation/rocking.h"

#include "calculation/inputs.h"
#include "cost/cost.h"

namespace xtalyx {

Outcome<RockingResult, RockingFailure> rockingCurveOf(const RockingRequest& request) {
    using Result = Outcome<RockingResult, RockingFailure>;
    const auto failed = [](RockingRefusal refusal, const std::string& message) {
        return Result::failure({refusal, {}, message});
    };
    CrystalCut cut = request.cut;
    if (cut.mosaic && !cut.mosaic->attenuation && !request.attenuation.elements.empty()) {
        const Outcome<std::optional<Attenuation>, std::string> total =
            totalAttenuation(request.attenuation, request.content, request.density,
                             energyFromWavelength(request.crystal.wavelength));
        if (!total) {
            return failed(RockingRefusal::Failed, total.error());
        }
        cut = cutAtEnergy(cut, *total);
    }
    const Outcome<ReflectionReport> report = analyseReflection(request.crystal, request.hkl, cut);
    if (!report) {
        return failed(RockingRefusal::Failed, report.error());
    }
    const ReflectionReport& r = *report;
    std::optional<RockingRefusal> refusal;
    if (!r.braggAngle) {
        refusal = RockingRefusal::Unreachable;
    } else if (r.geometryProblem) {
        refusal = RockingRefusal::Geometry;
    } else if (r.forbidden) {
        refusal = RockingRefusal::Forbidden;
    } else if (r.weak || (!r.bragg && !r.mosaic)) {
        refusal = RockingRefusal::Weak;
    }
    if (refusal) {
        return Result::failure({*refusal, r, {}});
    }
    if (r.mosaic) {
        return RockingResult{
            r,
            mosaicRockingCurve(*r.mosaic, mosaicWindow(*r.mosaic, request.widths, request.variable),
                               request.points, request.variable)};
    }
    if (r.deformed) {
        const DeformedCrystal& c = r.deformed->crystal;
        const ScanWindow window = deformedWindow(c, request.widths, request.variable);
        if (const std::optional<Refusal> refused =
                weighTakagiTaupin(deformedCurveWork(c, window, request.points, request.variable),
                                  "fewer {points}, a narrower {window}, a thinner plate or a "
                                  "larger radius")) {
            return Result::failure({RockingRefusal::Refused, r, refused->text});
        }
        Outcome<RockingCurve> curve =
            deformedRockingCurve(c, window, request.points, request.variable);
        if (!curve) {
            return failed(RockingRefusal::Failed, curve.error());
        }
        return RockingResult{r, std::move(*curve)};
    }
    const BraggReflection& b = *r.bragg;
    return RockingResult{r, rockingCurve(b, rockingWindow(b, request.widths, request.variable),
                                         request.points, request.variable)};
}

} // namespace xtalyx
