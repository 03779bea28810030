#pragma once

#include <complex>
#include <vector>

namespace xtalyx {

// A flat, semi-infinite surface seen by X-rays at grazing incidence.
struct MirrorSurface {
    double delta = 0;      // 1 - n = delta + i beta
    double beta = 0;       // beta >= 0 for an absorbing material
    double roughness = 0;  // Nevot-Croce rms roughness sigma, Angstrom; 0 for a perfect surface
    double wavelength = 0; // Angstrom; used only when roughness > 0
};

// Fresnel amplitude reflection coefficient at the grazing angle alpha (radians, small),
// in the small-angle form q = sqrt(alpha^2 - 2 delta + 2 i beta), r = (alpha - q)/(alpha + q),
// times the Nevot-Croce factor exp(-2 k^2 alpha q sigma^2), k = 2 pi / lambda.
// NaN for a negative or non-finite alpha.
std::complex<double> mirrorAmplitude(const MirrorSurface& surface, double alpha);

// Reflectivity R = |r|^2 of the amplitude above, between 0 and 1.
double mirrorReflectivity(const MirrorSurface& surface, double alpha);

// R at each of the grazing angles `alpha` (radians).
std::vector<double> mirrorCurve(const MirrorSurface& surface, const std::vector<double>& alpha);

} // namespace xtalyx
