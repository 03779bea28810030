#pragma once

#include <cstdint>
#include <string>

#include "linalg/matrix.h"
#include "linalg/vector.h"

// The crystal of the run. Rows of directLattice are a, b, c in Angstrom (a
// along +x, b in the xy plane); rows of reciprocalLattice are a*, b*, c* with
// the factor 2 pi (1/Angstrom); reciprocalMetric is the transposed inverse of
// directLattice times its inverse, filled by the interplanar-angle mode.
// All three are 3 x 3 from before main runs until the process ends.
extern Matrix directLattice;
extern Matrix reciprocalLattice;
extern Matrix reciprocalMetric;

// "Crystal system:\t<name>" and the six parameters in degrees, for the results file.
extern std::string crystalSystemLine;
extern std::string latticeParametersLine;

// Set by the driver when the debug option is given; makes angleBetweenPlanes
// print its two diagnostic lines.
extern bool debugMode;

// Asks for the crystal system and lattice parameters, echoes them, fills the
// direct and reciprocal lattice and both describing texts, and returns the
// cell volume in cubic Angstrom. A degenerate cell ends the program (inverse).
double enterLattice();

// The Bragg angle of planes that cannot reflect the wavelength (1000 pi).
constexpr double NO_DIFFRACTION_ANGLE = 3141.592653589793;

// Radians; not-a-number for a zero vector.
double angleBetweenVectors(const Vector& u, const Vector& v);
// Spacing of the planes (h k l) in Angstrom; infinite for (0 0 0).
double interplanarDistance(int32_t h, int32_t k, int32_t l);
// First-order Bragg angle in radians; 0 for (0 0 0) with d left untouched,
// NO_DIFFRACTION_ANGLE when lambda / 2d exceeds 1. Otherwise d receives the spacing.
double braggAngle(double lambda, int32_t h, int32_t k, int32_t l, double& d);
// Angle between the plane normals from reciprocalMetric, radians in [0, pi].
// 64-bit indices, so that the sign variants of any 32-bit index can be formed.
double angleBetweenPlanes(int64_t h1, int64_t k1, int64_t l1, int64_t h2, int64_t k2, int64_t l2);
