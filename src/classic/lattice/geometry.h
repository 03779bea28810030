#pragma once

#include <cstdint>

#include "cell/geometry.h"

namespace xtalyx {

// The diffraction geometry of the classic dialogue, over its global lattice.

// Set by the driver when the debug option is given; makes angleBetweenPlanes
// print its two diagnostic lines.
extern bool debugMode;

// The Bragg angle of planes that cannot reflect the wavelength (1000 pi).
constexpr double NO_DIFFRACTION_ANGLE = 3141.592653589793;

// angleBetweenVectors is the core's (cell/geometry.h).
// Spacing of the planes (h k l) in Angstrom; infinite for (0 0 0).
double interplanarDistance(int32_t h, int32_t k, int32_t l);
// First-order Bragg angle in radians; 0 for (0 0 0) with d left untouched,
// NO_DIFFRACTION_ANGLE when lambda / 2d exceeds 1. Otherwise d receives the spacing.
double braggAngle(double lambda, int32_t h, int32_t k, int32_t l, double& d);
// Angle between the plane normals from reciprocalMetric, radians in [0, pi].
// 64-bit indices, so that the sign variants of any 32-bit index can be formed.
double angleBetweenPlanes(int64_t h1, int64_t k1, int64_t l1, int64_t h2, int64_t k2, int64_t l2);

} // namespace xtalyx
