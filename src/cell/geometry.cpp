#include "cell/geometry.h"

#include <cmath>

#include "linalg/constants.h"

namespace xtalyx {

namespace {

// h a* + k b* + l c*
Vector reciprocalVector(const Matrix& reciprocal, double h, double k, double l) {
    const Vector& aStar = *reciprocal.rows[0];
    const Vector& bStar = *reciprocal.rows[1];
    const Vector& cStar = *reciprocal.rows[2];
    return (h * aStar + k * bStar) + l * cStar;
}

Vector metricTimes(const Matrix& metric, const Vector& p) {
    return Vector(static_cast<double>(dot(*metric.rows[0], p)),
                  static_cast<double>(dot(*metric.rows[1], p)),
                  static_cast<double>(dot(*metric.rows[2], p)));
}

Vector indexVector(const Miller& m) {
    return Vector(static_cast<double>(m.h), static_cast<double>(m.k), static_cast<double>(m.l));
}

} // namespace

double angleBetweenVectors(const Vector& u, const Vector& v) {
    const double p = static_cast<double>(dot(u, v));
    const double q = static_cast<double>(norm(v) * norm(u));
    return std::acos(p / q);
}

double spacing(const Matrix& reciprocal, double h, double k, double l) {
    return static_cast<double>(TWO_PI / norm(reciprocalVector(reciprocal, h, k, l)));
}

std::optional<double> braggAngle(double wavelength, double d) {
    const double x = wavelength / (2 * d);
    if (std::fabs(x) > 1) {
        return std::nullopt;
    }
    return std::asin(x);
}

double planeCosine(const Matrix& reciprocalMetric, const Miller& p, const Miller& q) {
    const Vector p1 = indexVector(p);
    const Vector p2 = indexVector(q);
    const Vector u = metricTimes(reciprocalMetric, p1);
    const double numerator = static_cast<double>(dot(p2, u));
    const double f1 = static_cast<double>(dot(p1, u));
    const double f2 = static_cast<double>(dot(p2, metricTimes(reciprocalMetric, p2)));
    return numerator / std::sqrt(f1 * f2);
}

double angleBetweenPlanes(const Matrix& reciprocalMetric, const Miller& p, const Miller& q) {
    return std::acos(planeCosine(reciprocalMetric, p, q));
}

double planeCosineFromVectors(const Matrix& reciprocal, const Miller& p, const Miller& q) {
    const Vector g1 = reciprocalVector(reciprocal, static_cast<double>(p.h),
                                       static_cast<double>(p.k), static_cast<double>(p.l));
    const Vector g2 = reciprocalVector(reciprocal, static_cast<double>(q.h),
                                       static_cast<double>(q.k), static_cast<double>(q.l));
    return static_cast<double>(dot(g1, g2) / std::sqrt(normSquared(g1) * normSquared(g2)));
}

} // namespace xtalyx

namespace xtalyx {

PlaneAngle planeAngle(const Cell& cell, const Miller& p, const Miller& q) {
    const double c = planeCosine(cell.reciprocalMetric, p, q);
    PlaneAngle angle;
    angle.normals = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
    angle.acute = std::acos(std::fmin(1.0, std::fabs(c)));
    if (std::isnan(c)) {
        angle.normals = angle.acute = c;
    }
    return angle;
}

std::vector<Miller> signVariants(const Miller& m) {
    std::vector<Miller> variants;
    for (int sh = -1; sh <= 1; sh += 2) {
        for (int sk = -1; sk <= 1; sk += 2) {
            for (int sl = -1; sl <= 1; sl += 2) {
                if ((sh < 0 && m.h == 0) || (sk < 0 && m.k == 0) || (sl < 0 && m.l == 0)) {
                    continue;
                }
                variants.push_back({sh * m.h, sk * m.k, sl * m.l});
            }
        }
    }
    return variants;
}

} // namespace xtalyx
