#include "calculation/rocking.h"

namespace xtalyx {

Outcome<RockingResult, RockingFailure> rockingCurveOf(const RockingRequest& request) {
    using Result = Outcome<RockingResult, RockingFailure>;
    const Outcome<ReflectionReport> report =
        analyseReflection(request.crystal, request.hkl, request.cut);
    if (!report) {
        return Result::failure({RockingRefusal::Failed, {}, report.error()});
    }
    const ReflectionReport& r = *report;
    std::optional<RockingRefusal> refusal;
    if (!r.braggAngle) {
        refusal = RockingRefusal::Unreachable;
    } else if (r.geometryProblem) {
        refusal = RockingRefusal::Geometry;
    } else if (r.forbidden) {
        refusal = RockingRefusal::Forbidden;
    } else if (r.weak || !r.bragg) {
        refusal = RockingRefusal::Weak;
    }
    if (refusal) {
        return Result::failure({*refusal, r, {}});
    }
    const BraggReflection& b = *r.bragg;
    return RockingResult{r, rockingCurve(b, rockingWindow(b, request.widths, request.variable),
                                         request.points, request.variable)};
}

} // namespace xtalyx
