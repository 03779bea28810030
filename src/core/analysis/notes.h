#pragma once

// The sentences front ends show beside a reflection's numbers, so that every
// front end says the same: why a geometry has no two-beam case, and what
// the two-beam numbers rest on where the usual form does not hold.

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "diffraction/reflection.h"

namespace xtalyx {

// "no Bragg case: theta_B = 5.6735 deg is below the asymmetry 20 deg, the
// beams would pass through opposite faces". Angles in radians.
std::string geometryProblemText(GeometryProblem problem, double braggAngle, double asymmetry,
                                Geometry geometry);

// The conditions of doc/physics.md's "Validity" that hold for the
// reflection, one sentence each (none for the usual form of a thick crystal).
std::vector<std::string> twoBeamNotes(const BraggReflection& b);

// The sentences of a deformed crystal's rows, in place of twoBeamNotes: the
// bent plate (radii, elastic constants, the cut of a cubic crystal in its
// indices, the strain's ratios), the strain profile, and the solver with how
// far the Bragg condition moves through the plate.
std::vector<std::string> deformedNotes(const DeformedReport& report,
                                       const CrystalDeformation& deformation, const Cell& cell);

} // namespace xtalyx
