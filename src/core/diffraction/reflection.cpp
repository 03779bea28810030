#include "diffraction/reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "math/search.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using complex = std::complex<double>;
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Where a curve lies along its variable (theta - theta_B in radians, or
// E / E_0 - 1): its centre, the width of its reflection domain and, for a
// plate, the period of its thickness fringes (0 for a half-space).
struct Scale {
    double centre = 0;
    double width = 0;
    double fringe = 0;
    // The curve's peak, where known: its integral's tolerance scales with it, so
    // that a curve of 1e-16 (pi near 2 theta = 90 deg) is integrated as closely as
    // one of 1.
    double height = 1;
};

// alpha at the centre of the reflection (eta = 0) and the half-range of
// alpha over |eta| <= 1: the usual form's eta with the exact alpha.
void alphaRange(const TwoBeamSetup& s, double& centre, double& half) {
    const double b = s.asymmetryFactor;
    centre = s.input.chi0.real() * (b - 1) / b;
    half = 2 * std::sqrt(std::abs(s.couplingSquared)) / std::sqrt(std::abs(b));
}

// The reflection domain against the incidence angle, from
// sin theta = sin theta_B - alpha / (4 sin theta_B): without the expansion in
// theta - theta_B, so that near 90 deg it neither diverges nor leaves the
// angles there are.
struct AngleEstimate {
    Scale scale;
    bool unreached = false; // the centre needs sin theta > 1
};

// The incidence angle theta_B + offset (absolute, radians) at which the incident
// beam, refracted at the entrance surface, meets the planes at the Bragg angle
// of the wavelength inside, at relative energy `relative`: tangential wave
// vectors continuous, cos a = n cos a' with n = 1 - delta for the grazing angles
// a outside and a' inside, and sin theta_i = lambda / (2 d n). The usual form
// expands this to first order in delta / a'^2, which fails for a beam that
// grazes the surface within a few critical angles; near 90 deg, or where the
// beam cannot enter, none.
std::optional<double> refractedIncidence(const TwoBeamSetup& s, double relative) {
    const TwoBeamCase& c = s.input;
    const double delta = -c.chi0.real() / 2 / ((1 + relative) * (1 + relative));
    const double sinInside = std::sin(c.braggAngle) / ((1 + relative) * (1 - delta));
    if (!(delta > 0) || !(sinInside < 1)) {
        return std::nullopt;
    }
    const double inside = std::asin(sinInside) - c.asymmetry; // signed grazing angle inside
    const double outside = std::acos(std::min(1.0, (1 - delta) * std::cos(inside)));
    return c.asymmetry + std::copysign(outside, inside);
}

// The reflection about refractedIncidence for the exact form of a beam that
// grazes the surface more than the reflected one: its centre, and its width, the width inside
// (w / sqrt|b| with the grazing angle inside) carried outside by
// d a / d a' = n sin a' / sin a.
std::optional<Scale> refractedScale(const TwoBeamSetup& s) {
    const TwoBeamCase& c = s.input;
    const std::optional<double> theta = refractedIncidence(s, 0);
    if (!theta || c.solution != Solution::Exact || !(s.gamma0 < std::abs(s.gammaH)) || !s.coupled) {
        return std::nullopt;
    }
    const double delta = -c.chi0.real() / 2;
    const double inside = std::abs(std::asin(std::sin(c.braggAngle) / (1 - delta)) - c.asymmetry);
    const double outside = std::abs(*theta - c.asymmetry);
    Scale scale;
    scale.centre = *theta - c.braggAngle;
    const double b = std::sin(inside) / std::abs(s.gammaH);
    scale.width = 2 * std::sqrt(std::abs(s.couplingSquared)) / (std::abs(s.sin2) * std::sqrt(b)) *
                  (1 - delta) * std::sin(inside) / std::sin(outside);
    return scale;
}

AngleEstimate angleEstimate(const TwoBeamSetup& s) {
    AngleEstimate e;
    const double theta = s.input.braggAngle;
    const double sinB = std::sin(theta);
    double centre = 0, half = 0;
    alphaRange(s, centre, half);
    const double low = sinB - (centre + half) / (4 * sinB);
    const double high = sinB - (centre - half) / (4 * sinB);
    const double middle = sinB - centre / (4 * sinB);
    e.unreached = middle > 1;
    if (low >= 1) {
        // No angle reaches the domain: the curve peaks at 90 deg over about the
        // angle a domain of that size would take there.
        e.scale.centre = PI / 2 - theta;
        e.scale.width = 2 * std::sqrt(2 * (high - low));
    } else if (high > 1) {
        e.scale.centre = PI / 2 - theta;
        e.scale.width = PI - 2 * std::asin(low);
    } else if (const std::optional<Scale> refracted = refractedScale(s)) {
        e.scale = *refracted;
    } else {
        e.scale.centre = std::asin(middle) - theta;
        e.scale.width = std::asin(high) - std::asin(low);
    }
    return e;
}

// The relative energy at a fixed incidence angle where alpha takes a value:
// 4 s (s - sin theta) = alpha with s = sin theta_B / (1 + dE/E).
double relativeEnergyAt(double sinB, double sinTheta, double alpha) {
    const double s = (sinTheta + std::sqrt(std::max(0.0, sinTheta * sinTheta + alpha))) / 2;
    return sinB / s - 1;
}

Scale energyEstimate(const TwoBeamSetup& s, double offset) {
    const double sinB = std::sin(s.input.braggAngle);
    const double sinTheta = std::sin(s.input.braggAngle + offset);
    double centre = 0, half = 0;
    alphaRange(s, centre, half);
    Scale scale;
    scale.centre = relativeEnergyAt(sinB, sinTheta, centre);
    scale.width = std::abs(relativeEnergyAt(sinB, sinTheta, centre - half) -
                           relativeEnergyAt(sinB, sinTheta, centre + half));
    // A grazing incident beam: the energy whose refracted incidence angle is the
    // fixed one, by the secant method from dE/E = -dtheta / tan theta_B; the
    // width the angle's over tan theta_B.
    if (const std::optional<Scale> refracted = refractedScale(s)) {
        const double target = s.input.braggAngle + offset;
        const double tanB = std::tan(s.input.braggAngle);
        double x0 = -(offset - refracted->centre) / tanB, x1 = x0 + 1e-3 * refracted->width / tanB;
        std::optional<double> f0 = refractedIncidence(s, x0), f1 = refractedIncidence(s, x1);
        for (int i = 0; i < 30 && f0 && f1 && *f1 != *f0 && x1 != x0; ++i) {
            const double next = x1 - (*f1 - target) * (x1 - x0) / (*f1 - *f0);
            x0 = x1;
            f0 = f1;
            x1 = next;
            f1 = refractedIncidence(s, x1);
        }
        if (f1 && std::isfinite(x1)) {
            scale.centre = x1;
            scale.width = refracted->width / tanB;
        }
    }
    return scale;
}

// The period of the thickness fringes of a plate against the incidence
// angle, lambda |gamma_h| / (t sin 2 theta_B), and against dE/E, that over
// tan theta_B.
double fringeAngle(const TwoBeamSetup& s) {
    const double t = s.input.thickness;
    return t > 0 ? s.input.wavelength * std::abs(s.gammaH) / (t * std::abs(s.sin2)) : 0;
}
double fringeEnergy(const TwoBeamSetup& s) {
    const double t = s.input.thickness;
    const double sinB = std::sin(s.input.braggAngle);
    return t > 0 ? s.input.wavelength * std::abs(s.gammaH) / (2 * t * sinB * sinB) : 0;
}

// --- Finding things on a curve ---------------------------------------------------

// Where a curve is taken: the range of its variable the geometry allows.
struct Domain {
    double lo = -INFINITE, hi = INFINITE;
};

// The part of [lo, hi] inside the domain, kept a hair inside its ends, where a
// beam runs along the surface; whether an end was cut.
struct Window {
    double lo, hi;
    bool cutLo, cutHi;
};
Window windowIn(double lo, double hi, const Domain& d) {
    const double inset = 1e-9 * std::max(hi - lo, 0.0);
    Window w{lo, hi, lo <= d.lo, hi >= d.hi};
    if (w.cutLo) {
        w.lo = d.lo + inset;
    }
    if (w.cutHi) {
        w.hi = d.hi - inset;
    }
    return w;
}

// The curve of a half-space: one peak (or two that meet near 90 deg); the
// half-maximum points found by stepping outward from the peak and bisecting,
// none where the curve stays above half its peak to the domain's end.
template <typename F> CurveMeasures measureSmooth(const F& f, const Scale& s, const Domain& d) {
    CurveMeasures m;
    m.measured = true;
    const int n = 48;
    const double span = 2 * s.width;
    const double step = 2 * span / n;
    double best = s.centre, bestR = -1;
    for (int i = 0; i <= n; ++i) {
        const double x = s.centre - span + i * step;
        const double v = f(x);
        if (v > bestR) {
            bestR = v;
            best = x;
        }
    }
    const double peak = goldenMaximum(f, best - step, best + step);
    const double peakR = std::max(bestR, f(peak));
    m.peakOffset = peak;
    m.fwhmCentre = peak;
    if (!(peakR > 0)) {
        return m;
    }
    const double level = peakR / 2;
    bool resolved = true;
    const auto outward = [&](double direction) {
        double inside = peak, step = s.width / 8;
        for (int k = 0; k < 64; ++k, step *= 2) {
            const Window w = windowIn(peak - step, peak + step, d);
            const double x = direction > 0 ? w.hi : w.lo;
            if (f(x) < level) {
                return crossing(f, level, inside, x);
            }
            inside = x;
            if (direction > 0 ? w.cutHi : w.cutLo) {
                break;
            }
        }
        resolved = false;
        return inside;
    };
    const double lo = outward(-1), hi = outward(1);
    m.peakReflectivity = peakR;
    m.fwhmResolved = resolved;
    if (resolved) {
        m.fwhm = hi - lo;
        m.fwhmCentre = (hi + lo) / 2;
    }
    return m;
}

// The fewest samples a fringed curve is measured with (a window the domain
// cuts short of a fringe).
constexpr int LEAST_SAMPLES = 64;

// The curve of a plate, with its thickness fringes (of a period that is
// also the width of a thin plate's curve): sampled finer than a fringe over a
// window it leaves below half its peak, within the domain; the outermost
// half-maximum points bisected. A curve narrower than the samples is measured
// from its refined peak; one that stays above half its peak to the domain's
// end has no width. None where the samples that resolve the fringes would take
// more than `most` evaluations of the curve: the fringes are finer than a
// measure of this budget resolves.
template <typename F>
std::optional<CurveMeasures> measureFringes(const F& f, const Scale& s, const Domain& d,
                                            long most) {
    CurveMeasures m;
    m.measured = true;
    m.peakOffset = s.centre;
    m.fwhmCentre = s.centre;
    const double fine = s.fringe / 8;
    double half = 3 * std::max(s.width, s.fringe);
    std::vector<double> values;
    for (int attempt = 0; attempt < 6; ++attempt, half *= 2) {
        const Window w = windowIn(s.centre - half, s.centre + half, d);
        if (!(w.hi > w.lo)) {
            m.fwhmResolved = false;
            return m;
        }
        const double wanted = std::max<double>(LEAST_SAMPLES, std::ceil((w.hi - w.lo) / fine));
        if (!(wanted <= static_cast<double>(most) / 2)) {
            return std::nullopt;
        }
        const int n = static_cast<int>(wanted);
        const double step = (w.hi - w.lo) / n;
        const auto at = [&](int i) { return w.lo + i * step; };
        values.assign(static_cast<std::size_t>(n) + 1, 0);
        int best = 0;
        for (int i = 0; i <= n; ++i) {
            values[static_cast<std::size_t>(i)] = f(at(i));
            if (values[static_cast<std::size_t>(i)] > values[static_cast<std::size_t>(best)]) {
                best = i;
            }
        }
        const double peak =
            goldenMaximum(f, std::max(at(best) - step, w.lo), std::min(at(best) + step, w.hi));
        const double peakR = std::max(values[static_cast<std::size_t>(best)], f(peak));
        m.peakOffset = peak;
        m.fwhmCentre = peak;
        m.peakReflectivity = std::max(peakR, 0.0);
        if (!(peakR > 0)) {
            return m;
        }
        const double level = peakR / 2;
        const bool openLo = values.front() >= level, openHi = values.back() >= level;
        // Above half its peak to the domain's end, or highest at that end (a
        // beam that grazes the surface), the curve has no width of its own.
        const bool atEnd = (w.cutLo && best == 0) || (w.cutHi && best == n);
        if ((openLo && w.cutLo) || (openHi && w.cutHi) || atEnd) {
            m.fwhmResolved = false;
            return m;
        }
        if (openLo || openHi) {
            continue; // a crossing lies beyond the window: widen it
        }
        int left = 0, right = n;
        while (left <= n && values[static_cast<std::size_t>(left)] < level) {
            ++left;
        }
        while (right >= 0 && values[static_cast<std::size_t>(right)] < level) {
            --right;
        }
        double lo = 0, hi = 0;
        if (left > right) {
            // No sample reaches half the peak between them: the curve is narrower
            // than a step, its crossings between the peak and the samples beside it.
            const int below = std::clamp(static_cast<int>((peak - w.lo) / step), 0, n - 1);
            lo = crossing(f, level, peak, at(below));
            hi = crossing(f, level, peak, at(below + 1));
        } else {
            lo = crossing(f, level, at(left), at(left - 1));
            hi = crossing(f, level, at(right), at(right + 1));
        }
        m.fwhm = hi - lo;
        m.fwhmCentre = (hi + lo) / 2;
        return m;
    }
    m.fwhmResolved = false;
    return m;
}

// --- Integrals ------------------------------------------------------------------

// The evaluations of its curve one integral may make, in all its panels and
// halvings (as QUADPACK limits its subintervals, Piessens et al. 1983): a curve
// whose values are noisier than the tolerance (a width near the resolution of
// its angles) would otherwise be halved down to the depth limit everywhere, and
// a report's time is that of its integrals.

// The least tolerance an integral about `centre` can meet: the curve is taken at
// centre + x, so its variable is known to the rounding of the centre, and a
// curve a few units of that wide (a weak reflection's, 1e-12 rad at 2e-6) is
// as noisy as its integral's last digits.
double roundingFloor(double centre) {
    return 256 * std::numeric_limits<double>::epsilon() * std::abs(centre);
}

// Gauss-Kronrod 7-15 on [a, b]: the Kronrod value and its difference from
// Gauss's, the error estimate (nodes and weights: Piessens et al., QUADPACK (1983)).
struct Panel {
    double a = 0, b = 0;
    double value = 0, error = 0;
};
template <typename F> Panel kronrodPanel(const F& f, double a, double b) {
    static const double x[8] = {
        0.991455371120812639, 0.949107912342758525, 0.864864423359769073, 0.741531185599394440,
        0.586087235467691130, 0.405845151377397167, 0.207784955007898468, 0.0};
    static const double k[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184,
                                0.140653259715525919, 0.169004726639267903, 0.190350578064785410,
                                0.204432940075298892, 0.209482141084727828};
    static const double g[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945,
                                0.417959183673469388};
    const double mid = (a + b) / 2, half = (b - a) / 2;
    double kronrodSum = k[7] * f(mid), gaussSum = g[3] * f(mid);
    for (int i = 0; i < 7; ++i) {
        const double both = f(mid - half * x[i]) + f(mid + half * x[i]);
        kronrodSum += k[i] * both;
        if (i % 2 == 1) {
            gaussSum += g[i / 2] * both;
        }
    }
    kronrodSum *= half;
    gaussSum *= half;
    return {a, b, kronrodSum, std::abs(kronrodSum - gaussSum)};
}

// Globally adaptive Gauss-Kronrod over `panels` equal parts of [a, b], as
// QUADPACK's QAG: the panel of the largest error estimate is halved until the
// estimates sum to the tolerance, or the budget of evaluations is spent
// (each panel 15), or no panel can be halved into distinct numbers. The
// evaluations go where the curve needs them: to the edges of total reflection,
// where a plate's fringes crowd.
template <typename F>
double adaptiveKronrod(const F& f, double a, double b, int panels, double tolerance, long& budget) {
    const auto worse = [](const Panel& p, const Panel& q) { return p.error < q.error; };
    std::vector<Panel> heap;
    heap.reserve(static_cast<std::size_t>(panels) +
                 static_cast<std::size_t>(std::max(budget, 15L * panels) / 30) + 1);
    const double width = (b - a) / panels;
    double error = 0, settled = 0; // settled: the panels that cannot be halved
    for (int i = 0; i < panels; ++i) {
        heap.push_back(kronrodPanel(f, a + i * width, i + 1 == panels ? b : a + (i + 1) * width));
        error += heap.back().error;
    }
    budget -= 15 * static_cast<long>(panels);
    std::make_heap(heap.begin(), heap.end(), worse);
    while (error > tolerance && budget >= 30 && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), worse);
        const Panel worst = heap.back();
        heap.pop_back();
        const double mid = (worst.a + worst.b) / 2;
        if (!(mid > worst.a && mid < worst.b)) {
            settled += worst.value;
            error -= worst.error;
            continue;
        }
        const Panel left = kronrodPanel(f, worst.a, mid), right = kronrodPanel(f, mid, worst.b);
        budget -= 30;
        error += left.error + right.error - worst.error;
        heap.push_back(left);
        std::push_heap(heap.begin(), heap.end(), worse);
        heap.push_back(right);
        std::push_heap(heap.begin(), heap.end(), worse);
    }
    // Summed from the smallest panels up, so that their rounding stays below the tolerance.
    std::sort(heap.begin(), heap.end(),
              [](const Panel& p, const Panel& q) { return std::abs(p.value) < std::abs(q.value); });
    double sum = settled;
    for (const Panel& p : heap) {
        sum += p.value;
    }
    return sum;
}

