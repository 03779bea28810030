#include "diffraction/reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using complex = std::complex<double>;

// The coupling |C| sqrt|b| sqrt(chi_h chi_-h) that scales the deviation
// parameter, and whether it vanishes.
complex coupling(const BraggReflection& r, Polarisation p) {
    return r.widths(p).factor * std::sqrt(std::abs(r.asymmetryFactor)) *
           std::sqrt(r.chi.chih * r.chi.chihbar);
}

// Finds the largest R near `guess` by golden-section search over
// [guess - step, guess + step], where the sampled maximum lies.
double refinePeak(const BraggReflection& r, Polarisation p, double guess, double step) {
    const double g = 0.6180339887498949;
    double lo = guess - step, hi = guess + step;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double r1 = reflectivity(r, p, x1), r2 = reflectivity(r, p, x2);
    for (int i = 0; i < 80 && hi - lo > 1e-9 * step; ++i) {
        if (r1 < r2) {
            lo = x1;
            x1 = x2;
            r1 = r2;
            x2 = lo + g * (hi - lo);
            r2 = reflectivity(r, p, x2);
        } else {
            hi = x2;
            x2 = x1;
            r2 = r1;
            x1 = hi - g * (hi - lo);
            r1 = reflectivity(r, p, x1);
        }
    }
    return (lo + hi) / 2;
}

// The offset between `inside` (R above `level`) and `outside` (below) where R
// crosses it, by bisection.
double crossing(const BraggReflection& r, Polarisation p, double level, double inside,
                double outside) {
    for (int i = 0; i < 100; ++i) {
        const double mid = (inside + outside) / 2;
        if (mid == inside || mid == outside) {
            break;
        }
        (reflectivity(r, p, mid) >= level ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
}

// Peak and full width at half maximum: the curve on a fine grid over a
// window of a few incidence widths, its maximum refined, then each
// half-maximum crossing searched outward from the peak and bisected.
void measureCurve(const BraggReflection& r, Polarisation p, PolarisedWidths& w) {
    if (w.incidenceWidth <= 0) {
        return;
    }
    const int n = 4001;
    double half = 3 * w.incidenceWidth;
    for (int attempt = 0; attempt < 8; ++attempt, half *= 2) {
        const double step = 2 * half / (n - 1);
        auto at = [&](int i) { return r.refractionShift - half + i * step; };
        int best = 0;
        double bestR = -1;
        for (int i = 0; i < n; ++i) {
            const double v = reflectivity(r, p, at(i));
            if (v > bestR) {
                bestR = v;
                best = i;
            }
        }
        const double peak = refinePeak(r, p, at(best), step);
        const double peakR = std::max(bestR, reflectivity(r, p, peak));
        const double level = peakR / 2;
        int left = best, right = best;
        while (left > 0 && reflectivity(r, p, at(left)) >= level) {
            --left;
        }
        while (right < n - 1 && reflectivity(r, p, at(right)) >= level) {
            ++right;
        }
        if (reflectivity(r, p, at(left)) >= level || reflectivity(r, p, at(right)) >= level) {
            continue; // a crossing lies beyond the window: widen it
        }
        const double lo = crossing(r, p, level, at(left + 1), at(left));
        const double hi = crossing(r, p, level, at(right - 1), at(right));
        w.peakReflectivity = peakR;
        w.peakOffset = peak;
        w.fwhm = hi - lo;
        w.fwhmCentre = (hi + lo) / 2;
        return;
    }
}

} // namespace

Susceptibilities susceptibilities(double volume, double wavelength, complex f0, complex fh,
                                  complex fhbar) {
    const double k = susceptibilityFactor(volume, wavelength);
    return {k * f0, k * fh, k * fhbar};
}

Outcome<BraggReflection> braggReflection(const BraggInput& in) {
    if (!(in.volume > 0) || !(in.wavelength > 0) || !std::isfinite(in.volume) ||
        !std::isfinite(in.wavelength)) {
        return Outcome<BraggReflection>::failure(
            "the cell volume and the wavelength must be positive");
    }
    if (!(in.braggAngle > 0 && in.braggAngle < PI / 2)) {
        return Outcome<BraggReflection>::failure(
            "the Bragg angle must lie between 0 and 90 degrees");
    }
    if (!(std::abs(in.asymmetry) < in.braggAngle)) {
        return Outcome<BraggReflection>::failure(
            "the asymmetry angle must be smaller than the Bragg angle (Bragg case)");
    }
    BraggReflection r;
    r.input = in;
    r.chi = susceptibilities(in.volume, in.wavelength, in.f0, in.fh, in.fhbar);
    const double theta = in.braggAngle;
    const double sin2 = std::sin(2 * theta);
    // Direction cosines of the incident and reflected beams with the inward
    // normal, gamma_0 = sin(theta_B - phi), gamma_h = -sin(theta_B + phi);
    // b = gamma_0 / gamma_h (Zachariasen 1945 ch. 3; Authier 2001 ch. 4).
    const double gamma0 = std::sin(theta - in.asymmetry);
    const double gammaH = std::sin(theta + in.asymmetry);
    r.asymmetryFactor = -gamma0 / gammaH;
    // Centre of the curve where Re eta = 0: (1 - b) Re chi_0 / (2 b sin 2 theta_B),
    // -Re chi_0 / sin 2 theta_B when symmetric (b = -1).
    r.refractionShift =
        (1 - r.asymmetryFactor) * r.chi.chi0.real() / (2 * r.asymmetryFactor * sin2);
    r.absorptionCoefficient = absorptionCoefficient(-r.chi.chi0.imag() / 2, in.wavelength);
    r.absorptionLength = r.absorptionCoefficient > 0 ? 1 / r.absorptionCoefficient
                                                     : std::numeric_limits<double>::infinity();
    const double product = std::sqrt(std::abs(r.chi.chih * r.chi.chihbar));
    const double rootB = std::sqrt(std::abs(r.asymmetryFactor));
    for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
        PolarisedWidths& w = p == Polarisation::Sigma ? r.sigma : r.pi;
        w.factor = p == Polarisation::Sigma ? 1 : std::abs(std::cos(2 * theta));
        w.darwinWidth = 2 * w.factor * product / sin2;
        w.incidenceWidth = w.darwinWidth / rootB;
        w.exitWidth = w.darwinWidth * rootB;
        // lambda sqrt(gamma_0 |gamma_h|) / (pi |C| sqrt|chi_h chi_-h|); symmetric:
        // lambda sin theta_B / (pi |C| sqrt|chi_h chi_-h|).
        const double coupled = PI * w.factor * product;
        w.extinctionLength = coupled > 0 ? in.wavelength * std::sqrt(gamma0 * gammaH) / coupled
                                         : std::numeric_limits<double>::infinity();
        w.peakOffset = r.refractionShift;
        w.fwhmCentre = r.refractionShift;
    }
    measureCurve(r, Polarisation::Sigma, r.sigma);
    measureCurve(r, Polarisation::Pi, r.pi);
    return r;
}

