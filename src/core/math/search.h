#pragma once

// Searches along a curve: its largest value and where it crosses a level.

namespace xtalyx {

// The largest value of f over [lo, hi] by golden-section search, where one
// lies: until the interval is 1e-12 of its start, or after `most` steps.
template <typename F> double goldenMaximum(const F& f, double lo, double hi, int most = 100) {
    const double g = 0.6180339887498949;
    const double span = hi - lo;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double r1 = f(x1), r2 = f(x2);
    for (int i = 0; i < most && hi - lo > 1e-12 * span; ++i) {
        if (r1 < r2) {
            lo = x1;
            x1 = x2;
            r1 = r2;
            x2 = lo + g * (hi - lo);
            r2 = f(x2);
        } else {
            hi = x2;
            x2 = x1;
            r2 = r1;
            x1 = hi - g * (hi - lo);
            r1 = f(x1);
        }
    }
    return (lo + hi) / 2;
}

// The point between `inside` (f at or above `level`) and `outside` (below)
// where f crosses it, by bisection to the last digit or `most` halvings.
template <typename F>
double crossing(const F& f, double level, double inside, double outside, int most = 200) {
    for (int i = 0; i < most; ++i) {
        const double mid = (inside + outside) / 2;
        if (mid == inside || mid == outside) {
            break;
        }
        (f(mid) >= level ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
}

} // namespace xtalyx