// The integral from X to `limit` of a tail A / x^2 + B / x^4 fitted to two
// shells [X/4, X/2] and [X/2, X] (parts a and b): with u = A / X and
// v = B / (3 X^3), a = 2u + 56v and b = u + 7v, and the integral is
// u (1 - X/L) + v (1 - (X/L)^3); (9 b - a) / 7 to infinity.
double tailTo(double a, double b, double x, double limit) {
    const double v = (a - 2 * b) / 42, u = b - 7 * v;
    const double r = std::isinf(limit) ? 0 : x / limit;
    return u * (1 - r) + v * (1 - r * r * r);
}

// The relative energies E / E_0 - 1 an energy curve is integrated over: from
// half to twice the energy, so that the widest curve (a plate of a few
// nanometres, its kinematical curve a tenth of E_0 wide) ends on photons.
constexpr Domain INTEGRATED_ENERGIES{-0.5, 1};

// The integral over the domain beyond `from` (both sides) of a curve whose
// tails fall as 1 / (x - centre)^2 (a reflection's, fringes averaged): over
// shells of doubling width up to a thousand widths (and three shells at
// least), and from there to the domain's end from the last two shells.
template <typename F>
double integrateTails(const F& f, double centre, double width, double from, double tolerance,
                      long& budget, const Domain& d) {
    double sum = 0;
    for (double side : {-1.0, 1.0}) {
        const double end = side > 0 ? d.hi - centre : centre - d.lo;
        double previous = 0, last = 0, x = from;
        // At least three shells, so that the last two fit the tail.
        const double shells = std::max(1024 * width, 8 * from);
        for (; x < shells && x < end; x *= 2) {
            const double far = std::min(2 * x, end);
            previous = last;
            last = side > 0 ? adaptiveKronrod(f, centre + x, centre + far, 1, tolerance, budget)
                            : adaptiveKronrod(f, centre - far, centre - x, 1, tolerance, budget);
            sum += last;
        }
        if (x < end && x > 2 * from) {
            sum += tailTo(previous, last, x, end);
        }
    }
    return sum;
}

