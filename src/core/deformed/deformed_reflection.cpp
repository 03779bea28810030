#include "deformed/deformed_reflection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/quadrature.h"
#include "units/units.h"

namespace xtalyx {

namespace {

double factorOf(Polarisation p, double braggAngle) {
    return p == Polarisation::Sigma ? 1 : std::abs(std::cos(2 * braggAngle));
}

// The usual form's case of one polarisation, which the solver takes.
TwoBeamSetup usualSetup(const BraggReflection& r, Polarisation p) {
    return twoBeamSetup(caseOf(r.input, r.chi, factorOf(p, r.input.braggAngle), Solution::Usual));
}

// One point of one polarisation: the solver's, or the closed form's.
struct PointValues {
    double reflected = 0, transmitted = 0;
    long steps = 0;
    bool complete = true;
};

PointValues pointOf(const DeformedCrystal& c, Polarisation p, double offset, double relative) {
    if (!c.integrated) {
        const TwoBeamIntensities i = twoBeamAt(setupOf(c.flat, p), offset, relative);
        return {i.reflected, i.transmitted, 0, true};
    }
    const DeformedAmplitudes a =
        takagiTaupinAt(p == Polarisation::Sigma ? c.sigma : c.pi, offset, relative);
    return {a.reflectivity, a.transmissivity, a.steps, a.complete};
}

std::string tooManySteps() {
    return "the Takagi-Taupin solver needed more than " + std::to_string(MOST_STEPS_A_POINT) +
           " steps at a point of the curve";
}

// The work of `points` evenly spaced values from `from` by `step`, estimated
// from at most ESTIMATED_POINTS of them.
constexpr int ESTIMATED_POINTS = 129;

template <typename F> double evenWork(const F& work, double from, double step, int points) {
    if (points <= 0) {
        return 0;
    }
    const int taken = std::min(points, ESTIMATED_POINTS);
    double sum = 0;
    for (int i = 0; i < taken; ++i) {
        const double at = taken > 1 ? static_cast<double>(i) * (points - 1) / (taken - 1) : 0;
        sum += work(from + at * step);
    }
    return sum * points / taken;
}

// --- Measures --------------------------------------------------------------------

// The width of the flat curve: sigma's incidence width, or a plate's fringe
// (the width of a thin plate's curve) where that is wider; radians.
double flatWidth(const BraggReflection& r) {
    const double t = r.input.thickness;
    const double fringe = t > 0 ? r.input.wavelength * std::abs(r.gammaH) /
                                      (t * std::abs(std::sin(2 * r.input.braggAngle)))
                                : 0;
    return std::max(r.sigma.incidenceWidth.value_or(0), fringe);
}

// Where the measures take a curve: the range of the local Bragg condition
// [left, right] in theta - theta_B, widened by CORE_WIDTHS flat widths W on either
// side; beyond, the tails.
constexpr double CORE_WIDTHS = MEASURE_WIDTHS / 2;

struct Layout {
    double left = 0, right = 0, width = 0;
    // The panels the adaptive integral starts from: the middle, and on either
    // side the shells [8W, 16W] and [16W, 32W] beyond the range, which the tail's
    // fit takes.
    int middlePanels = 0;
    int panels() const { return middlePanels + 4; }
};

constexpr int LEAST_PANELS = 16, MOST_PANELS = 64;

Layout layoutOf(const DeformedCrystal& c) {
    Layout l;
    l.left = c.flat.curveCentre - c.deviation.most;
    l.right = c.flat.curveCentre - c.deviation.least;
    l.width = flatWidth(c.flat);
    const double middle = l.right - l.left + CORE_WIDTHS / 2 * l.width;
    l.middlePanels = static_cast<int>(
        std::min<double>(MOST_PANELS, std::max<double>(LEAST_PANELS, std::ceil(middle / l.width))));
    return l;
}

// The integral's tolerance against its first estimate, and the halvings it
// may make a panel on average (a fringed curve whose fringes no rule resolves
// would otherwise be halved down to the last digit).
constexpr double RELATIVE_TOLERANCE = 1e-5;
constexpr int HALVINGS_A_PANEL = 2;

// Every value an integration took, for the peak and the half-maximum points.
struct Taken {
    std::vector<std::pair<double, double>> values;
};

template <typename F> struct Recording {
    const F* f;
    Taken* taken;
    double operator()(double x) const {
        const double v = (*f)(x);
        taken->values.emplace_back(x, v);
        return v;
    }
};

template <typename F>
double refine(const F& f, double a, double b, const KronrodSums& whole, double tolerance,
              long& budget) {
    const double mid = (a + b) / 2;
    if (std::abs(whole.kronrod - whole.gauss) <= tolerance || budget <= 0 ||
        !(mid > a && mid < b)) {
        return whole.kronrod;
    }
    --budget;
    const KronrodSums left = kronrod15(f, a, mid), right = kronrod15(f, mid, b);
    return refine(f, a, mid, left, tolerance / 2, budget) +
           refine(f, mid, b, right, tolerance / 2, budget);
}

// The tail from X to infinity of A / x^2 + B / x^4 fitted to the shells
// [X/4, X/2] (integral a) and [X/2, X] (b) of the distance from its start: with
// u = A / X and v = B / (3 X^3), a = 2u + 56v, b = u + 7v, and the tail is u + v
// (as the flat crystal's integrals have it, reflection.cpp).
double tailBeyond(double a, double b) {
    const double v = (a - 2 * b) / 42, u = b - 7 * v;
    const double tail = u + v;
    return tail > 0 && std::isfinite(tail) ? tail : std::max(0.0, b);
}

// The integral of f over the layout's panels and its tails, every value taken
// recorded.
template <typename F> double integrated(const F& f, const Layout& l, Taken& taken) {
    const Recording<F> g{&f, &taken};
    const double w = l.width;
    // Panels: left shells, the middle's panels, right shells.
    std::vector<std::pair<double, double>> panels = {
        {l.left - CORE_WIDTHS * w, l.left - CORE_WIDTHS / 2 * w},
        {l.left - CORE_WIDTHS / 2 * w, l.left - CORE_WIDTHS / 4 * w}};
    const double from = l.left - CORE_WIDTHS / 4 * w, to = l.right + CORE_WIDTHS / 4 * w;
    for (int i = 0; i < l.middlePanels; ++i) {
        panels.emplace_back(from + (to - from) * i / l.middlePanels,
                            from + (to - from) * (i + 1) / l.middlePanels);
    }
    panels.emplace_back(l.right + CORE_WIDTHS / 4 * w, l.right + CORE_WIDTHS / 2 * w);
    panels.emplace_back(l.right + CORE_WIDTHS / 2 * w, l.right + CORE_WIDTHS * w);
    std::vector<KronrodSums> first;
    double estimate = 0;
    for (const auto& p : panels) {
        first.push_back(kronrod15(g, p.first, p.second));
        estimate += std::abs(first.back().kronrod);
    }
    const double span = panels.back().second - panels.front().first;
    long budget = HALVINGS_A_PANEL * static_cast<long>(panels.size());
    std::vector<double> parts;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const double share = (panels[i].second - panels[i].first) / span;
        parts.push_back(refine(g, panels[i].first, panels[i].second, first[i],
                               RELATIVE_TOLERANCE * estimate * share, budget));
    }
    double sum = 0;
    for (double p : parts) {
        sum += p;
    }
    // The outer shell of a side is [16W, 32W] beyond the range, the inner [8W, 16W].
    return sum + tailBeyond(parts[1], parts[0]) + tailBeyond(parts[parts.size() - 2], parts.back());
}

// The largest value of f about x0 within +- half, by golden section.
template <typename F> double goldenPeak(const F& f, double x0, double half) {
    const double g = 0.6180339887498949;
    double lo = x0 - half, hi = x0 + half;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = f(x2);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = f(x1);
        }
    }
    return (lo + hi) / 2;
}

