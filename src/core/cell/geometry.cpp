#include "cell/geometry.h"

#include <cmath>

#include "units/units.h"

namespace xtalyx {

namespace {

// h a* + k b* + l c*
Vec3 reciprocalVector(const Mat33& reciprocal, double h, double k, double l) {
    return (h * reciprocal.row(0) + k * reciprocal.row(1)) + l * reciprocal.row(2);
}

Vec3 indexVector(const Miller& m) {
    return {static_cast<double>(m.h), static_cast<double>(m.k), static_cast<double>(m.l)};
}

} // namespace

double angleBetweenVectors(const Vec3& u, const Vec3& v) {
    const double p = dot(u, v);
    const double q = static_cast<double>(normExtended(v) * normExtended(u));
    return std::acos(p / q);
}

double spacing(const Mat33& reciprocal, double h, double k, double l) {
    return static_cast<double>(TWO_PI / normExtended(reciprocalVector(reciprocal, h, k, l)));
}

std::optional<double> braggAngleAt(double wavelength, double d) {
    const double x = wavelength / (2 * d);
    if (std::fabs(x) > 1) {
        return std::nullopt;
    }
    return std::asin(x);
}

double spacingAtBraggAngle(double wavelength, double theta) {
    return wavelength / (2 * std::sin(theta));
}

double planeCosine(const Mat33& reciprocalMetric, const Miller& p, const Miller& q) {
    const Vec3 p1 = indexVector(p);
    const Vec3 p2 = indexVector(q);
    const Vec3 u = reciprocalMetric * p1;
    const double numerator = dot(p2, u);
    const double f1 = dot(p1, u);
    const double f2 = dot(p2, reciprocalMetric * p2);
    return numerator / std::sqrt(f1 * f2);
}

double planeCosineFromVectors(const Mat33& reciprocal, const Miller& p, const Miller& q) {
    const Vec3 g1 = reciprocalVector(reciprocal, static_cast<double>(p.h), static_cast<double>(p.k),
                                     static_cast<double>(p.l));
    const Vec3 g2 = reciprocalVector(reciprocal, static_cast<double>(q.h), static_cast<double>(q.k),
                                     static_cast<double>(q.l));
    return static_cast<double>(dotExtended(g1, g2) /
                               std::sqrt(dotExtended(g1, g1) * dotExtended(g2, g2)));
}

PlaneAngle planeAngle(const Cell& cell, const Miller& p, const Miller& q) {
    const double c = planeCosine(cell.reciprocalMetric, p, q);
    PlaneAngle angle;
    angle.normals = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
    angle.acute = foldedToAcute(angle.normals, PI);
    if (std::isnan(c)) {
        angle.normals = angle.acute = c;
    }
    return angle;
}

double foldedToAcute(double angle, double straight) {
    return angle > straight / 2 ? straight - angle : angle;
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