// The integral over the domain of a smooth curve: within 16 widths of the
// centre, then its tails.
template <typename F>
double integrateSmooth(const F& f, double centre, double width, double height, long& budget,
                       const Domain& d = {}) {
    const double tolerance = std::max(1e-11 * width, roundingFloor(centre)) * height;
    const double inner = 16 * width;
    const double sum = adaptiveKronrod(f, std::max(d.lo, centre - inner),
                                       std::min(d.hi, centre + inner), 16, tolerance, budget);
    return sum + integrateTails(f, centre, width, inner, tolerance, budget, d);
}

// The widths about the centre over which a plate's fringes are resolved in
// its integral, at most: their Pendelloesung (the stationary phase of a Laue
// curve at its centre, which makes the integral oscillate with the thickness)
// lies there. Over as many widths again the curve is blended into its fringe
// average (a cos^2 taper), which is integrated beyond: the fringes'
// oscillation integrates through the taper to its amplitude there times the
// fringe over the taper's width, some 1e-7 of the whole.
constexpr double MOST_RESOLVED_WIDTHS = 32;
// The evaluations of a resolved fringe: a Gauss-Kronrod panel of 15 points
// (which integrates a fringe to some 1e-12), and a margin for the halvings
// where the fringes crowd.
constexpr double EVALUATIONS_A_FRINGE = 20;