// Where f crosses `level` between `inside` (at or above) and `outside`.
template <typename F> double crossing(const F& f, double level, double inside, double outside) {
    for (int i = 0; i < 30; ++i) {
        const double mid = (inside + outside) / 2;
        (f(mid) >= level ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
}

// Peak and full width at half maximum of f from values taken at ascending x:
// the largest refined by golden section between its neighbours, the outermost
// crossings of half of it by bisection.
template <typename F>
void peakAndWidth(const F& f, std::vector<std::pair<double, double>> v, CurveMeasures& m) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (v[i].second > v[best].second) {
            best = i;
        }
    }
    const double lo = best > 0 ? v[best - 1].first : v[best].first;
    const double hi = best + 1 < n ? v[best + 1].first : v[best].first;
    const double peak = goldenPeak(f, (lo + hi) / 2, (hi - lo) / 2);
    const double atPeak = f(peak);
    m.peakOffset = atPeak > v[best].second ? peak : v[best].first;
    m.peakReflectivity = std::max(atPeak, v[best].second);
    m.fwhmCentre = m.peakOffset;
    if (!(m.peakReflectivity > 0)) {
        return;
    }
    const double level = m.peakReflectivity / 2;
    std::size_t first = 0, last = n - 1;
    while (first < n && v[first].second < level) {
        ++first;
    }
    while (last > 0 && v[last].second < level) {
        --last;
    }
    if (first > last) {
        return;
    }
    const double left =
        first > 0 ? crossing(f, level, v[first].first, v[first - 1].first) : v[first].first;
    const double right =
        last + 1 < n ? crossing(f, level, v[last].first, v[last + 1].first) : v[last].first;
    m.fwhm = right - left;
    m.fwhmCentre = (left + right) / 2;
}

} // namespace

