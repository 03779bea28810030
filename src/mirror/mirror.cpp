#include "mirror/mirror.h"

#include <cmath>
#include <limits>

namespace xtalyx {

namespace {

constexpr double PI = 3.14159265358979323846;

} // namespace

double criticalAngle(double delta) {
    return std::sqrt(2 * delta);
}

std::complex<double> mirrorAmplitude(const MirrorSurface& surface, double alpha) {
    if (!(alpha >= 0) || !std::isfinite(alpha))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // z-component of the refracted wave vector over k. With beta >= 0 the argument lies in
    // the upper half plane and the principal root has Im q >= 0 and Re q >= 0: the wave
    // exp(i k q z) decays into the material and carries energy inward, so |r| <= 1 (the
    // other root, -q, would give 1/|r|). Below the critical angle of a lossless surface q is
    // i sqrt(2 delta - alpha^2) and |r| = 1; as alpha -> 0, r -> -1. With n = 1 - delta - i beta
    // Snell's law gives sqrt(n^2 - cos^2 alpha) ~ conj(q) (waves exp(i(wt - kz))); r is then
    // conj(r) and R the same.
    const std::complex<double> q =
        std::sqrt(std::complex<double>(alpha * alpha - 2 * surface.delta, 2 * surface.beta));
    const std::complex<double> sum = alpha + q;
    if (sum == 0.0) // alpha = 0 on vacuum: no interface
        return 0.0;
    std::complex<double> r = (alpha - q) / sum;
    if (surface.roughness > 0) {
        // Nevot & Croce, Rev. Phys. Appl. 15 (1980) 761: exp(-2 kz0 kz1 sigma^2).
        const double k = 2 * PI / surface.wavelength;
        r *= std::exp(-2 * k * k * alpha * q * surface.roughness * surface.roughness);
    }
    return r;
}

double mirrorReflectivity(const MirrorSurface& surface, double alpha) {
    return std::norm(mirrorAmplitude(surface, alpha));
}

MirrorCurve mirrorCurve(const MirrorSurface& surface, double from, double to, int points) {
    MirrorCurve curve;
    if (points < 1)
        return curve;
    curve.alpha.reserve(points);
    curve.reflectivity.reserve(points);
    const double step = points > 1 ? (to - from) / (points - 1) : 0;
    for (int i = 0; i < points; ++i) {
        // The last angle is `to` itself, not from + (points - 1) * step rounded.
        const double alpha = points > 1 && i == points - 1 ? to : from + i * step;
        curve.alpha.push_back(alpha);
        curve.reflectivity.push_back(mirrorReflectivity(surface, alpha));
    }
    return curve;
}

} // namespace xtalyx