// The widths about the centre whose fringes the budget resolves (the taper
// beyond them included), a quarter of it kept for the tails: none (0) where
// not one width's fringes fit.
double resolvedWidths(const Scale& s, long budget) {
    const double width = std::max(s.width, s.fringe);
    // Both sides, the taper's as many again at twice the evaluations.
    const double perWidth = 2 * width / s.fringe * EVALUATIONS_A_FRINGE * 3;
    const double widths =
        std::min(MOST_RESOLVED_WIDTHS, 0.75 * static_cast<double>(budget) / perWidth);
    return widths >= 1 ? widths : 0;
}
bool fringesResolved(const Scale& s, long budget) {
    return s.fringe <= 0 || resolvedWidths(s, budget) > 0;
}

// The same for a plate: adaptive Gauss-Kronrod from panels of a fringe over
// as many widths about the centre as the budget resolves (up to
// MOST_RESOLVED_WIDTHS; near the edges of total reflection the fringes
// crowd), the taper into the fringe average over as many again, and the
// average's tails beyond; where not one width's fringes fit the budget, the
// fringe average's integral alone.
template <typename F, typename A>
double integrateCurve(const F& f, const A& averaged, const Scale& s, long budget,
                      const Domain& d = {}) {
    if (s.fringe <= 0) {
        return integrateSmooth(f, s.centre, s.width, s.height, budget, d);
    }
    const double width = std::max(s.width, s.fringe);
    const double c = s.centre;
    const double widths = resolvedWidths(s, budget);
    if (widths <= 0) {
        return integrateSmooth(averaged, c, width, s.height, budget, d);
    }
    const double x = widths * width;
    const int panels = static_cast<int>(std::ceil(x / s.fringe)); // a fringe a panel
    const double tolerance = std::max(1e-10 * s.width, roundingFloor(c)) * s.height;
    long resolving = budget * 3 / 4;
    budget -= resolving;
    const auto tapered = [&](double at) {
        const double u = std::abs(at - c) / x - 1; // 0 to 1 over the taper
        const double w = std::cos(PI / 2 * u);
        return w * w * f(at) + (1 - w * w) * averaged(at);
    };
    const auto part = [&](const auto& g, double a, double b, int n, long& left) {
        a = std::max(a, d.lo);
        b = std::min(b, d.hi);
        return b > a ? adaptiveKronrod(g, a, b, n, tolerance, left) : 0.0;
    };
    long inner = resolving / 3, taper = (resolving - inner) / 2;
    const double sum = part(f, c - x, c + x, 2 * panels, inner) +
                       part(tapered, c - 2 * x, c - x, panels, taper) +
                       part(tapered, c + x, c + 2 * x, panels, taper);
    return sum + integrateTails(averaged, c, width, 2 * x, tolerance, budget, d);
}

// --- Total reflection -------------------------------------------------------------

// The range about `start` where the non-absorbing half-space reflects
// totally along one variable, its edges bisected; none when `start` lies
// outside or the range does not end within a thousand widths.
template <typename F>
std::optional<std::pair<double, double>> totalRange(const F& inside, double start, double width) {
    if (!(width > 0) || !inside(start)) {
        return std::nullopt;
    }
    const auto edge = [&](double direction) -> std::optional<double> {
        double in = start, d = width / 16;
        for (int k = 0; k < 16; ++k, d *= 2) {
            const double x = start + direction * d;
            if (!inside(x)) {
                double out = x;
                for (int i = 0; i < 200; ++i) {
                    const double mid = (in + out) / 2;
                    if (mid == in || mid == out) {
                        break;
                    }
                    (inside(mid) ? in : out) = mid;
                }
                return (in + out) / 2;
            }
            in = x;
        }
        return std::nullopt;
    };
    const std::optional<double> lo = edge(-1), hi = edge(1);
    if (!lo || !hi) {
        return std::nullopt;
    }
    return std::make_pair(*lo, *hi);
}

// --- The reflection --------------------------------------------------------------

double factorOf(Polarisation p, double braggAngle) {
    return p == Polarisation::Sigma ? 1 : std::abs(std::cos(2 * braggAngle));
}

// The scales of one polarisation's curves.
Scale angleScale(const BraggReflection& r, const TwoBeamSetup& s) {
    Scale scale;
    scale.centre = r.curveCentre;
    if (r.conditions.solution == Solution::Usual) {
        scale.width = 2 * std::sqrt(std::abs(s.couplingSquared)) /
                      (std::abs(s.sin2) * std::sqrt(std::abs(s.asymmetryFactor)));
    } else {
        scale.width = angleEstimate(s).scale.width;
    }
    scale.fringe = fringeAngle(s);
    return scale;
}

Scale energyScale(const BraggReflection& r, const TwoBeamSetup& s, double offset) {
    Scale scale = energyEstimate(s, offset);
    if (offset == r.curveCentre) {
        scale.centre = r.energyCentre / r.energy;
    }
    scale.fringe = fringeEnergy(s);
    return scale;
}

