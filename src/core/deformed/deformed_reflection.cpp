#include "deformed/deformed_reflection.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <string>
#include <vector>

#include "math/search.h"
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

// A plate's fringe period against the angle, lambda |gamma_h| / (t sin 2 theta_B)
// (the width of a thin plate's curve); 0 for a half-space.
double fringePeriod(const BraggReflection& r) {
    const double t = r.input.thickness;
    return t > 0 ? r.input.wavelength * std::abs(r.gammaH) /
                       (t * std::abs(std::sin(2 * r.input.braggAngle)))
                 : 0;
}

// Whether the flat plate's fringes reach 1e-3 of its curve in amplitude: the
// back surface seen through the absorption of both beams (Bragg), the strong
// wave field beside the weak one (Laue).
bool fringesVisible(const BraggReflection& r) {
    const double t = r.input.thickness;
    if (!(t > 0)) {
        return false;
    }
    const double mu = r.absorptionCoefficient;
    const double contrast = r.input.geometry == Geometry::Bragg
                                ? mu * t * (1 / r.gamma0 + 1 / std::abs(r.gammaH)) / 2
                                : (r.sigma.strongFieldAbsorption.value_or(mu) -
                                   r.sigma.weakFieldAbsorption.value_or(mu)) *
                                      t / 2;
    return contrast < std::log(1e2);
}

// Where the measures take a curve, in flat widths W beyond the range [left,
// right] of the local Bragg condition: finely within INNER_WIDTHS, coarser out
// to MEASURE_WIDTHS / 2, where the tails' shells [W/4, W/2] and [W/2, W] of
// that distance lie; the samples a width there and within (or a fringe's, where
// the flat plate's fringes are visible).
constexpr double OUTER_WIDTHS = MEASURE_WIDTHS / 2;
constexpr double INNER_WIDTHS = OUTER_WIDTHS / 4;
constexpr double INNER_SAMPLES = 16, OUTER_SAMPLES = 4, FRINGE_SAMPLES = 16;

struct Layout {
    double left = 0, right = 0, width = 0;
    std::vector<double> x;   // ascending
    std::vector<int> pieces; // the first sample of each evenly sampled piece, and the end
};

// n + 1 samples from a to b (n even), the first left out when `from` is false.
void evenly(std::vector<double>& x, double a, double b, int n, bool from) {
    for (int i = from ? 0 : 1; i <= n; ++i) {
        x.push_back(a + (b - a) * i / n);
    }
}

int evenCount(double span, double step) {
    const int n = static_cast<int>(std::ceil(span / step));
    return std::max(2, n + n % 2);
}

Layout layoutOf(const DeformedCrystal& c) {
    Layout l;
    l.left = c.flat.curveCentre - c.deviation.most;
    l.right = c.flat.curveCentre - c.deviation.least;
    const double fringe = fringePeriod(c.flat);
    const double w = std::max(c.flat.sigma.incidenceWidth.value_or(0), fringe);
    l.width = w;
    double inner = w / INNER_SAMPLES, outer = w / OUTER_SAMPLES;
    if (fringesVisible(c.flat)) {
        inner = std::min(inner, fringe / FRINGE_SAMPLES);
        outer = std::min(outer, fringe / FRINGE_SAMPLES);
    }
    const double a = l.left - INNER_WIDTHS * w, b = l.right + INNER_WIDTHS * w;
    const double outerSpan = (OUTER_WIDTHS - INNER_WIDTHS) * w;
    int nIn = evenCount(b - a, inner), nOut = evenCount(outerSpan, outer);
    // Within the most samples: every step longer by one factor.
    const int most = std::max(c.input.mostSamples, 33);
    const double wanted = nIn + 2.0 * nOut + 1;
    if (wanted > most) {
        const double f = wanted / most;
        nIn = evenCount(b - a, inner * f);
        nOut = evenCount(outerSpan, outer * f);
    }
    l.pieces.push_back(0);
    evenly(l.x, a - outerSpan, a, nOut, true);
    l.pieces.push_back(static_cast<int>(l.x.size()) - 1);
    evenly(l.x, a, b, nIn, false);
    l.pieces.push_back(static_cast<int>(l.x.size()) - 1);
    evenly(l.x, b, b + outerSpan, nOut, false);
    l.pieces.push_back(static_cast<int>(l.x.size()) - 1);
    return l;
}

