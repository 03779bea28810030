#include "monochromator/response.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "monochromator/quadrature.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// The period of a plate's thickness fringes against the incidence angle,
// lambda |gamma_h| / (t sin 2 theta_B).
double fringePeriod(const BraggReflection& r) {
    const double t = r.input.thickness;
    return t > 0 ? r.input.wavelength * std::abs(r.gammaH) /
                       (t * std::abs(std::sin(2 * r.input.braggAngle)))
                 : 0;
}

// Linear interpolation of samples, 0 outside them.
double sampleAt(const std::vector<double>& x, const std::vector<double>& y, double at) {
    if (!(at >= x.front() && at <= x.back())) {
        return 0;
    }
    const auto upper = std::upper_bound(x.begin(), x.end(), at);
    if (upper == x.end()) {
        return y.back();
    }
    const std::size_t i = static_cast<std::size_t>(upper - x.begin());
    const double t = (at - x[i - 1]) / (x[i] - x[i - 1]);
    return y[i - 1] + t * (y[i] - y[i - 1]);
}

} // namespace

ExitRule exitRule(double braggAngle, double asymmetry) {
    // K cos(psi + phi) = K cos(theta - phi) - |h| sin phi along the surface (the
    // tangential components of the incident and reflected vacuum waves differ by
    // that of h), differentiated in theta and K at the Bragg angle.
    const double in = braggAngle - asymmetry, out = braggAngle + asymmetry;
    return {std::sin(in) / std::sin(out), (std::cos(out) - std::cos(in)) / std::sin(out)};
}

Outcome<BounceResponse> perfectCrystalResponse(const BraggReflection& r) {
    using Result = Outcome<BounceResponse>;
    const CurveMeasures& m = r.sigma.curve;
    if (!m.measured || !(m.fwhm > 0) || !(m.peakReflectivity > 0)) {
        return Result::failure("the reflection has no curve to take");
    }
    BounceResponse b;
    b.braggAngle = r.input.braggAngle;
    b.energy = r.energy;
    b.centre = r.curveCentre;
    b.width = m.fwhm;
    for (const PolarisedWidths* w : {&r.sigma, &r.pi}) {
        if (w->incidenceWidth && *w->incidenceWidth > 0) {
            b.edges.push_back(r.curveCentre - *w->incidenceWidth / 2);
            b.edges.push_back(r.curveCentre + *w->incidenceWidth / 2);
        }
    }
    const ExitRule rule = exitRule(r.input.braggAngle, r.input.asymmetry);
    b.exitGain = rule.gain;
    b.exitDispersion = rule.dispersion;
    const auto sigma = std::make_shared<const TwoBeamSetup>(setupOf(r, Polarisation::Sigma));
    const auto pi = std::make_shared<const TwoBeamSetup>(setupOf(r, Polarisation::Pi));
    const double period = fringePeriod(r);
    const bool averaged =
        period > 0 && period < m.fwhm / 4 && r.conditions.solution == Solution::Usual;
    if (averaged) {
        b.at = [sigma, pi](double offset, double relativeEnergy) {
            return Reflectivities{fringeAveragedReflectivity(*sigma, offset, relativeEnergy),
                                  fringeAveragedReflectivity(*pi, offset, relativeEnergy)};
        };
    } else {
        b.at = [sigma, pi](double offset, double relativeEnergy) {
            return Reflectivities{reflectivityAt(*sigma, offset, relativeEnergy),
                                  reflectivityAt(*pi, offset, relativeEnergy)};
        };
    }
    return b;
}

Outcome<BounceResponse> sampledResponse(SampledCurve c) {
    using Result = Outcome<BounceResponse>;
    const std::size_t n = c.offset.size();
    if (n < 2 || c.sigma.size() != n || c.pi.size() != n) {
        return Result::failure("a sampled curve needs two or more offsets, each with a "
                               "reflectivity of sigma and of pi");
    }
    if (!(c.braggAngle > 0 && c.braggAngle < PI / 2) || !(c.energy > 0) ||
        !std::isfinite(c.energy)) {
        return Result::failure("a sampled curve needs a Bragg angle between 0 and 90 degrees "
                               "and a positive energy");
    }
    if (!std::isfinite(c.exitGain) || c.exitGain == 0 || !std::isfinite(c.exitDispersion)) {
        return Result::failure("the exit rule of a sampled curve must be finite, its gain not 0");
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(c.offset[i]) || (i > 0 && !(c.offset[i] > c.offset[i - 1]))) {
            return Result::failure("the offsets of a sampled curve must increase");
        }
        if (!(c.sigma[i] >= 0) || !(c.pi[i] >= 0) || !std::isfinite(c.sigma[i]) ||
            !std::isfinite(c.pi[i])) {
            return Result::failure("the reflectivities of a sampled curve must be finite and not "
                                   "negative");
        }
    }
    for (double edge : c.edges) {
        if (!std::isfinite(edge)) {
            return Result::failure("the edges of a sampled curve must be finite");
        }
    }
    const auto top = std::max_element(c.sigma.begin(), c.sigma.end());
    if (!(*top > 0)) {
        return Result::failure("the sampled curve of sigma has no peak");
    }
    // The outermost half-maximum points of sigma, interpolated linearly.
    const double half = *top / 2;
    const auto [lo, hi] =
        outermostAbove(c.sigma, static_cast<std::size_t>(top - c.sigma.begin()), half);
    const auto cross = [&](std::size_t in, std::size_t out) {
        const double t = (half - c.sigma[out]) / (c.sigma[in] - c.sigma[out]);
        return c.offset[out] + t * (c.offset[in] - c.offset[out]);
    };
    const double left = lo > 0 ? cross(lo, lo - 1) : c.offset.front();
    const double right = hi + 1 < n ? cross(hi, hi + 1) : c.offset.back();
    BounceResponse b;
    b.braggAngle = c.braggAngle;
    b.energy = c.energy;
    b.width = right - left;
    if (!(b.width > 0)) {
        // One sample at the top: half the spacing about it.
        b.width = (c.offset[std::min(hi + 1, n - 1)] - c.offset[lo > 0 ? lo - 1 : 0]) / 2;
    }
    b.centre = c.centre.value_or((left + right) / 2);
    b.exitGain = c.exitGain;
    b.exitDispersion = c.exitDispersion;
    b.edges = c.edges;
    const double tanB = std::tan(c.braggAngle);
    const auto samples = std::make_shared<const SampledCurve>(std::move(c));
    b.at = [samples, tanB](double offset, double relativeEnergy) {
        const double x = offset + relativeEnergy * tanB;
        return Reflectivities{sampleAt(samples->offset, samples->sigma, x),
                              sampleAt(samples->offset, samples->pi, x)};
    };
    return b;
}

} // namespace xtalyx