struct Curve {
    const TwoBeamSetup* setup;
    double fixed; // the other variable: relative energy (angle scans), offset (energy scans)
    bool energy;
    double operator()(double x) const {
        return energy ? reflectivityAt(*setup, fixed, x) : reflectivityAt(*setup, x, fixed);
    }
};
struct AveragedCurve {
    const TwoBeamSetup* setup;
    double fixed;
    bool energy;
    double operator()(double x) const {
        return energy ? fringeAveragedReflectivity(*setup, fixed, x)
                      : fringeAveragedReflectivity(*setup, x, fixed);
    }
};
// (1 + P)/2 sigma + (1 - P)/2 pi.
template <typename F> struct Mixed {
    F sigma, pi;
    double p;
    double operator()(double x) const { return (1 + p) / 2 * sigma(x) + (1 - p) / 2 * pi(x); }
};

// Relative photon energies (E - E_B) / E_B a curve is measured over: a photon
// has a positive energy.
constexpr Domain ENERGY_DOMAIN{-1, INFINITE};

// The evaluations of a curve one measure or integral of it may make.
long evaluationsOf(Solution solution) {
    return solution == Solution::Exact ? MOST_EXACT_EVALUATIONS : MOST_USUAL_EVALUATIONS;
}

// A curve's numbers within the domain; those of the fringe average where a
// plate's fringes are finer than the budget resolves (`averaged` says so).
template <typename F, typename A>
CurveMeasures measure(const F& f, const A& averaged, const Scale& s, const Domain& d, long budget) {
    if (s.fringe <= 0) {
        return measureSmooth(f, s, d);
    }
    if (const std::optional<CurveMeasures> m = measureFringes(f, s, d, budget)) {
        return *m;
    }
    Scale smooth = s;
    smooth.width = std::max(s.width, s.fringe);
    smooth.fringe = 0;
    CurveMeasures m = measureSmooth(averaged, smooth, d);
    m.averaged = true;
    return m;
}

// The incidence angles of a curve: the beams keep to their sides of the
// surface, and near backscattering a reflection below 90 deg ends there (past
// 90 deg the beam meets the planes from the other side, its mirror image).
Domain angleDomain(const BraggReflection& r) {
    const double theta = r.input.braggAngle, phi = r.input.asymmetry;
    Domain d;
    for (double zero : {phi - theta, -phi - theta}) {
        // The zeros of sin(theta_B + x -+ phi) nearest x = 0 on either side.
        const double below = zero - PI * std::ceil(zero / PI);
        d.lo = std::max(d.lo, below);
        d.hi = std::min(d.hi, below + PI);
    }
    const double width = std::max(r.sigma.incidenceWidth.value_or(0), 0.0);
    if (r.conditions.backscattering && theta + r.curveCentre + width < PI / 2) {
        d.hi = std::min(d.hi, PI / 2 - theta);
    }
    return d;
}

// A plate this much thinner than its Pendelloesung distance integrates as
// the kinematical theory says to a part in some 3e-7 ((pi t / Lambda_0)^2 / 3,
// the first term the dynamical theory adds to tanh A / A).
constexpr double KINEMATICAL_THICKNESS = 3e-4;

// int_0^z J0(x) dx, by Gauss-Kronrod over panels of a half period of J0.
double besselIntegral(double z) {
    long budget = 1 << 20;
    const int panels = static_cast<int>(std::min(1e5, std::ceil(z / PI) + 1));
    return adaptiveKronrod([](double x) { return std::cyl_bessel_j(0.0, x); }, 0.0, z, panels,
                           1e-14 * std::max(1.0, z), budget);
}

// The integrated reflectivity over the angle of a plate in the usual form
// where a closed form holds (W. H. Zachariasen, Theory of X-ray Diffraction in
// Crystals (1945) sec. 3.8-3.9), with w/2 the angle a unit of eta takes (w the
// incidence width) and A = pi t / Lambda_0:
// - a crystal that does not absorb: Bragg case (w/2) pi tanh A, Laue case
//   (w/2) (pi/2) int_0^2A J0(x) dx;
// - a plate far thinner than Lambda_0 (KINEMATICAL_THICKNESS): the
//   kinematical Q t / gamma_0, Q = pi^2 C^2 |chi_h chi_-h| / (lambda sin 2
//   theta_B), each depth's part attenuated along its paths in and out.
// None elsewhere: the curve is integrated.
std::optional<double> closedIntegral(const BraggReflection& r, const TwoBeamSetup& s,
                                     const PolarisedWidths& w) {
    const BraggInput& in = r.input;
    if (r.conditions.solution != Solution::Usual || !(in.thickness > 0) || !s.coupled ||
        !w.pendelloesungDistance || !w.incidenceWidth) {
        return std::nullopt;
    }
    const double t = in.thickness;
    const double a = PI * t / *w.pendelloesungDistance;
    const bool laue = in.geometry == Geometry::Laue;
    const std::complex<double> product = r.chi.chih * r.chi.chihbar;
    if (r.chi.chi0.imag() == 0 && product.imag() == 0 && product.real() > 0) {
        const double half = *w.incidenceWidth / 2;
        return laue ? half * PI / 2 * besselIntegral(2 * a) : half * PI * std::tanh(a);
    }
    if (!(t < KINEMATICAL_THICKNESS * *w.pendelloesungDistance)) {
        return std::nullopt;
    }
    const double q = PI * PI * w.factor * w.factor * std::abs(product) /
                     (in.wavelength * std::abs(std::sin(2 * in.braggAngle)));
    const double mu = r.absorptionCoefficient;
    const double g0 = r.gamma0, gh = std::abs(r.gammaH);
    // The mean over the depth z of exp(-mu (z / gamma_0 + path out)): out through
    // the entrance (Bragg, z / |gamma_h|) or the back (Laue, (t - z) / gamma_h).
    const auto mean = [](double x) { return std::abs(x) < 1e-8 ? 1 - x / 2 : -std::expm1(-x) / x; };
    const double attenuation = laue ? std::exp(-mu * t / gh) * mean(mu * t * (1 / g0 - 1 / gh))
                                    : mean(mu * t * (1 / g0 + 1 / gh));
    return q * t / g0 * attenuation;
}

