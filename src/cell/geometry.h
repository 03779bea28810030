#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cell/cell.h"
#include "linalg/matrix.h"
#include "linalg/vector.h"

namespace xtalyx {

// Miller indices of a plane or a reflection.
struct Miller {
    int64_t h = 0, k = 0, l = 0;
};

// Radians; not-a-number for a zero vector.
double angleBetweenVectors(const Vector& u, const Vector& v);

// Spacing of the planes (h k l) in Angstrom, 2 pi / |h a* + k b* + l c*|, from
// the rows of the reciprocal lattice (with 2 pi); infinite for (0 0 0).
double spacing(const Matrix& reciprocal, double h, double k, double l);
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
std::optional<double> braggAngle(double wavelength, double d);

// Cosine of the angle between the normals of two planes from the reciprocal
// metric (without 2 pi); not-a-number for a zero plane.
double planeCosine(const Matrix& reciprocalMetric, const Miller& p, const Miller& q);
// Its angle, radians in [0, pi].
double angleBetweenPlanes(const Matrix& reciprocalMetric, const Miller& p, const Miller& q);
inline double angleBetweenPlanes(const Cell& cell, const Miller& p, const Miller& q) {
    return angleBetweenPlanes(cell.reciprocalMetric, p, q);
}

// The same cosine from the Cartesian reciprocal vectors (a check of the metric).
double planeCosineFromVectors(const Matrix& reciprocal, const Miller& p, const Miller& q);

} // namespace xtalyx

namespace xtalyx {

// The angle between two planes as the one-shot commands report it, radians:
// between the normals in [0, pi] with the cosine held to [-1, 1], so that
// parallel planes give 0 and not a rounding not-a-number; and between the
// planes themselves, folded to [0, pi/2] as the angle dialogue shows it.
// Both not-a-number for a zero plane.
struct PlaneAngle {
    double normals = 0;
    double acute = 0;
};
PlaneAngle planeAngle(const Cell& cell, const Miller& p, const Miller& q);

// The sign variants of a plane in the order of the angle dialogue: signs -
// then +, h outermost, l innermost; a zero index only with +.
std::vector<Miller> signVariants(const Miller& m);

} // namespace xtalyx
