#include <cmath>
#include <iostream>

#include "lattice/lattice.h"
#include "linalg/linalg.h"

bool debugMode = false;

namespace {

// h a* + k b* + l c*
Vector reciprocalVector(double h, double k, double l) {
    const Vector& aStar = *reciprocalLattice.rows[0];
    const Vector& bStar = *reciprocalLattice.rows[1];
    const Vector& cStar = *reciprocalLattice.rows[2];
    return (h * aStar + k * bStar) + l * cStar;
}

Vector metricTimes(const Vector& p) {
    return Vector(static_cast<double>(dot(*reciprocalMetric.rows[0], p)),
                  static_cast<double>(dot(*reciprocalMetric.rows[1], p)),
                  static_cast<double>(dot(*reciprocalMetric.rows[2], p)));
}

Vector indexVector(int64_t h, int64_t k, int64_t l) {
    return Vector(static_cast<double>(h), static_cast<double>(k), static_cast<double>(l));
}

} // namespace

double angleBetweenVectors(const Vector& u, const Vector& v) {
    const double p = static_cast<double>(dot(u, v));
    const double q = static_cast<double>(norm(v) * norm(u));
    return std::acos(p / q);
}

double interplanarDistance(int32_t h, int32_t k, int32_t l) {
    return static_cast<double>(TWO_PI / norm(reciprocalVector(h, k, l)));
}

double braggAngle(double lambda, int32_t h, int32_t k, int32_t l, double& d) {
    if (h == 0 && k == 0 && l == 0) {
        return 0;
    }
    d = interplanarDistance(h, k, l);
    const double x = lambda / (2 * d);
    if (std::fabs(x) > 1) {
        return NO_DIFFRACTION_ANGLE;
    }
    return std::asin(x);
}

double angleBetweenPlanes(int64_t h1, int64_t k1, int64_t l1, int64_t h2, int64_t k2, int64_t l2) {
    if (debugMode) {
        // The same cosine from the reciprocal vectors, to check the metric against.
        const Vector g1 = reciprocalVector(static_cast<double>(h1), static_cast<double>(k1),
                                           static_cast<double>(l1));
        const Vector g2 = reciprocalVector(static_cast<double>(h2), static_cast<double>(k2),
                                           static_cast<double>(l2));
        const double x1 =
            static_cast<double>(dot(g1, g2) / std::sqrt(normSquared(g1) * normSquared(g2)));
        std::cout << "Testing purposes: first x=" << x1 << std::endl;
    }
    const Vector p1 = indexVector(h1, k1, l1);
    const Vector p2 = indexVector(h2, k2, l2);
    const Vector u = metricTimes(p1);
    const double numerator = static_cast<double>(dot(p2, u));
    const double f1 = static_cast<double>(dot(p1, u));
    const double f2 = static_cast<double>(dot(p2, metricTimes(p2)));
    const double x = numerator / std::sqrt(f1 * f2);
    if (debugMode) {
        std::cout << "Testing purposes: second x=" << x << std::endl;
    }
    return std::acos(x);
}