void polarised(BraggReflection& r, Polarisation p, const AngleEstimate& estimate) {
    PolarisedWidths& w = p == Polarisation::Sigma ? r.sigma : r.pi;
    const BraggInput& in = r.input;
    const TwoBeamConditions& k = r.conditions;
    w.factor = factorOf(p, in.braggAngle);
    const TwoBeamSetup s = setupOf(r, p);
    const double product = std::sqrt(std::abs(r.chi.chih * r.chi.chihbar));
    const double sin2 = std::sin(2 * in.braggAngle);
    const double tanB = std::tan(in.braggAngle);
    const double rootB = std::sqrt(std::abs(r.asymmetryFactor));
    const double coupled = w.factor * product;
    w.curve.peakOffset = r.curveCentre;
    w.curve.fwhmCentre = r.curveCentre;
    if (!k.belowCritical) {
        // lambda sqrt(gamma_0 |gamma_h|) / (|C| sqrt|chi_h chi_-h|); symmetric Bragg case
        // pi times lambda sin theta_B / (pi |C| sqrt|chi_h chi_-h|).
        w.pendelloesungDistance =
            coupled > 0 ? in.wavelength * std::sqrt(r.gamma0 * std::abs(r.gammaH)) / coupled
                        : INFINITE;
        w.extinctionLength = *w.pendelloesungDistance / PI;
    }
    if (!s.coupled) {
        w.darwinWidth = 0;
        w.incidenceWidth = 0;
        w.exitWidth = 0;
        w.darwinEnergyWidth = 0;
        return;
    }
    const double symmetric = 2 * w.factor * product / sin2;
    if (in.geometry == Geometry::Laue) {
        // The anomalous transmission: each wave field's intensity goes as exp(2 k Im eps z).
        const WaveFieldPair fields = centreWaveFields(s);
        const double a = -2 * s.k * fields.first.imag(), b = -2 * s.k * fields.second.imag();
        w.weakFieldAbsorption = std::min(a, b);
        w.strongFieldAbsorption = std::max(a, b);
    }
    if (k.solution == Solution::Usual || in.geometry == Geometry::Laue) {
        w.darwinWidth = symmetric;
        w.incidenceWidth = symmetric / rootB;
        w.exitWidth = symmetric * rootB;
        w.darwinEnergyWidth = *w.incidenceWidth / tanB * r.energy;
    } else if (!k.belowCritical) {
        // Total reflection of the non-absorbing crystal in the exact form:
        // against the angle where some angle reaches it, against the energy at
        // the curve's centre (at 90 deg where no angle reaches it).
        if (!estimate.unreached) {
            const auto inAngle = [&s](double x) { return totallyReflected(s, x, 0); };
            const double width = angleEstimate(s).scale.width;
            if (const auto range = totalRange(inAngle, r.curveCentre, width)) {
                w.incidenceWidth = range->second - range->first;
                const bool acrossNormal = in.braggAngle + range->second > PI / 2;
                w.exitWidth =
                    acrossNormal
                        ? *w.incidenceWidth * std::abs(r.asymmetryFactor)
                        : std::abs(exitAngleAt(s, range->second) - exitAngleAt(s, range->first));
            }
        }
        const Scale e = energyScale(r, s, r.curveCentre);
        const auto inEnergy = [&s, &r](double x) { return totallyReflected(s, r.curveCentre, x); };
        if (const auto range = totalRange(inEnergy, e.centre, e.width)) {
            w.darwinEnergyWidth = (range->second - range->first) * r.energy;
        }
        if (!k.backscattering) {
            w.darwinWidth = symmetric;
        } else if (in.asymmetry == 0) {
            w.darwinWidth = w.incidenceWidth;
        } else {
            BraggInput flat = in;
            flat.asymmetry = 0;
            flat.thickness = 0;
            flat.geometry = Geometry::Bragg;
            const TwoBeamSetup f = twoBeamSetup(caseOf(flat, r.chi, w.factor, Solution::Exact));
            const AngleEstimate fe = angleEstimate(f);
            const auto inFlat = [&f](double x) { return totallyReflected(f, x, 0); };
            if (!fe.unreached) {
                if (const auto range = totalRange(inFlat, fe.scale.centre, fe.scale.width)) {
                    w.darwinWidth = range->second - range->first;
                }
            }
        }
    }
    if (k.needsThickness) {
        return;
    }
    Scale angle = angleScale(r, s);
    const Curve curve{&s, 0, false};
    const AveragedCurve averaged{&s, 0, false};
    const long budget = evaluationsOf(k.solution);
    w.curve = measure(curve, averaged, angle, angleDomain(r), budget);
    const double height = w.curve.measured && w.curve.peakReflectivity > 0
                              ? std::min(w.curve.peakReflectivity, 1.0)
                              : 1.0;
    angle.height = height;
    // The usual form's curve is one of theta - theta_B over the whole line, and
    // meets the Darwin and kinematical limits there; the exact form's holds
    // for the angles the geometry allows.
    const bool exact = k.solution == Solution::Exact;
    if (const std::optional<double> closed = closedIntegral(r, s, w)) {
        w.curve.integrated = *closed;
    } else {
        w.curve.averaged =
            w.curve.averaged || (angle.fringe > 0 && !fringesResolved(angle, budget));
        w.curve.integrated =
            integrateCurve(curve, averaged, angle, budget, exact ? angleDomain(r) : Domain{});
    }
    if (k.solution == Solution::Usual) {
        // dE / E = dtheta / tan theta_B.
        w.curve.fwhmEnergy = w.curve.fwhm / tanB * r.energy;
        w.curve.fwhmEnergyResolved = w.curve.fwhmResolved;
        w.curve.integratedEnergy = w.curve.integrated / tanB * r.energy;
    } else {
        // At the angle of the peak; a curve without a width of its own has no
        // peak of a reflection to scan the energy at.
        const double fixed = w.curve.peakOffset;
        Scale e = energyScale(r, s, fixed);
        const Curve along{&s, fixed, true};
        const AveragedCurve alongAveraged{&s, fixed, true};
        if (w.curve.fwhmResolved) {
            const CurveMeasures inEnergy = measure(along, alongAveraged, e, ENERGY_DOMAIN, budget);
            w.curve.fwhmEnergy = inEnergy.fwhm * r.energy;
            w.curve.fwhmEnergyResolved = inEnergy.fwhmResolved;
            w.curve.averaged = w.curve.averaged || inEnergy.averaged;
        } else {
            w.curve.fwhmEnergyResolved = false;
        }
        e.height = height;
        w.curve.averaged = w.curve.averaged || (e.fringe > 0 && !fringesResolved(e, budget));
        w.curve.integratedEnergy =
            integrateCurve(along, alongAveraged, e, budget, INTEGRATED_ENERGIES) * r.energy;
    }
}

