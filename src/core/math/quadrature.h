#pragma once

// Quadrature rules for integrals of curves.

namespace xtalyx {

// The Gauss-Kronrod 7-15 pair on [a, b] (nodes and weights: R. Piessens et al.,
// QUADPACK (1983)): the Kronrod sum and the Gauss sum of its odd nodes, whose
// difference estimates the error.
struct KronrodSums {
    double kronrod = 0, gauss = 0;
};

template <typename F> KronrodSums kronrod15(const F& f, double a, double b) {
    static constexpr double x[8] = {
        0.991455371120812639, 0.949107912342758525, 0.864864423359769073, 0.741531185599394440,
        0.586087235467691130, 0.405845151377397167, 0.207784955007898468, 0.0};
    static constexpr double k[8] = {
        0.022935322010529225, 0.063092092629978553, 0.104790010322250184, 0.140653259715525919,
        0.169004726639267903, 0.190350578064785410, 0.204432940075298892, 0.209482141084727828};
    static constexpr double g[4] = {0.129484966168869693, 0.279705391489276668,
                                    0.381830050505118945, 0.417959183673469388};
    const double mid = (a + b) / 2, half = (b - a) / 2;
    const double centre = f(mid);
    KronrodSums s{k[7] * centre, g[3] * centre};
    for (int i = 0; i < 7; ++i) {
        const double both = f(mid - half * x[i]) + f(mid + half * x[i]);
        s.kronrod += k[i] * both;
        if (i % 2 == 1) {
            s.gauss += g[i / 2] * both;
        }
    }
    s.kronrod *= half;
    s.gauss *= half;
    return s;
}

} // namespace xtalyx