Outcome<DeformedCrystal> deformedCrystal(const BraggReflection& flat, const DeformedInput& input) {
    using Result = Outcome<DeformedCrystal>;
    DeformedCrystal c;
    c.flat = flat;
    c.input = input;
    c.neglected = flat.conditions.neglected;
    c.integrated = !input.deformation.none();
    if (!c.integrated) {
        return c;
    }
    if (flat.conditions.neglected > DEFORMED_USUAL_FORM_LIMIT) {
        return Result::failure(
            std::string("the Takagi-Taupin solver keeps the usual two-beam approximations, "
                        "which drop terms of ") +
            std::to_string(static_cast<int>(std::round(flat.conditions.neglected * 100))) +
            " % here (" +
            (flat.conditions.grazing ? "a beam near the surface" : "near backscattering") +
            "): no deformed crystal");
    }
    Outcome<TakagiTaupinSetup> sigma = takagiTaupinSetup(usualSetup(flat, Polarisation::Sigma),
                                                         input.deformation, input.tolerance);
    if (!sigma) {
        return Result::failure(sigma.error());
    }
    Outcome<TakagiTaupinSetup> pi =
        takagiTaupinSetup(usualSetup(flat, Polarisation::Pi), input.deformation, input.tolerance);
    if (!pi) {
        return Result::failure(pi.error());
    }
    c.sigma = *sigma;
    c.pi = *pi;
    c.strainGradient = c.sigma.strainGradient;
    c.deviation = deviationRange(c.sigma);
    return c;
}

ScanWindow deformedWindow(const DeformedCrystal& c, double widths, ScanVariable variable) {
    const double mid = (c.deviation.most + c.deviation.least) / 2;
    const double range = c.deviation.most - c.deviation.least;
    const double base = rockingWindow(c.flat, widths, variable);
    if (variable == ScanVariable::Angle) {
        return {c.flat.curveCentre - mid, base + range};
    }
    // At a fixed angle a shift of the Bragg condition by d is one of -d / tan theta_B in dE/E.
    const double perRadian = c.flat.energy / std::tan(c.flat.input.braggAngle);
    return {c.flat.energyCentre - mid * perRadian, base + range * perRadian};
}