// The beam of degree P of linear polarisation.
void beamMeasures(BraggReflection& r) {
    const double p = r.input.polarisationDegree;
    CurveMeasures& m = r.beam;
    m.peakOffset = r.curveCentre;
    m.fwhmCentre = r.curveCentre;
    if (!r.sigma.curve.measured) {
        return;
    }
    const TwoBeamSetup s = setupOf(r, Polarisation::Sigma);
    const TwoBeamSetup q = setupOf(r, Polarisation::Pi);
    const Scale angle = angleScale(r, s);
    const Mixed<Curve> curve{{&s, 0, false}, {&q, 0, false}, p};
    const Mixed<AveragedCurve> averaged{{&s, 0, false}, {&q, 0, false}, p};
    const long budget = evaluationsOf(r.conditions.solution);
    m = measure(curve, averaged, angle, angleDomain(r), budget);
    m.averaged = m.averaged || r.sigma.curve.averaged || r.pi.curve.averaged;
    const auto mix = [p](double a, double b) { return (1 + p) / 2 * a + (1 - p) / 2 * b; };
    m.integrated = mix(r.sigma.curve.integrated, r.pi.curve.integrated);
    m.integratedEnergy = mix(r.sigma.curve.integratedEnergy, r.pi.curve.integratedEnergy);
    if (r.conditions.solution == Solution::Usual) {
        m.fwhmEnergy = m.fwhm / std::tan(r.input.braggAngle) * r.energy;
        m.fwhmEnergyResolved = m.fwhmResolved;
    } else {
        const double fixed = m.peakOffset;
        const Mixed<Curve> along{{&s, fixed, true}, {&q, fixed, true}, p};
        const Mixed<AveragedCurve> alongAveraged{{&s, fixed, true}, {&q, fixed, true}, p};
        if (m.fwhmResolved) {
            const CurveMeasures inEnergy =
                measure(along, alongAveraged, energyScale(r, s, fixed), ENERGY_DOMAIN, budget);
            m.fwhmEnergy = inEnergy.fwhm * r.energy;
            m.fwhmEnergyResolved = inEnergy.fwhmResolved;
            m.averaged = m.averaged || inEnergy.averaged;
        } else {
            m.fwhmEnergyResolved = false;
        }
    }
}

TwoBeamConditions conditionsOf(const BraggReflection& r) {
    TwoBeamConditions k;
    const BraggInput& in = r.input;
    const double theta = in.braggAngle;
    k.incidenceAngle = std::asin(std::min(1.0, r.gamma0));
    k.exitAngle = std::asin(std::min(1.0, std::abs(r.gammaH)));
    k.criticalAngle = r.chi.chi0.real() < 0 ? std::sqrt(-r.chi.chi0.real()) : 0;
    // What the usual form drops: the squares of the deviation against
    // 2 gamma eps for the more grazing beam, and near 90 deg the second order
    // of alpha in theta - theta_B.
    const double grazing = std::min(r.gamma0, std::abs(r.gammaH));
    const double graze = std::abs(r.chi.chi0) / (2 * grazing * grazing);
    const double cosB = std::cos(theta);
    const double back =
        (std::abs(r.chi.chi0) + 2 * std::sqrt(std::abs(r.chi.chih * r.chi.chihbar))) /
        (4 * cosB * cosB);
    k.neglected = std::max(graze, back);
    k.solution = k.neglected > USUAL_FORM_LIMIT ? Solution::Exact : Solution::Usual;
    k.grazing = graze > USUAL_FORM_LIMIT;
    k.backscattering = back > USUAL_FORM_LIMIT;
    k.belowCritical =
        std::min(k.incidenceAngle, k.exitAngle) < CRITICAL_ANGLES_OF_MEANING * k.criticalAngle;
    k.needsThickness = in.geometry == Geometry::Laue && !(in.thickness > 0);
    return k;
}

} // namespace

TwoBeamCase caseOf(const BraggInput& in, const Susceptibilities& chi, double factor,
                   Solution solution) {
    TwoBeamCase c;
    c.wavelength = in.wavelength;
    c.braggAngle = in.braggAngle;
    c.asymmetry = in.asymmetry;
    c.geometry = in.geometry;
    c.thickness = in.thickness;
    c.factor = factor;
    c.chi0 = chi.chi0;
    c.chih = chi.chih;
    c.chihbar = chi.chihbar;
    c.solution = solution;
    return c;
}

Susceptibilities susceptibilities(double volume, double wavelength, complex f0, complex fh,
                                  complex fhbar) {
    const double k = susceptibilityFactor(volume, wavelength);
    return {k * f0, k * fh, k * fhbar};
}

std::optional<GeometryProblem> geometryProblem(double braggAngle, double asymmetry,
                                               Geometry geometry) {
    const double phi = std::abs(asymmetry);
    if (phi > PI / 2) {
        return GeometryProblem::OutOfRange;
    }
    if (phi == braggAngle) {
        return GeometryProblem::AlongSurface;
    }
    if (geometry == Geometry::Bragg && phi > braggAngle) {
        return GeometryProblem::NotBragg;
    }
    if (geometry == Geometry::Laue && phi < braggAngle) {
        return GeometryProblem::NotLaue;
    }
    return std::nullopt;
}

double polarisationFactor(Polarisation p, double braggAngle) {
    return factorOf(p, braggAngle);
}

TwoBeamSetup setupOf(const BraggReflection& r, Polarisation p) {
    return twoBeamSetup(
        caseOf(r.input, r.chi, factorOf(p, r.input.braggAngle), r.conditions.solution));
}

std::optional<std::string> braggInputProblem(const BraggInput& in) {
    if (!(in.volume > 0) || !(in.wavelength > 0) || !std::isfinite(in.volume) ||
        !std::isfinite(in.wavelength)) {
        return std::string("the cell volume and the wavelength must be positive");
    }
    if (!(in.braggAngle > 0 && in.braggAngle < PI / 2)) {
        return std::string("the Bragg angle must lie between 0 and 90 degrees");
    }
    if (const std::optional<GeometryProblem> problem =
            geometryProblem(in.braggAngle, in.asymmetry, in.geometry)) {
        switch (*problem) {
        case GeometryProblem::AlongSurface:
            return std::string("the asymmetry angle equals the Bragg angle: a beam runs along "
                               "the surface");
        case GeometryProblem::NotBragg:
            return std::string(
                "the asymmetry angle must be smaller than the Bragg angle (Bragg case)");
        case GeometryProblem::NotLaue:
            return std::string("the asymmetry angle must exceed the Bragg angle (Laue case)");
        case GeometryProblem::OutOfRange:
            return std::string("the asymmetry angle must lie between -90 and 90 degrees");
        }
    }
    if (!(in.thickness >= 0) || !std::isfinite(in.thickness)) {
        return std::string("the thickness must be positive");
    }
    if (!(std::abs(in.polarisationDegree) <= 1)) {
        return std::string("the degree of polarisation must lie between -1 and 1");
    }
    return std::nullopt;
}