// The integral from a to b (within the samples) by the trapezoidal rule, the
// ends interpolated.
double between(const Layout& l, const std::vector<double>& y, double a, double b) {
    const std::vector<double>& x = l.x;
    const auto value = [&](double at) {
        const std::size_t i = static_cast<std::size_t>(std::min<std::ptrdiff_t>(
            static_cast<std::ptrdiff_t>(x.size()) - 2,
            std::max<std::ptrdiff_t>(0, std::upper_bound(x.begin(), x.end(), at) - x.begin() - 1)));
        return y[i] + (at - x[i]) * (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    };
    double sum = 0, from = a, atFrom = value(a);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] > a && x[i] < b) {
            sum += (x[i] - from) * (atFrom + y[i]) / 2;
            from = x[i];
            atFrom = y[i];
        }
    }
    return sum + (b - from) * (atFrom + value(b)) / 2;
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

// Simpson's rule over each evenly sampled piece, refined where it is least
// sure, and the tails beyond.
//
// Each pair of intervals is a panel. A panel's error is first taken from the
// samples at hand, as the difference of Simpson's rule over it and its
// neighbour from the rule over both; then, the panel of the largest error
// first, it is halved (two values more) and its halves' error is a fifteenth
// of the difference they make (Richardson), until the errors sum to below
// RELATIVE_TOLERANCE of the integral or the values run out: a kink of the
// curve (the edges of total reflection) is then no longer sampled as it falls.
constexpr double RELATIVE_TOLERANCE = 1e-5;
constexpr double MOST_REFINEMENT = 0.5; // more values, against the samples
constexpr int LEAST_REFINEMENT = 200;

struct Panel {
    double a = 0, b = 0, fa = 0, fm = 0, fb = 0, whole = 0, error = 0;
    bool operator<(const Panel& other) const { return error < other.error; }
};

double simpsonOf(double a, double b, double fa, double fm, double fb) {
    return (b - a) / 6 * (fa + 4 * fm + fb);
}