Outcome<RockingCurve> deformedRockingCurve(const DeformedCrystal& c, const ScanWindow& window,
                                           int points, ScanVariable variable) {
    RockingCurve curve;
    curve.variable = variable;
    points = std::max(points, 2);
    const double p = c.flat.input.polarisationDegree;
    const bool energy = variable == ScanVariable::Energy;
    for (int i = 0; i < points; ++i) {
        const double offset = window.centre - window.window / 2 + window.window * i / (points - 1);
        const double angle = energy ? c.flat.curveCentre : offset;
        const double relative = energy ? offset / c.flat.energy : 0;
        const PointValues a = pointOf(c, Polarisation::Sigma, angle, relative);
        const PointValues b = pointOf(c, Polarisation::Pi, angle, relative);
        if (!a.complete || !b.complete) {
            return Outcome<RockingCurve>::failure(tooManySteps());
        }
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
    return curve;
}

double deformedCurveWork(const DeformedCrystal& c, const ScanWindow& window, int points,
                         ScanVariable variable) {
    if (!c.integrated) {
        return 0;
    }
    points = std::max(points, 2);
    const bool energy = variable == ScanVariable::Energy;
    const auto work = [&](double offset) {
        const double angle = energy ? c.flat.curveCentre : offset;
        const double relative = energy ? offset / c.flat.energy : 0;
        return takagiTaupinWork(c.sigma, angle, relative) + takagiTaupinWork(c.pi, angle, relative);
    };
    return evenWork(work, window.centre - window.window / 2, window.window / (points - 1), points);
}

Outcome<DeformedMeasures> deformedMeasures(const DeformedCrystal& c) {
    using Result = Outcome<DeformedMeasures>;
    DeformedMeasures out;
    if (!c.integrated) {
        out.sigma = c.flat.sigma.curve;
        out.pi = c.flat.pi.curve;
        out.beam = c.flat.beam;
        return out;
    }
    bool complete = true;
    const auto value = [&](const TakagiTaupinSetup& s, double x) {
        const DeformedAmplitudes a = takagiTaupinReflectivityAt(s, x);
        out.steps += a.steps;
        ++out.values;
        complete = complete && a.complete;
        return a.complete ? a.reflectivity : 0.0;
    };
    const auto sigma = [&](double x) { return value(c.sigma, x); };
    const auto pi = [&](double x) { return value(c.pi, x); };
    const double p = c.flat.input.polarisationDegree;
    const auto beam = [&](double x) {
        return (p > -1 ? (1 + p) / 2 * sigma(x) : 0.0) + (p < 1 ? (1 - p) / 2 * pi(x) : 0.0);
    };
    const Layout layout = layoutOf(c);
    Taken takenSigma, takenPi;
    out.sigma.measured = out.pi.measured = out.beam.measured = true;
    out.sigma.integrated = integrated(sigma, layout, takenSigma);
    out.pi.integrated = integrated(pi, layout, takenPi);
    if (!complete) {
        return Result::failure(tooManySteps());
    }
    peakAndWidth(sigma, takenSigma.values, out.sigma);
    peakAndWidth(pi, takenPi.values, out.pi);
    // The beam's values at sigma's abscissae, pi's interpolated there.
    std::vector<std::pair<double, double>> piSorted = takenPi.values;
    std::sort(piSorted.begin(), piSorted.end());
    std::vector<std::pair<double, double>> mixed;
    for (const auto& v : takenSigma.values) {
        const auto at = std::lower_bound(
            piSorted.begin(), piSorted.end(), v.first,
            [](const std::pair<double, double>& a, double x) { return a.first < x; });
        double piValue = 0;
        if (at == piSorted.begin() || at == piSorted.end()) {
            piValue = at == piSorted.end() ? piSorted.back().second : at->second;
        } else {
            const auto& a = *(at - 1);
            const auto& b = *at;
            piValue = b.first > a.first ? a.second + (b.second - a.second) * (v.first - a.first) /
                                                         (b.first - a.first)
                                        : b.second;
        }
        mixed.emplace_back(v.first, (1 + p) / 2 * v.second + (1 - p) / 2 * piValue);
    }
    peakAndWidth(beam, mixed, out.beam);
    out.beam.integrated = (1 + p) / 2 * out.sigma.integrated + (1 - p) / 2 * out.pi.integrated;
    if (!complete) {
        return Result::failure(tooManySteps());
    }
    // dE / E = dtheta / tan theta_B.
    const double perRadian = c.flat.energy / std::tan(c.flat.input.braggAngle);
    for (CurveMeasures* m : {&out.sigma, &out.pi, &out.beam}) {
        m->fwhmEnergy = m->fwhm * perRadian;
        m->integratedEnergy = m->integrated * perRadian;
    }
    return out;
}

double deformedMeasuresWork(const DeformedCrystal& c) {
    if (!c.integrated) {
        return 0;
    }
    // The first Kronrod rule of each panel, sigma and pi, times the most the
    // halvings add (each of the 2 a panel takes 30 values more: 75 for 15); the
    // searches of the peaks and half-maximum points, about 100 values a curve
    // and twice as many for the beam, at the cost of the middle.
    const Layout l = layoutOf(c);
    const auto work = [&c](double x) {
        return takagiTaupinWork(c.sigma, x) + takagiTaupinWork(c.pi, x);
    };
    Taken nodes;
    const auto node = [&nodes](double) { return 0.0; };
    integrated(node, l, nodes);
    const double perRule = static_cast<double>(15 + 30 * HALVINGS_A_PANEL) / 15;
    double sum = 0;
    for (const auto& v : nodes.values) {
        sum += work(v.first);
    }
    return perRule * sum + 200 * work((l.left + l.right) / 2);
}

} // namespace xtalyx