namespace {

// The reflection's input checked, its susceptibilities, geometry and the
// conditions of its solution: all but the curves.
Outcome<BraggReflection> withConditions(const BraggInput& in) {
    if (const std::optional<std::string> problem = braggInputProblem(in)) {
        return Outcome<BraggReflection>::failure(*problem);
    }
    BraggReflection r;
    r.input = in;
    r.chi = susceptibilities(in.volume, in.wavelength, in.f0, in.fh, in.fhbar);
    r.energy = energyFromWavelength(in.wavelength);
    {
        const TwoBeamSetup s = twoBeamSetup(caseOf(in, r.chi, 1, Solution::Usual));
        r.gamma0 = s.gamma0;
        r.gammaH = s.gammaH;
        r.asymmetryFactor = s.asymmetryFactor;
    }
    r.absorptionCoefficient = absorptionCoefficient(-r.chi.chi0.imag() / 2, in.wavelength);
    r.absorptionLength = r.absorptionCoefficient > 0 ? 1 / r.absorptionCoefficient : INFINITE;
    r.conditions = conditionsOf(r);
    return r;
}

} // namespace

Outcome<TwoBeamConditions> twoBeamConditions(const BraggInput& in) {
    const Outcome<BraggReflection> r = withConditions(in);
    if (!r) {
        return Outcome<TwoBeamConditions>::failure(r.error());
    }
    return r->conditions;
}

Outcome<BraggReflection> braggReflection(const BraggInput& in) {
    Outcome<BraggReflection> prepared = withConditions(in);
    if (!prepared) {
        return prepared;
    }
    BraggReflection& r = *prepared;
    const double sin2 = std::sin(2 * in.braggAngle);
    const TwoBeamSetup sigma = setupOf(r, Polarisation::Sigma);
    const AngleEstimate estimate = angleEstimate(sigma);
    r.conditions.unreached = r.conditions.backscattering && estimate.unreached;
    if (r.conditions.solution == Solution::Usual) {
        // Centre of the curve where Re eta = 0: (1 - b) Re chi_0 / (2 b sin 2 theta_B),
        // -Re chi_0 / sin 2 theta_B when symmetric (b = -1).
        const double b = r.asymmetryFactor;
        r.refractionShift = (1 - b) * r.chi.chi0.real() / (2 * b * sin2);
        r.curveCentre = *r.refractionShift;
    } else {
        r.curveCentre = estimate.scale.centre;
        if (!r.conditions.belowCritical && !r.conditions.unreached && sigma.coupled &&
            in.geometry == Geometry::Bragg) {
            const auto inside = [&sigma](double x) { return totallyReflected(sigma, x, 0); };
            if (const auto range =
                    totalRange(inside, estimate.scale.centre, estimate.scale.width)) {
                r.refractionShift = (range->first + range->second) / 2;
                r.curveCentre = *r.refractionShift;
            }
        }
        if (in.geometry == Geometry::Laue) {
            r.refractionShift = r.curveCentre;
        }
        r.energyCentre = energyEstimate(sigma, r.curveCentre).centre * r.energy;
    }
    polarised(r, Polarisation::Sigma, estimate);
    polarised(r, Polarisation::Pi, estimate);
    beamMeasures(r);
    return prepared;
}

double reflectivity(const BraggReflection& r, Polarisation p, double offset) {
    return reflectivityAt(setupOf(r, p), offset);
}

RockingCurve rockingCurve(const BraggReflection& r, double window, int points,
                          ScanVariable variable) {
    RockingCurve curve;
    curve.variable = variable;
    points = std::max(points, 2);
    const TwoBeamSetup s = setupOf(r, Polarisation::Sigma);
    const TwoBeamSetup q = setupOf(r, Polarisation::Pi);
    const double p = r.input.polarisationDegree;
    const bool energy = variable == ScanVariable::Energy;
    const double centre = energy ? r.energyCentre : r.curveCentre;
    for (int i = 0; i < points; ++i) {
        const double offset = centre - window / 2 + window * i / (points - 1);
        const TwoBeamIntensities a =
            energy ? twoBeamAt(s, r.curveCentre, offset / r.energy) : twoBeamAt(s, offset);
        const TwoBeamIntensities b =
            energy ? twoBeamAt(q, r.curveCentre, offset / r.energy) : twoBeamAt(q, offset);
        appendPoint(curve, offset, p, a, b);
    }
    return curve;
}

void appendPoint(RockingCurve& curve, double offset, double p, const TwoBeamIntensities& a,
                 const TwoBeamIntensities& b) {
    curve.offset.push_back(offset);
    curve.sigma.push_back(a.reflected);
    curve.pi.push_back(b.reflected);
    curve.unpolarised.push_back((a.reflected + b.reflected) / 2);
    curve.beam.push_back((1 + p) / 2 * a.reflected + (1 - p) / 2 * b.reflected);
    curve.sigmaT.push_back(a.transmitted);
    curve.piT.push_back(b.transmitted);
    curve.unpolarisedT.push_back((a.transmitted + b.transmitted) / 2);
    curve.beamT.push_back((1 + p) / 2 * a.transmitted + (1 - p) / 2 * b.transmitted);
}

double rockingWindow(const BraggReflection& r, double widths, ScanVariable variable) {
    const TwoBeamSetup s = setupOf(r, Polarisation::Sigma);
    const TwoBeamSetup q = setupOf(r, Polarisation::Pi);
    double w = 0;
    if (variable == ScanVariable::Angle) {
        if (r.conditions.solution == Solution::Usual) {
            w = std::max(r.sigma.incidenceWidth.value_or(0), r.pi.incidenceWidth.value_or(0));
        } else {
            w = std::max(angleScale(r, s).width, angleScale(r, q).width);
        }
        w = std::max(w, fringeAngle(s));
        // No wider than the angles the geometry allows on either side of the centre
        // (a plate far thinner than its extinction length has a kinematical curve
        // wider than they are).
        const Domain d = angleDomain(r);
        const double room = 2 * std::min(r.curveCentre - d.lo, d.hi - r.curveCentre);
        return std::min(widths * (w > 0 ? w : 1e-5), room > 0 ? room : 1e-5);
    }
    w = std::max(energyScale(r, s, r.curveCentre).width, fringeEnergy(s)) * r.energy;
    return widths * (w > 0 ? w : 1e-5 * r.energy);
}

} // namespace xtalyx
