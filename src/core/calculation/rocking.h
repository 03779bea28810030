#pragma once

// The reflectivity curve of one reflection of a perfect crystal against
// theta - theta_B or the photon energy (xtalyx curve rocking).

#include <optional>
#include <string>

#include "analysis/analysis.h"
#include "diffraction/reflection.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct RockingRequest {
    ScatteringCrystal crystal; // at the curve's wavelength
    Miller hkl;
    CrystalCut cut;
    ScanVariable variable = ScanVariable::Angle;
    // The scan's width in Darwin widths (rockingWindow) and its number of points.
    double widths = 6;
    int points = 401;
};

struct RockingResult {
    ReflectionReport report; // with its two-beam case
    RockingCurve curve;
};

// Why a reflection has no curve: it cannot be reached (lambda > 2d), the cut
// cannot have its Bragg angle, the space group forbids it, or it is weak.
enum class RockingRefusal { Unreachable, Geometry, Forbidden, Weak, Failed };

struct RockingFailure {
    RockingRefusal refusal = RockingRefusal::Failed;
    ReflectionReport report;
    std::string message; // of Failed
};

Outcome<RockingResult, RockingFailure> rockingCurveOf(const RockingRequest& request);

} // namespace xtalyx