double reflectivity(const BraggReflection& r, Polarisation p, double offset) {
    const complex c = coupling(r, p);
    if (c == complex(0, 0)) {
        return 0;
    }
    // Darwin-Prins curve with absorption, asymmetric form:
    // eta = (-b dtheta sin 2 theta_B + (1 - b) chi_0 / 2) / (|C| sqrt|b| sqrt(chi_h chi_-h)),
    // R = |chi_h / chi_-h| min over +- of |eta +- sqrt(eta^2 - 1)|^2.
    // With b = -1 it is doc/physics.md's (dtheta sin 2 theta_B + chi_0) / (|C| sqrt(chi_h
    // chi_-h)).
    const double sin2 = std::sin(2 * r.input.braggAngle);
    const complex eta =
        (-r.asymmetryFactor * offset * sin2 + (1 - r.asymmetryFactor) * r.chi.chi0 / 2.0) / c;
    const complex root = std::sqrt(eta * eta - 1.0);
    // The two roots multiply to 1: the smaller is 1 / the larger, which has
    // no cancellation far from the reflection.
    const complex plus = eta + root, minus = eta - root;
    const double larger = std::max(std::norm(plus), std::norm(minus));
    return std::abs(r.chi.chih / r.chi.chihbar) / larger;
}

RockingCurve rockingCurve(const BraggReflection& r, double window, int points) {
    RockingCurve curve;
    points = std::max(points, 2);
    for (int i = 0; i < points; ++i) {
        const double offset = r.refractionShift - window / 2 + window * i / (points - 1);
        const double s = reflectivity(r, Polarisation::Sigma, offset);
        const double p = reflectivity(r, Polarisation::Pi, offset);
        curve.offset.push_back(offset);
        curve.sigma.push_back(s);
        curve.pi.push_back(p);
        curve.unpolarised.push_back((s + p) / 2);
    }
    return curve;
}

double rockingWindow(const BraggReflection& r, double widths) {
    const double w = std::max(r.sigma.incidenceWidth, r.pi.incidenceWidth);
    return widths * (w > 0 ? w : 1e-5);
}

} // namespace xtalyx
