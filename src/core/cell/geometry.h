#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cell/cell.h"
#include "math/math.h"

namespace xtalyx {

// Miller indices of a plane or a reflection.
struct Miller {
    int64_t h = 0, k = 0, l = 0;
};

// Radians; not-a-number for a zero vector.
double angleBetweenVectors(const Vec3& u, const Vec3& v);

// Spacing of the planes (h k l) in Angstrom, 2 pi / |h a* + k b* + l c*|, from
// the rows of the reciprocal lattice (with 2 pi); infinite for (0 0 0).
double spacing(const Mat33& reciprocal, double h, double k, double l);
inline double spacing(const Cell& cell, const Miller& m) {
    return spacing(cell.reciprocal, static_cast<double>(m.h), static_cast<double>(m.k),
                   static_cast<double>(m.l));
}

// sin(theta) / lambda = 1 / (2 d), in 1/Angstrom.
inline double sinThetaOverLambda(double d) {
    return 1 / (2 * d);
}

// First-order Bragg angle in radians from lambda = 2 d sin(theta); none when
// lambda exceeds 2 d. A not-a-number spacing gives a not-a-number angle.
std::optional<double> braggAngleAt(double wavelength, double d);
// The spacing that reflects `wavelength` at the Bragg angle `theta` (radians),
// lambda / (2 sin theta).
double spacingAtBraggAngle(double wavelength, double theta);

// Cosine of the angle between the normals of two planes from the reciprocal
// metric (without 2 pi); not-a-number for a zero plane.
double planeCosine(const Mat33& reciprocalMetric, const Miller& p, const Miller& q);
// The same cosine from the Cartesian reciprocal vectors (a check of the metric).
double planeCosineFromVectors(const Mat33& reciprocal, const Miller& p, const Miller& q);

// The angle between two planes as the one-shot commands report it, radians:
// between the normals in [0, pi] with the cosine held to [-1, 1], so that
// parallel planes give 0 and not a rounding not-a-number; and between the
// planes themselves, folded to [0, pi/2] (foldedToAcute). Both not-a-number
// for a zero plane.
struct PlaneAngle {
    double normals = 0;
    double acute = 0;
};
PlaneAngle planeAngle(const Cell& cell, const Miller& p, const Miller& q);

// An angle between plane normals folded to the acute angle between the
// planes: straight - x above half of `straight` (180 for degrees, as the
// angle dialogue folds, pi for radians).
double foldedToAcute(double angle, double straight);

// The sign variants of a plane in the order of the angle dialogue: signs -
// then +, h outermost, l innermost; a zero index only with +.
std::vector<Miller> signVariants(const Miller& m);

} // namespace xtalyx