template <typename F>
double integral(const F& f, const Layout& l, const std::vector<double>& y,
                std::vector<std::pair<double, double>>& values) {
    std::vector<Panel> panels;
    for (std::size_t p = 0; p + 1 < l.pieces.size(); ++p) {
        const std::size_t first = static_cast<std::size_t>(l.pieces[p]);
        const std::size_t last = static_cast<std::size_t>(l.pieces[p + 1]);
        const std::size_t start = panels.size();
        for (std::size_t i = first; i + 2 <= last; i += 2) {
            Panel q{l.x[i], l.x[i + 2], y[i], y[i + 1], y[i + 2], 0, 0};
            q.whole = simpsonOf(q.a, q.b, q.fa, q.fm, q.fb);
            panels.push_back(q);
        }
        // Pairs of panels against the rule over both.
        for (std::size_t j = start; j < panels.size(); ++j) {
            const std::size_t k = j + 1 < panels.size() ? j + 1 : j - (j > start ? 1 : 0);
            if (k == j) {
                panels[j].error = std::abs(panels[j].whole);
                continue;
            }
            const Panel& p0 = panels[std::min(j, k)];
            const Panel& p1 = panels[std::max(j, k)];
            const double both = simpsonOf(p0.a, p1.b, p0.fa, p0.fb, p1.fb);
            panels[j].error = std::abs(both - p0.whole - p1.whole) / 2;
        }
    }
    double sum = 0, error = 0;
    for (const Panel& q : panels) {
        sum += q.whole;
        error += q.error;
    }
    const double tolerance = RELATIVE_TOLERANCE * std::abs(sum);
    long budget = std::max<long>(
        LEAST_REFINEMENT, static_cast<long>(MOST_REFINEMENT * static_cast<double>(y.size())));
    std::priority_queue<Panel> queue(panels.begin(), panels.end());
    while (error > tolerance && budget >= 2 && !queue.empty()) {
        const Panel q = queue.top();
        const double mid = (q.a + q.b) / 2;
        if (!(mid > q.a && mid < q.b)) {
            break;
        }
        queue.pop();
        const double lm = (q.a + mid) / 2, rm = (mid + q.b) / 2;
        const double flm = f(lm), frm = f(rm);
        budget -= 2;
        values.emplace_back(lm, flm);
        values.emplace_back(rm, frm);
        Panel left{q.a, mid, q.fa, flm, q.fm, simpsonOf(q.a, mid, q.fa, flm, q.fm), 0};
        Panel right{mid, q.b, q.fm, frm, q.fb, simpsonOf(mid, q.b, q.fm, frm, q.fb), 0};
        const double difference = std::abs(left.whole + right.whole - q.whole) / 15;
        left.error = right.error = difference / 2;
        sum += left.whole + right.whole - q.whole;
        error += difference - q.error;
        queue.push(left);
        queue.push(right);
    }
    const double x = OUTER_WIDTHS * l.width;
    return sum +
           tailBeyond(between(l, y, l.left - x / 2, l.left - x / 4),
                      between(l, y, l.left - x, l.left - x / 2)) +
           tailBeyond(between(l, y, l.right + x / 4, l.right + x / 2),
                      between(l, y, l.right + x / 2, l.right + x));
}

// The searches' steps: a golden section to 1e-8 of its interval, bisections to
// 1e-9 of theirs (the solver's values are good to about 1e-6).
constexpr int GOLDEN_STEPS = 40, BISECTIONS = 30;

// Peak, FWHM and integral of the samples of f: the largest value refined by
// golden section between its neighbours, the outermost crossings of half of it
// by bisection.
template <typename F>
CurveMeasures measured(const F& f, const Layout& l, const std::vector<double>& samples) {
    CurveMeasures m;
    m.measured = true;
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        v.emplace_back(l.x[i], samples[i]);
    }
    m.integrated = integral(f, l, samples, v);
    std::sort(v.begin(), v.end());
    std::vector<double> x, y;
    for (const auto& p : v) {
        x.push_back(p.first);
        y.push_back(p.second);
    }
    const std::size_t n = y.size();
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (y[i] > y[best]) {
            best = i;
        }
    }
    const double peak =
        goldenMaximum(f, x[best > 0 ? best - 1 : 0], x[std::min(best + 1, n - 1)], GOLDEN_STEPS);
    const double atPeak = f(peak);
    m.peakOffset = atPeak > y[best] ? peak : x[best];
    m.peakReflectivity = std::max(atPeak, y[best]);
    m.fwhmCentre = m.peakOffset;
    if (!(m.peakReflectivity > 0)) {
        return m;
    }
    const double level = m.peakReflectivity / 2;
    std::size_t first = 0, last = n - 1;
    while (first < n && y[first] < level) {
        ++first;
    }
    while (last > 0 && y[last] < level) {
        --last;
    }
    if (first > last) {
        return m;
    }
    const double left = first > 0 ? crossing(f, level, x[first], x[first - 1], BISECTIONS) : x[0];
    const double right =
        last + 1 < n ? crossing(f, level, x[last], x[last + 1], BISECTIONS) : x[n - 1];
    m.fwhm = right - left;
    m.fwhmCentre = (left + right) / 2;
    return m;
}

// dE / E = dtheta / tan theta_B.
void energyMeasures(const DeformedCrystal& c, CurveMeasures& m) {
    const double perRadian = c.flat.energy / std::tan(c.flat.input.braggAngle);
    m.fwhmEnergy = m.fwhm * perRadian;
    m.integratedEnergy = m.integrated * perRadian;
}

