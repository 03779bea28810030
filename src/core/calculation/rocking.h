#pragma once

// The reflectivity curve of one reflection of a crystal, perfect, mosaic or
// deformed, against theta - theta_B or the photon energy (xtalyx curve rocking).

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "attenuation/attenuation.h"
#include "diffraction/reflection.h"
#include "formula/formula.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct RockingRequest {
    ScatteringCrystal crystal; // at the curve's wavelength
    Miller hkl;
    CrystalCut cut; // with its mosaic or deformed crystal
    ScanVariable variable = ScanVariable::Angle;
    // The scan's width and its number of points: in Darwin widths
    // (rockingWindow); of a mosaic crystal in the larger of its curve's FWHM and
    // the spread (mosaicWindow); of a deformed one in the flat crystal's widths
    // beyond the range its deformation spans (deformedWindow).
    double widths = 6;
    int points = 401;
    // For a mosaic crystal without an attenuation of its own: the total
    // attenuation of the cell's atoms at its density (an empty table: the
    // photoabsorption).
    std::vector<FormulaPart> content;
    double density = 0; // g/cm^3
    AttenuationTable attenuation;
};

struct RockingResult {
    ReflectionReport report; // with its two-beam case, or its mosaic or deformed crystal
    RockingCurve curve;
};

// Why a reflection has no curve: it cannot be reached (lambda > 2d), the cut
// cannot have its Bragg angle, the space group forbids it, it is weak, the
// solver's work lies beyond its limit (Refused, weighed before it began), or
// the crystal cannot be (Failed).
enum class RockingRefusal { Unreachable, Geometry, Forbidden, Weak, Refused, Failed };

struct RockingFailure {
    RockingRefusal refusal = RockingRefusal::Failed;
    ReflectionReport report;
    std::string message; // of Failed, and of Refused the cost model's Refusal text
};

Outcome<RockingResult, RockingFailure> rockingCurveOf(const RockingRequest& request);

} // namespace xtalyx
