#pragma once

#include <complex>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// One Bragg reflection of a thick perfect crystal in the two-beam dynamical
// theory, in the program's conventions (doc/physics.md, after A. Authier,
// Dynamical Theory of X-ray Diffraction (2001) ch. 4-5, W. H. Zachariasen,
// Theory of X-ray Diffraction in Crystals (1945) ch. 3, and Als-Nielsen &
// McMorrow, Elements of Modern X-ray Physics (2nd ed.) ch. 6).
// Angles and widths in radians, lengths in Angstrom.

// chi_h = -r_e lambda^2 F_h / (pi V). With F = sum f exp(+2 pi i h.x) and
// f'' > 0 this gives Im chi_0 < 0 and 1 - n = delta + i beta = -chi_0 / 2.
struct Susceptibilities {
    std::complex<double> chi0, chih, chihbar;
};
// volume in cubic Angstrom, wavelength in Angstrom.
Susceptibilities susceptibilities(double volume, double wavelength, std::complex<double> f0,
                                  std::complex<double> fh, std::complex<double> fhbar);

struct BraggInput {
    double volume = 0;     // cell volume, cubic Angstrom
    double wavelength = 0; // Angstrom
    double braggAngle = 0; // theta_B, radians, in (0, pi/2)
    std::complex<double> f0, fh, fhbar;
    // phi: angle between surface and planes, radians, |phi| < theta_B. The
    // beam comes in at theta_B - phi to the surface and leaves at theta_B + phi.
    double asymmetry = 0;
};

enum class Polarisation { Sigma, Pi };

// The quantities that depend on the polarisation.
struct PolarisedWidths {
    double factor = 1;           // C: 1 (sigma), |cos 2 theta_B| (pi)
    double darwinWidth = 0;      // full width of total reflection, symmetric case
    double incidenceWidth = 0;   // the same seen by the incident beam: w / sqrt|b|
    double exitWidth = 0;        // and by the reflected beam: w sqrt|b|
    double extinctionLength = 0; // Angstrom; infinite when chi_h chi_-h = 0
    double peakReflectivity = 0; // largest R of the curve
    double peakOffset = 0;       // theta - theta_B at that peak
    double fwhm = 0;             // full width at half maximum of R (incidence angle)
    double fwhmCentre = 0;       // midpoint of the two half-maximum crossings
};

struct BraggReflection {
    BraggInput input;
    Susceptibilities chi;
    double asymmetryFactor = -1;      // b = -sin(theta_B - phi) / sin(theta_B + phi)
    double refractionShift = 0;       // centre of the curve, theta - theta_B
    double absorptionCoefficient = 0; // mu = -2 pi Im chi_0 / lambda, 1/Angstrom
    double absorptionLength = 0;      // 1 / mu, Angstrom
    PolarisedWidths sigma, pi;
    const PolarisedWidths& widths(Polarisation p) const {
        return p == Polarisation::Sigma ? sigma : pi;
    }
};

// Fails (with a sentence) when the volume or wavelength is not positive, the
// Bragg angle lies outside (0, pi/2) or |phi| >= theta_B (no Bragg case).
// A vanishing chi_h chi_-h (Si 222 with spherical atoms) is no failure: its
// widths and reflectivity are 0 and its extinction length infinite.
Outcome<BraggReflection> braggReflection(const BraggInput& input);

// R at an incidence angle theta = theta_B + offset.
double reflectivity(const BraggReflection& r, Polarisation p, double offset);

// R sampled at `points` evenly spaced offsets over refractionShift +- half
// `window` (at least 2 points); unpolarised = (sigma + pi) / 2.
struct RockingCurve {
    std::vector<double> offset; // theta - theta_B, radians
    std::vector<double> sigma, pi, unpolarised;
};
RockingCurve rockingCurve(const BraggReflection& r, double window, int points);

// The window of a few Darwin widths the curve is usually shown over:
// `widths` times the larger incidence width of sigma, or a small angle when it is 0.
double rockingWindow(const BraggReflection& r, double widths);

} // namespace xtalyx
