#pragma once

// Integration nodes for curves made of a few peaks whose tails fall as
// 1 / x^2 (a crystal's reflectivity) or faster. Each peak, a "feature" of known
// centre and half-width, gives the panel ends centre + scale tan(u) at evenly
// spaced u in (-pi/2, pi/2), dense at the peak and reaching X, about 2 n / pi
// half-widths out, and beyond it TAIL_DOUBLINGS ends at 2X, 4X, ...; an edge (a point where the
// curve bends sharply, the end of a crystal's total reflection, where R goes as a square root) is a
// panel end itself, with panel ends crowded about it. The panel ends of all features are merged and
// each panel gets a Gauss-Legendre rule of GAUSS_POINTS points. A fixed number of panels a feature
// bounds the work in advance.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "math/search.h"

namespace xtalyx {

struct Feature {
    double centre = 0;
    double scale = 0;  // half-width, > 0
    bool edge = false; // the centre is an edge: a panel end, half the panels about it
};

// The most panels a feature may have, and the Gauss points of a panel.
constexpr int MOST_PANELS_A_FEATURE = 1024;
constexpr int GAUSS_POINTS = 4;
constexpr int TAIL_DOUBLINGS = 4;

struct Nodes {
    std::vector<double> x, weight; // increasing abscissae and their weights
    // Where the ends are open, the outermost panel end and the centre of the
    // feature that gave it: beyond it the tail is taken as A / (x - centre)^2.
    bool openLow = true, openHigh = true;
    double lowEnd = 0, highEnd = 0;
    double lowCentre = 0, highCentre = 0;
};

// Features that lie on one another (centres within a quarter of the smaller
// half-width, half-widths within a factor 1.5, of one kind) are merged;
// features with a scale that is not positive and finite are left out. With a
// finite lo and hi the panels are clipped there, the ends are panel ends and
// `panels` more are spread evenly between them (the ends are then closed).
// `extra` are panel ends of their own (a spectrum's points).
Nodes featureNodes(std::vector<Feature> features, int panels,
                   double lo = -std::numeric_limits<double>::infinity(),
                   double hi = std::numeric_limits<double>::infinity(),
                   const std::vector<double>& extra = {});

// The most nodes featureNodes gives for `features` peaks and `edges` edges
// (before merging), `extra` panel ends of their own, and a bounded range or not.
double mostNodes(int features, int edges, int panels, bool bounded, double extra = 0);

// The Gauss-Legendre sum over the nodes, with the tails beyond open ends.
double integrateNodes(const Nodes& nodes, const std::vector<double>& y);

// The figures of a peak sampled at the nodes: the largest value (refined by
// golden-section search between the neighbours of the largest sample), the
// outermost crossings of half of it (refined by bisection), their midpoint,
// and the integral.
struct PeakFigures {
    double peak = 0, peakAt = 0;
    double fwhm = 0, fwhmCentre = 0;
    double integral = 0;
};

// Steps of the refinements: golden-section search and bisection.
constexpr int GOLDEN_STEPS = 40;
constexpr int BISECTION_STEPS = 40;
// The evaluations measurePeak makes beyond the nodes, at most.
constexpr int REFINING_EVALUATIONS = GOLDEN_STEPS + 3 + 2 * BISECTION_STEPS;

// The largest value of f between lo and hi and where it lies, by golden-section
// search (GOLDEN_STEPS + 3 evaluations).
template <typename F> std::pair<double, double> peakBetween(const F& f, double lo, double hi) {
    const double x = goldenMaximum(f, lo, hi, GOLDEN_STEPS);
    return {x, f(x)};
}

// The outermost samples at or above `level` on either side of the sample
// `best` (which is).
inline std::pair<std::size_t, std::size_t> outermostAbove(const std::vector<double>& y,
                                                          std::size_t best, double level) {
    std::size_t lo = 0, hi = y.size() - 1;
    while (lo < best && y[lo] < level) {
        ++lo;
    }
    while (hi > best && y[hi] < level) {
        --hi;
    }
    return {lo, hi};
}

// f(x) is the curve; y its values at the nodes.
template <typename F>
PeakFigures measurePeak(const F& f, const Nodes& nodes, const std::vector<double>& y) {
    PeakFigures m;
    const std::vector<double>& x = nodes.x;
    const std::size_t n = x.size();
    if (n == 0) {
        return m;
    }
    m.integral = integrateNodes(nodes, y);
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (y[i] > y[best]) {
            best = i;
        }
    }
    m.peak = y[best];
    m.peakAt = x[best];
    m.fwhmCentre = x[best];
    if (!(m.peak > 0)) {
        return m;
    }
    if (best > 0 && best + 1 < n) {
        const std::pair<double, double> top = peakBetween(f, x[best - 1], x[best + 1]);
        if (top.second > m.peak) {
            m.peakAt = top.first;
            m.peak = top.second;
        }
    }
    const double half = m.peak / 2;
    const auto [lo, hi] = outermostAbove(y, best, half);
    const auto crossing = [&](double inside, double outside) {
        for (int i = 0; i < BISECTION_STEPS; ++i) {
            const double mid = (inside + outside) / 2;
            (f(mid) >= half ? inside : outside) = mid;
        }
        return (inside + outside) / 2;
    };
    // Above half at the outermost node: the crossing is taken at the end of its
    // panel (a flat band's edge).
    const double left = lo > 0 ? crossing(x[lo], x[lo - 1]) : nodes.lowEnd;
    const double right = hi + 1 < n ? crossing(x[hi], x[hi + 1]) : nodes.highEnd;
    m.fwhm = right - left;
    m.fwhmCentre = (left + right) / 2;
    return m;
}

} // namespace xtalyx
