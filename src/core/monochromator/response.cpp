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

Outcome<BounceResponse> mosaicResponse(const MosaicReflection& r) {
    using Result = Outcome<BounceResponse>;
    const CurveMeasures& m = r.sigma.measures.curve;
    if (!m.measured || !(m.fwhm > 0) || !(m.peakReflectivity > 0)) {
        return Result::failure("the mosaic reflection has no curve to take");
    }
    BounceResponse b;
    b.braggAngle = r.input.braggAngle;
    b.energy = r.energy;
    b.centre = r.curveCentre;
    b.width = m.fwhm;
    const double tanB = std::tan(r.input.braggAngle);
    b.exitGain = -1;
    b.exitDispersion = -2 * tanB;
    const auto sigma = std::make_shared<const MosaicCase>(mosaicCaseOf(r, Polarisation::Sigma));
    const auto pi = std::make_shared<const MosaicCase>(mosaicCaseOf(r, Polarisation::Pi));
    b.at = [sigma, pi, tanB](double offset, double relativeEnergy) {
        const double x = offset + relativeEnergy * tanB;
        return Reflectivities{mosaicAt(*sigma, x).reflected, mosaicAt(*pi, x).reflected};
    };
    return b;
}

namespace {

// A plate's fringes finer than this fraction of its width are averaged over.
constexpr double FINE_FRINGES = 0.25;
// Samples a width and a fine fringe.
constexpr double SAMPLES_A_WIDTH = 16, SAMPLES_A_FRINGE = 8;

// Where and how finely a deformed crystal's curve is sampled.
struct DeformedSampling {
    ScanWindow window;
    int points = 2;
    double average = 0; // the fringe period averaged over; 0: none
};

DeformedSampling samplingOf(const DeformedCrystal& c) {
    const BraggReflection& flat = c.flat;
    const double period = fringePeriod(flat);
    const double width =
        std::max(flat.sigma.incidenceWidth.value_or(flat.sigma.curve.fwhm), period);
    DeformedSampling s;
    const double left = flat.curveCentre - c.deviation.most - DEFORMED_RESPONSE_WIDTHS * width;
    const double right = flat.curveCentre - c.deviation.least + DEFORMED_RESPONSE_WIDTHS * width;
    s.window = {(left + right) / 2, right - left};
    double step = width / SAMPLES_A_WIDTH;
    if (period > 0 && period < FINE_FRINGES * flat.sigma.curve.fwhm &&
        flat.conditions.solution == Solution::Usual) {
        step = period / SAMPLES_A_FRINGE;
        s.average = period;
    }
    const double points = std::ceil(s.window.window / step) + 1;
    s.points = static_cast<int>(std::min<double>(points, MOST_DEFORMED_RESPONSE_POINTS));
    return s;
}

// The samples averaged over `period` about each (their trapezoid integral's
// difference over the period, the ends held), in place.
void averaged(const std::vector<double>& x, std::vector<double>& y, double period) {
    const std::size_t n = x.size();
    std::vector<double> integral(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) {
        integral[i] = integral[i - 1] + (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
    }
    const auto at = [&](double t) {
        t = std::clamp(t, x.front(), x.back());
        const std::size_t i = static_cast<std::size_t>(
            std::min<std::ptrdiff_t>(std::upper_bound(x.begin(), x.end(), t) - x.begin(),
                                     static_cast<std::ptrdiff_t>(n - 1)));
        const double h = x[i] - x[i - 1];
        const double u = h > 0 ? (t - x[i - 1]) / h : 0;
        // The integral of the linear piece up to t.
        return integral[i - 1] + h * u * (y[i - 1] + (y[i] - y[i - 1]) * u / 2);
    };
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::max(x[i] - period / 2, x.front());
        const double b = std::min(x[i] + period / 2, x.back());
        out[i] = b > a ? (at(b) - at(a)) / (b - a) : y[i];
    }
    y = std::move(out);
}

} // namespace

Outcome<BounceResponse> deformedResponse(const DeformedCrystal& c) {
    using Result = Outcome<BounceResponse>;
    Outcome<BounceResponse> flat = perfectCrystalResponse(c.flat);
    if (!flat || !c.integrated) {
        return flat; // without a deformation the flat crystal's closed form
    }
    const DeformedSampling how = samplingOf(c);
    Outcome<RockingCurve> curve = deformedRockingCurve(c, how.window, how.points);
    if (!curve) {
        return Result::failure(curve.error());
    }
    if (how.average > 0) {
        // The deformation's change of the flat plate's curve averaged over a
        // fringe, added to the flat plate's fringe average: the flat limit is
        // the closed form's own average (a plain running average would also
        // round the edges of its plateau), a strong bending its solver's.
        const TwoBeamSetup setups[] = {setupOf(c.flat, Polarisation::Sigma),
                                       setupOf(c.flat, Polarisation::Pi)};
        std::vector<double>* values[] = {&curve->sigma, &curve->pi};
        for (int p = 0; p < 2; ++p) {
            std::vector<double>& y = *values[p];
            for (std::size_t i = 0; i < y.size(); ++i) {
                y[i] -= reflectivityAt(setups[p], curve->offset[i], 0);
            }
            averaged(curve->offset, y, how.average);
            for (std::size_t i = 0; i < y.size(); ++i) {
                y[i] = std::max(0.0,
                                y[i] + fringeAveragedReflectivity(setups[p], curve->offset[i], 0));
            }
        }
    }
    SampledCurve sampled;
    sampled.braggAngle = c.flat.input.braggAngle;
    sampled.energy = c.flat.energy;
    sampled.offset = std::move(curve->offset);
    sampled.sigma = std::move(curve->sigma);
    sampled.pi = std::move(curve->pi);
    const ExitRule rule = exitRule(c.flat.input.braggAngle, c.flat.input.asymmetry);
    sampled.exitGain = rule.gain;
    sampled.exitDispersion = rule.dispersion;
    const double low = sampled.offset.front(), high = sampled.offset.back();
    Outcome<BounceResponse> inside = sampledResponse(sampled);
    if (!inside) {
        return inside;
    }
    // A bent crystal's curve is a plateau over the range of its Bragg condition:
    // its flanks, at its outermost half-maximum points, end the integrals' panels.
    sampled.edges = {inside->centre - inside->width / 2, inside->centre + inside->width / 2};
    sampled.centre = inside->centre;
    inside = sampledResponse(std::move(sampled));
    if (!inside) {
        return inside;
    }
    // Beyond the samples the flat crystal's tails.
    const double tanB = std::tan(c.flat.input.braggAngle);
    BounceResponse b = std::move(*inside);
    b.at = [within = std::move(b.at), outside = std::move(flat->at), low, high,
            tanB](double offset, double relativeEnergy) {
        const double x = offset + relativeEnergy * tanB;
        return x >= low && x <= high ? within(offset, relativeEnergy)
                                     : outside(offset, relativeEnergy);
    };
    return b;
}

double deformedResponseWork(const DeformedCrystal& c) {
    if (!c.integrated) {
        return 0;
    }
    const DeformedSampling how = samplingOf(c);
    return deformedCurveWork(c, how.window, how.points);
}

} // namespace xtalyx