// Whether a row's measures are the flat crystal's: no deformation, or nothing
// that reflects (no coupling, or a Laue case the flat crystal has no curve of).
bool flatMeasures(const DeformedCrystal& c) {
    return !c.integrated || !c.flat.sigma.curve.measured ||
           !(c.flat.sigma.incidenceWidth.value_or(0) > 0);
}

// The values the peak's golden section and the two bisections take.
constexpr int SEARCH_VALUES = 2 + GOLDEN_STEPS + 2 * BISECTIONS;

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
        appendPoint(curve, offset, p, {a.reflected, a.transmitted, 0},
                    {b.reflected, b.transmitted, 0});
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
    if (flatMeasures(c)) {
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
    const Layout l = layoutOf(c);
    std::vector<double> ys, yp, yb;
    for (std::size_t i = 0; i < l.x.size() && complete; ++i) {
        ys.push_back(sigma(l.x[i]));
        yp.push_back(pi(l.x[i]));
        yb.push_back((1 + p) / 2 * ys.back() + (1 - p) / 2 * yp.back());
    }
    if (complete) {
        out.sigma = measured(sigma, l, ys);
        out.pi = measured(pi, l, yp);
        out.beam = measured(beam, l, yb);
    }
    if (!complete) {
        return Result::failure(tooManySteps());
    }
    out.beam.integrated = (1 + p) / 2 * out.sigma.integrated + (1 - p) / 2 * out.pi.integrated;
    for (CurveMeasures* m : {&out.sigma, &out.pi, &out.beam}) {
        energyMeasures(c, *m);
    }
    return out;
}

Outcome<CurveMeasures> deformedMeasure(const DeformedCrystal& c, Polarisation polarisation) {
    if (flatMeasures(c)) {
        return c.flat.widths(polarisation).curve;
    }
    const TakagiTaupinSetup& s = polarisation == Polarisation::Sigma ? c.sigma : c.pi;
    bool complete = true;
    const auto f = [&](double x) {
        const DeformedAmplitudes a = takagiTaupinReflectivityAt(s, x);
        complete = complete && a.complete;
        return a.complete ? a.reflectivity : 0.0;
    };
    const Layout l = layoutOf(c);
    std::vector<double> y;
    for (std::size_t i = 0; i < l.x.size() && complete; ++i) {
        y.push_back(f(l.x[i]));
    }
    CurveMeasures m;
    if (complete) {
        m = measured(f, l, y);
    }
    if (!complete) {
        return Outcome<CurveMeasures>::failure(tooManySteps());
    }
    energyMeasures(c, m);
    return m;
}

double deformedMeasuresWork(const DeformedCrystal& c) {
    if (flatMeasures(c)) {
        return 0;
    }
    // The samples of sigma and pi, piece by piece; the searches of the peaks and
    // half-maximum points of both and of the beam (twice as many values).
    const Layout l = layoutOf(c);
    const auto work = [&c](double x) {
        return takagiTaupinWork(c.sigma, x) + takagiTaupinWork(c.pi, x);
    };
    double sum = 0;
    for (std::size_t p = 0; p + 1 < l.pieces.size(); ++p) {
        const int first = l.pieces[p], last = l.pieces[p + 1];
        const double from = l.x[static_cast<std::size_t>(first)];
        const double step = (l.x[static_cast<std::size_t>(last)] - from) / (last - first);
        sum += evenWork(work, from, step, last - first + (p == 0 ? 1 : 0));
    }
    // The refinement's values, at most, and the searches', at the cost of the
    // dearest of the middle and the ends.
    const double refinement =
        std::max<double>(LEAST_REFINEMENT, MOST_REFINEMENT * static_cast<double>(l.x.size()));
    const double dearest =
        std::max({work(l.x.front()), work(l.x.back()), work((l.left + l.right) / 2)});
    return sum + (4 * SEARCH_VALUES + 2 * refinement) * dearest;
}

} // namespace xtalyx
