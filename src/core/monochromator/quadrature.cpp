#include "monochromator/quadrature.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "units/units.h"

namespace xtalyx {

namespace {

// Gauss-Legendre nodes and weights on [-1, 1] (Abramowitz & Stegun 1964,
// Table 25.4): +-sqrt(3/7 -+ 2/7 sqrt(6/5)), (18 +- sqrt 30) / 36.
constexpr double GAUSS_X[GAUSS_POINTS] = {-0.8611363115940526, -0.3399810435848563,
                                          0.3399810435848563, 0.8611363115940526};
constexpr double GAUSS_W[GAUSS_POINTS] = {0.3478548451374538, 0.6521451548625461,
                                          0.6521451548625461, 0.3478548451374538};

// Panel ends crowd about an edge over this fraction of its feature's scale.
constexpr double EDGE_CROWD = 1.0 / 8;

bool sameFeature(const Feature& a, const Feature& b) {
    const double small = std::min(a.scale, b.scale), large = std::max(a.scale, b.scale);
    return a.edge == b.edge && std::abs(a.centre - b.centre) <= small / 4 && large <= 1.5 * small;
}

// centre + scale tan(u) at n evenly spaced u in (-pi/2, pi/2), with the centre
// of the feature they belong to; with `doublings`, ends beyond the outermost
// at twice, four times, ... its distance.
void tanEnds(double centre, double scale, int n, int doublings,
             std::vector<std::pair<double, double>>& ends) {
    for (int i = 0; i < n; ++i) {
        const double u = -PI / 2 + PI * (i + 0.5) / n;
        ends.emplace_back(centre + scale * std::tan(u), centre);
    }
    double reach = scale * std::tan(PI / 2 - PI / (2.0 * n));
    for (int k = 0; k < doublings; ++k) {
        reach *= 2;
        ends.emplace_back(centre - reach, centre);
        ends.emplace_back(centre + reach, centre);
    }
}

} // namespace

Nodes featureNodes(std::vector<Feature> features, int panels, double lo, double hi,
                   const std::vector<double>& extra) {
    std::vector<Feature> kept;
    for (const Feature& f : features) {
        if (!(f.scale > 0) || !std::isfinite(f.scale) || !std::isfinite(f.centre)) {
            continue;
        }
        const bool merged = std::any_of(kept.begin(), kept.end(), [&](Feature& k) {
            if (!sameFeature(k, f)) {
                return false;
            }
            k.scale = std::min(k.scale, f.scale);
            return true;
        });
        if (!merged) {
            kept.push_back(f);
        }
    }
    const int m = std::clamp(panels, 2, MOST_PANELS_A_FEATURE);
    std::vector<std::pair<double, double>> ends;
    for (const Feature& f : kept) {
        if (f.edge) {
            ends.emplace_back(f.centre, f.centre);
            tanEnds(f.centre, f.scale * EDGE_CROWD, m / 2, 0, ends);
        } else {
            tanEnds(f.centre, f.scale, m, TAIL_DOUBLINGS, ends);
        }
    }
    const bool bounded = std::isfinite(lo) && std::isfinite(hi) && hi > lo;
    if (bounded) {
        // The last end is hi itself: lo + (hi - lo) m / m may round above it and
        // be cut off with the panel before it.
        for (int i = 0; i <= m; ++i) {
            ends.emplace_back(i == m ? hi : lo + (hi - lo) * i / m, (lo + hi) / 2);
        }
    }
    for (double x : extra) {
        ends.emplace_back(x, x);
    }
    ends.erase(std::remove_if(ends.begin(), ends.end(),
                              [&](const std::pair<double, double>& e) {
                                  return !(e.first >= lo && e.first <= hi);
                              }),
               ends.end());
    std::sort(ends.begin(), ends.end());
    Nodes out;
    out.openLow = !std::isfinite(lo);
    out.openHigh = !std::isfinite(hi);
    if (ends.empty()) {
        return out;
    }
    out.lowEnd = ends.front().first;
    out.lowCentre = ends.front().second;
    out.highEnd = ends.back().first;
    out.highCentre = ends.back().second;
    double previous = ends.front().first;
    for (const auto& end : ends) {
        const double a = previous, b = end.first;
        if (!(b > a)) {
            continue;
        }
        const double mid = (a + b) / 2, half = (b - a) / 2;
        for (int i = 0; i < GAUSS_POINTS; ++i) {
            out.x.push_back(mid + half * GAUSS_X[i]);
            out.weight.push_back(half * GAUSS_W[i]);
        }
        previous = b;
    }
    return out;
}

double mostNodes(int features, int edges, int panels, bool bounded, double extra) {
    const double m = std::clamp(panels, 2, MOST_PANELS_A_FEATURE);
    const double ends =
        features * (m + 2 * TAIL_DOUBLINGS) + edges * (m / 2 + 1) + (bounded ? m + 1 : 0) + extra;
    return GAUSS_POINTS * ends;
}

double integrateNodes(const Nodes& nodes, const std::vector<double>& y) {
    const std::size_t n = nodes.x.size();
    if (n == 0) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += nodes.weight[i] * y[i];
    }
    // Beyond the outermost panel end X, a tail A / (x - c)^2 holds A / |X - c|,
    // A from the outermost node.
    const auto tail = [](double value, double node, double end, double centre) {
        const double d = std::abs(node - centre), far = std::abs(end - centre);
        return far > 0 ? value * d * d / far : 0.0;
    };
    if (nodes.openLow) {
        sum += tail(y.front(), nodes.x.front(), nodes.lowEnd, nodes.lowCentre);
    }
    if (nodes.openHigh) {
        sum += tail(y.back(), nodes.x.back(), nodes.highEnd, nodes.highCentre);
    }
    return sum;
}

} // namespace xtalyx
