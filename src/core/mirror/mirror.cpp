#include "mirror/mirror.h"

#include <cmath>
#include <limits>

#include "units/units.h"

namespace xtalyx {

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

std::vector<double> mirrorCurve(const MirrorSurface& surface, const std::vector<double>& alpha) {
    std::vector<double> reflectivity;
    reflectivity.reserve(alpha.size());
    for (double a : alpha) {
        reflectivity.push_back(mirrorReflectivity(surface, a));
    }
    return reflectivity;
}

} // namespace xtalyx
