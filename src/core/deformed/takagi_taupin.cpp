#include "deformed/takagi_taupin.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace xtalyx {

namespace {

using complex = std::complex<double>;

// --- The embedded pair ----------------------------------------------------------

// Dormand & Prince (1980), table 2 (RK5(4)7M): nodes, the stages' weights, the
// fifth-order weights (the last stage's row, so that its derivative starts the
// next step) and the difference of the fourth-order ones from them.
constexpr double C2 = 1.0 / 5, C3 = 3.0 / 10, C4 = 4.0 / 5, C5 = 8.0 / 9;
constexpr double A21 = 1.0 / 5;
constexpr double A31 = 3.0 / 40, A32 = 9.0 / 40;
constexpr double A41 = 44.0 / 45, A42 = -56.0 / 15, A43 = 32.0 / 9;
constexpr double A51 = 19372.0 / 6561, A52 = -25360.0 / 2187, A53 = 64448.0 / 6561,
                 A54 = -212.0 / 729;
constexpr double A61 = 9017.0 / 3168, A62 = -355.0 / 33, A63 = 46732.0 / 5247, A64 = 49.0 / 176,
                 A65 = -5103.0 / 18656;
constexpr double B1 = 35.0 / 384, B3 = 500.0 / 1113, B4 = 125.0 / 192, B5 = -2187.0 / 6784,
                 B6 = 11.0 / 84;
constexpr double E1 = 71.0 / 57600, E3 = -71.0 / 16695, E4 = 71.0 / 1920, E5 = -17253.0 / 339200,
                 E6 = 22.0 / 525, E7 = -1.0 / 40;

template <int N> using State = std::array<complex, N>;

// Complex products without the checks for infinities and NaN that the
// standard operator makes (Annex G of C99): the solver's values are finite.
inline complex mul(complex a, complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// y + h sum_i w_i k_i over the stages given.
template <int N, int M>
State<N> stage(const State<N>& y, double h, const double (&w)[M], const State<N>* const (&k)[M]) {
    State<N> out = y;
    for (int j = 0; j < M; ++j) {
        const double c = h * w[j];
        for (int i = 0; i < N; ++i) {
            out[i] += c * (*k[j])[i];
        }
    }
    return out;
}

// What an integration keeps from step to step.
struct Stepper {
    double tolerance = 0;
    double step = 0; // the last step's size, signed as the direction
    long steps = 0;
    long most = MOST_STEPS_A_POINT;
};

// y from z0 to z1 (either way) by the pair. `scale(y)` gives each component's
// squared size for the error; `rate` the local rate (1/Angstrom) for a first
// step. False when the steps run out or the step shrinks to nothing.
template <int N, typename F, typename S>
bool integrate(const F& f, const S& scale, double z0, double z1, State<N>& y, Stepper& st,
               double rate) {
    const double span = z1 - z0;
    if (span == 0) {
        return true;
    }
    const double direction = span > 0 ? 1 : -1;
    double h = st.step != 0 ? std::abs(st.step) : 0.2 / std::max(rate, 1e-300);
    h = direction * std::min(h, std::abs(span));
    double z = z0;
    State<N> k1 = f(z, y);
    std::array<double, N> size0 = scale(y);
    const double tiny = 1e-12 * std::abs(span);
    const double tolerance2 = st.tolerance * st.tolerance;
    while (direction * (z1 - z) > 0) {
        if (st.steps >= st.most || !(std::abs(h) > tiny * 1e-3)) {
            return false;
        }
        ++st.steps;
        const bool last = direction * (z + h - z1) >= -tiny;
        if (last) {
            h = z1 - z;
        }
        const State<N> k2 = f(z + C2 * h, stage<N, 1>(y, h, {A21}, {&k1}));
        const State<N> k3 = f(z + C3 * h, stage<N, 2>(y, h, {A31, A32}, {&k1, &k2}));
        const State<N> k4 = f(z + C4 * h, stage<N, 3>(y, h, {A41, A42, A43}, {&k1, &k2, &k3}));
        const State<N> k5 =
            f(z + C5 * h, stage<N, 4>(y, h, {A51, A52, A53, A54}, {&k1, &k2, &k3, &k4}));
        const State<N> k6 =
            f(z + h, stage<N, 5>(y, h, {A61, A62, A63, A64, A65}, {&k1, &k2, &k3, &k4, &k5}));
        const State<N> next = stage<N, 5>(y, h, {B1, B3, B4, B5, B6}, {&k1, &k3, &k4, &k5, &k6});
        const State<N> k7 = f(z + h, next);
        const State<N> error =
            stage<N, 6>(State<N>{}, h, {E1, E3, E4, E5, E6, E7}, {&k1, &k3, &k4, &k5, &k6, &k7});
        const std::array<double, N> size1 = scale(next);
        double err2 = 0;
        for (int i = 0; i < N; ++i) {
            err2 =
                std::max(err2, std::norm(error[i]) / (tolerance2 * std::max(size0[i], size1[i])));
        }
        if (!std::isfinite(err2)) {
            h *= 0.2;
            continue;
        }
        // The usual controller with a safety factor 0.9, growth within [0.2, 5]:
        // 0.9 err^(-1/5), err^2 at hand.
        const double factor = err2 > 0 ? 0.9 * std::pow(err2, -0.1) : 5;
        if (err2 <= 1) {
            z = last ? z1 : z + h;
            y = next;
            k1 = k7;
            size0 = size1;
            st.step = h;
            h *= std::min(5.0, std::max(0.2, factor));
        } else {
            h *= std::max(0.2, std::min(1.0, factor));
        }
    }
    return true;
}

// --- The equations at a point ------------------------------------------------------

// The constants of one point: a = -i k / (2 gamma_0), c = -i k / (2 gamma_h),
// chi scaled to the point's wavelength, and delta_alpha = q d(h.u)/dz.
struct PointConstants {
    complex a, c;
    complex chi0, ch, chb; // chi_0, C chi_h, C chi_-h
    double alpha = 0;
    double q = 0;     // -2 gamma_h / k
    double k = 0;     // at the point's energy
    double scale = 1; // (lambda / lambda_0)^2, chi's scale
};

PointConstants constantsAt(const TakagiTaupinSetup& s, double offset, double relativeEnergy) {
    const TwoBeamSetup& f = s.flat;
    const double grow = 1 + relativeEnergy;
    const double scale = 1 / (grow * grow);
    PointConstants p;
    p.k = f.k * grow;
    p.a = complex(0, -p.k / (2 * f.gamma0));
    p.c = complex(0, -p.k / (2 * f.gammaH));
    p.chi0 = f.input.chi0 * scale;
    p.ch = f.input.factor * f.input.chih * scale;
    p.chb = f.input.factor * f.input.chihbar * scale;
    p.alpha = -2 * f.sin2 * (offset + f.tanB * relativeEnergy);
    p.q = -2 * f.gammaH / p.k;
    p.scale = scale;
    return p;
}

// alpha + delta_alpha on a segment: alpha0 + alpha1 z.
struct LocalAlpha {
    double alpha0 = 0, alpha1 = 0;
};

LocalAlpha localAlpha(const PointConstants& p, const PhaseSegment& seg) {
    const double length = seg.to - seg.from;
    const double slope = length > 0 ? (seg.gradientTo - seg.gradientFrom) / length : 0;
    return {p.alpha + p.q * (seg.gradientFrom - slope * seg.from), p.q * slope};
}

// The usual form's eta at a local alpha.
complex etaAt(const TwoBeamSetup& f, double scale, complex chi0, double alpha) {
    const double b = f.asymmetryFactor;
    return (b * alpha + (1 - b) * chi0) / (2.0 * f.coupling * scale);
}

// The rate at which the two wave fields' difference turns, k |eps_1 - eps_2|.
double fieldRate(const TwoBeamSetup& f, double k, double scale, complex chi0, double alpha) {
    const complex eta = etaAt(f, scale, chi0, alpha);
    const bool laue = f.input.geometry == Geometry::Laue;
    return k * std::abs(f.coupling * scale * std::sqrt(eta * eta + (laue ? 1.0 : -1.0))) / f.gamma0;
}

// X = D_h / D_0 of the flat half-space at a local alpha: the field that decays
// with depth, of the two roots w = -eta +- sqrt(eta^2 - 1) the smaller.
complex halfSpaceRatio(const TwoBeamSetup& f, double scale, complex chi0, double alpha) {
    const complex eta = etaAt(f, scale, chi0, alpha);
    const complex root = std::sqrt(eta * eta - 1.0);
    const complex w1 = -eta + root, w2 = -eta - root;
    // The roots multiply to 1: the smaller as the inverse of the larger.
    const complex small = std::norm(w1) > std::norm(w2) ? 1.0 / w1 : 1.0 / w2;
    return f.ratio * small;
}

// The phase gradient at a depth within the setup.
double gradientAt(const TakagiTaupinSetup& s, double depth) {
    const auto seg = std::lower_bound(s.segments.begin(), s.segments.end(), depth,
                                      [](const PhaseSegment& a, double z) { return a.to < z; });
    if (seg == s.segments.end()) {
        return s.gradientBelow;
    }
    const double length = seg->to - seg->from;
    return length > 0 ? seg->gradientFrom +
                            (seg->gradientTo - seg->gradientFrom) * (depth - seg->from) / length
                      : seg->gradientFrom;
}

DeformedAmplitudes uncoupled(const TakagiTaupinSetup& s, const PointConstants& p) {
    DeformedAmplitudes out;
    if (s.flat.input.thickness > 0) {
        out.transmitted = std::exp(p.a * p.chi0 * s.flat.input.thickness);
        out.transmissivity = std::norm(out.transmitted);
    }
    return out;
}

// Bragg case: X from the back to the entrance, with L = ln D_0 (L = 0 at the
// back) when the transmitted beam is wanted.
template <int N> DeformedAmplitudes bragg(const TakagiTaupinSetup& s, const PointConstants& p) {
    const TwoBeamSetup& f = s.flat;
    DeformedAmplitudes out;
    State<N> y{};
    const double flux = 1 / std::abs(f.asymmetryFactor);
    const bool halfSpace = !(f.input.thickness > 0);
    if (halfSpace) {
        y[0] = halfSpaceRatio(f, p.scale, p.chi0, p.alpha + p.q * s.gradientBelow);
    }
    const double floor = 1e-6 * std::abs(f.asymmetryFactor) * f.modulusRatio;
    const auto size = [floor](const State<N>& v) {
        std::array<double, N> out;
        out[0] = std::max(std::norm(v[0]), floor);
        if (N > 1) {
            out[N - 1] = 1;
        }
        return out;
    };
    Stepper st;
    st.tolerance = s.tolerance;
    const complex source = p.c * p.ch, square = -p.a * p.chb, mixed = (p.c - p.a) * p.chi0;
    const complex forward = p.a * p.chi0, fromH = p.a * p.chb;
    for (auto seg = s.segments.rbegin(); seg != s.segments.rend(); ++seg) {
        const LocalAlpha la = localAlpha(p, *seg);
        const auto rhs = [&](double z, const State<N>& v) {
            const double alpha = la.alpha0 + la.alpha1 * z;
            const complex x = v[0];
            State<N> d;
            d[0] = source + mul(mixed - p.c * alpha + mul(square, x), x);
            if (N > 1) {
                d[N - 1] = forward + mul(fromH, x);
            }
            return d;
        };
        const double rate =
            fieldRate(f, p.k, p.scale, p.chi0, la.alpha0 + la.alpha1 * seg->to) + 1e-300;
        if (!integrate<N>(rhs, size, seg->to, seg->from, y, st, rate)) {
            out.complete = false;
            out.steps = st.steps;
            return out;
        }
    }
    out.steps = st.steps;
    out.reflected = y[0];
    out.reflectivity = std::norm(y[0]) * flux;
    if (N > 1 && !halfSpace) {
        out.transmitted = std::exp(-y[N - 1]);
        out.transmissivity = std::exp(-2 * y[N - 1].real());
    }
    return out;
}

// Laue case: y = (D_0, D_h) exp(-theta), theta the integral of the mean of the
// two diagonal terms, which is linear on a segment and so integrated exactly:
// what is left turns as the fields' difference.
DeformedAmplitudes laue(const TakagiTaupinSetup& s, const PointConstants& p) {
    const TwoBeamSetup& f = s.flat;
    DeformedAmplitudes out;
    State<2> y = {complex(1, 0), complex(0, 0)};
    complex theta = 0;
    const double flux = std::abs(f.asymmetryFactor) * f.modulusRatio;
    const auto size = [flux](const State<2>& v) {
        const double n0 = std::norm(v[0]), nh = std::norm(v[1]);
        const double largest = std::max(n0, nh / flux);
        return std::array<double, 2>{std::max(n0, 1e-6 * largest),
                                     std::max(nh, 1e-6 * largest * flux)};
    };
    Stepper st;
    st.tolerance = s.tolerance;
    const complex d0 = p.a * p.chi0, fromH = p.a * p.chb, fromZero = p.c * p.ch;
    for (const PhaseSegment& seg : s.segments) {
        const LocalAlpha la = localAlpha(p, seg);
        const auto rhs = [&](double z, const State<2>& v) {
            const complex dh = p.c * (p.chi0 - (la.alpha0 + la.alpha1 * z));
            const complex half = (d0 - dh) / 2.0;
            return State<2>{mul(half, v[0]) + mul(fromH, v[1]),
                            mul(fromZero, v[0]) - mul(half, v[1])};
        };
        const double rate =
            fieldRate(f, p.k, p.scale, p.chi0, la.alpha0 + la.alpha1 * seg.from) + 1e-300;
        if (!integrate<2>(rhs, size, seg.from, seg.to, y, st, rate)) {
            out.complete = false;
            out.steps = st.steps;
            return out;
        }
        // The integral of (d0 + c (chi_0 - alpha0 - alpha1 z)) / 2 over the segment.
        const double length = seg.to - seg.from, middle = (seg.from + seg.to) / 2;
        theta += (d0 + p.c * (p.chi0 - (la.alpha0 + la.alpha1 * middle))) / 2.0 * length;
    }
    const complex common = std::exp(theta);
    out.steps = st.steps;
    out.reflected = y[1] * common;
    out.transmitted = y[0] * common;
    out.reflectivity = std::norm(out.reflected) / std::abs(f.asymmetryFactor);
    out.transmissivity = std::norm(out.transmitted);
    return out;
}

DeformedAmplitudes solve(const TakagiTaupinSetup& s, double offset, double relativeEnergy,
                         bool transmission) {
    const PointConstants p = constantsAt(s, offset, relativeEnergy);
    if (!s.flat.coupled) {
        return uncoupled(s, p);
    }
    if (s.flat.input.geometry == Geometry::Laue) {
        return laue(s, p);
    }
    return transmission ? bragg<2>(s, p) : bragg<1>(s, p);
}

// Gauss-Legendre nodes and weights of three points on [-1, 1].
constexpr double GAUSS_NODE = 0.7745966692414834;
constexpr double GAUSS_OUTER = 5.0 / 9, GAUSS_INNER = 8.0 / 9;

// Steps an integration takes a radian of the fields' difference at the
// default tolerance (2.1 to 4.1 over the cases of tests/core/deformed) and
// steps that each segment adds, at another tolerance as many times more as the
// pair's error, of the fifth power of the step, makes it; and the steps of the
// start, which a looser tolerance does not shorten.
constexpr double STEPS_A_RADIAN = 4.6;
constexpr double STEPS_A_SEGMENT = 5;
constexpr double STEPS_TO_START = 30;
constexpr std::size_t ESTIMATED_SLICES = 64;

} // namespace

double strainGradient(const BentPlateStrain& e, const TwoBeamSetup& s) {
    const double theta = s.input.braggAngle, phi = s.input.asymmetry;
    // The beams' and h's components along the surface (x, the way the beam
    // travels) and the normal (z), after twoBeamSetup's turn of the normal.
    const double sigma = std::sin(theta - phi) < 0 ? -1 : 1;
    const double h = 2 * s.k * std::sin(theta); // |h| = 2 pi / d
    const double hx = -h * s.sinPhi, hz = -sigma * h * s.cosPhi;
    const double s0x = std::cos(theta - phi), shx = std::cos(theta + phi);
    // Second derivatives of h.u from those of u, d_j d_k u_i = d_j eps_ik +
    // d_k eps_ij - d_i eps_jk with eps = zeta E.
    const double pxx = -hz * e.xx;
    const double pxz = hx * e.xx;
    const double pzz = 2 * hx * e.xz + hz * e.zz;
    return s0x * shx * pxx + (s0x * s.gammaH + s.gamma0 * shx) * pxz + s.gamma0 * s.gammaH * pzz;
}

Outcome<TakagiTaupinSetup> takagiTaupinSetup(const TwoBeamSetup& flat,
                                             const Deformation& deformation, double tolerance) {
    using Result = Outcome<TakagiTaupinSetup>;
    const double t = flat.input.thickness;
    if (!(tolerance >= 1e-13 && tolerance <= 1e-2)) {
        return Result::failure("the tolerance of a step must lie between 1e-13 and 1e-2");
    }
    if (!(t > 0) && flat.input.geometry == Geometry::Laue) {
        return Result::failure("a Laue case needs a thickness");
    }
    if (!(t > 0) && deformation.bending.bent()) {
        return Result::failure("a bent crystal needs a thickness");
    }
    if (t > 0) {
        const BentPlateStrain& e = deformation.bending;
        const double largest =
            std::max({std::abs(e.xx), std::abs(e.yy), std::abs(e.zz), std::abs(e.xz)}) * t / 2;
        if (!(largest <= MOST_STRAIN)) {
            return Result::failure("the bending strains the plate's surfaces beyond " +
                                   std::to_string(static_cast<int>(MOST_STRAIN * 100)) +
                                   " %: a larger radius or a thinner plate");
        }
    }
    for (const StrainNode& n : deformation.profile.nodes) {
        if (!(std::abs(n.strain) <= MOST_STRAIN) || !(n.depth >= 0) || !std::isfinite(n.depth)) {
            return Result::failure(
                "a strain profile's depths must be >= 0 and its strains within " +
                std::to_string(static_cast<int>(MOST_STRAIN * 100)) + " %");
        }
    }
    TakagiTaupinSetup s;
    s.flat = flat;
    s.tolerance = tolerance;
    s.strainGradient = strainGradient(deformation.bending, flat);
    // h.u = B (z - t/2)^2 / (2 gamma_0 gamma_h) + h_z u_z(z): its depth derivative.
    const double curvature = s.strainGradient / (flat.gamma0 * flat.gammaH);
    const double theta = flat.input.braggAngle, phi = flat.input.asymmetry;
    const double sigma = std::sin(theta - phi) < 0 ? -1 : 1;
    const double hz = -sigma * 2 * flat.k * std::sin(theta) * flat.cosPhi;
    const std::vector<StrainNode>& nodes = deformation.profile.nodes;
    s.depth = t > 0 ? t : (nodes.empty() ? 0 : nodes.back().depth);
    const auto bend = [&](double z) { return t > 0 ? curvature * (z - t / 2) : 0; };
    // The profile's pieces within [0, depth]: constant above the first node and
    // below the last, linear between nodes of different depth.
    std::vector<double> cuts = {0};
    for (const StrainNode& n : nodes) {
        if (n.depth > cuts.back() && n.depth < s.depth) {
            cuts.push_back(n.depth);
        }
    }
    if (s.depth > 0) {
        cuts.push_back(s.depth);
    }
    // The strain just below a and just above b of a piece [a, b].
    const auto strainBelow = [&](double z) { return deformation.profile.strainAt(z); };
    const auto strainAbove = [&](double z) {
        if (nodes.empty()) {
            return 0.0;
        }
        const auto at =
            std::lower_bound(nodes.begin(), nodes.end(), z,
                             [](const StrainNode& n, double depth) { return n.depth < depth; });
        if (at == nodes.begin()) {
            return nodes.front().strain;
        }
        if (at == nodes.end()) {
            return nodes.back().strain;
        }
        if (at->depth == z) {
            return at->strain; // the shallower value of a step
        }
        const StrainNode& a = *(at - 1);
        return a.strain + (at->strain - a.strain) * (z - a.depth) / (at->depth - a.depth);
    };
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        s.segments.push_back({a, b, bend(a) + hz * strainBelow(a), bend(b) + hz * strainAbove(b)});
    }
    s.gradientBelow = hz * (nodes.empty() ? 0 : nodes.back().strain);
    return s;
}

DeformedAmplitudes takagiTaupinAt(const TakagiTaupinSetup& s, double offset,
                                  double relativeEnergy) {
    return solve(s, offset, relativeEnergy, true);
}

DeformedAmplitudes takagiTaupinReflectivityAt(const TakagiTaupinSetup& s, double offset,
                                              double relativeEnergy) {
    return solve(s, offset, relativeEnergy, false);
}

double takagiTaupinWork(const TakagiTaupinSetup& s, double offset, double relativeEnergy) {
    if (!s.flat.coupled || s.segments.empty()) {
        return 0;
    }
    const PointConstants p = constantsAt(s, offset, relativeEnergy);
    const double tightening = std::pow(TAKAGI_TAUPIN_TOLERANCE / s.tolerance, 0.2);
    const auto rate = [&](double alpha) { return fieldRate(s.flat, p.k, p.scale, p.chi0, alpha); };
    // The phase of the fields' difference over the depth: three Gauss points a
    // segment, or for a profile of many segments the middles of ESTIMATED_SLICES
    // equal slices.
    double phase = 0;
    if (s.segments.size() <= ESTIMATED_SLICES) {
        for (const PhaseSegment& seg : s.segments) {
            const LocalAlpha la = localAlpha(p, seg);
            const double mid = (seg.from + seg.to) / 2, half = (seg.to - seg.from) / 2;
            const auto at = [&](double z) { return rate(la.alpha0 + la.alpha1 * z); };
            phase +=
                half * (GAUSS_OUTER * (at(mid - GAUSS_NODE * half) + at(mid + GAUSS_NODE * half)) +
                        GAUSS_INNER * at(mid));
        }
    } else {
        const double slice = s.depth / ESTIMATED_SLICES;
        for (std::size_t i = 0; i < ESTIMATED_SLICES; ++i) {
            const double z = (static_cast<double>(i) + 0.5) * slice;
            phase += slice * rate(p.alpha + p.q * gradientAt(s, z));
        }
    }
    return STEPS_TO_START * std::max(1.0, tightening) +
           tightening *
               (STEPS_A_RADIAN * phase + STEPS_A_SEGMENT * static_cast<double>(s.segments.size()));
}

double deviationAt(const TakagiTaupinSetup& s, double depth) {
    // delta_alpha = -(2 gamma_h / k) g, shift = -delta_alpha / (2 sin 2 theta_B).
    return s.flat.gammaH * gradientAt(s, depth) / (s.flat.k * s.flat.sin2);
}

DeviationRange deviationRange(const TakagiTaupinSetup& s) {
    DeviationRange r;
    r.least = r.most = deviationAt(s, 0);
    const auto take = [&r](double v) {
        r.least = std::min(r.least, v);
        r.most = std::max(r.most, v);
    };
    const double factor = s.flat.gammaH / (s.flat.k * s.flat.sin2);
    for (const PhaseSegment& seg : s.segments) {
        take(factor * seg.gradientFrom);
        take(factor * seg.gradientTo);
    }
    if (!(s.flat.input.thickness > 0)) {
        take(factor * s.gradientBelow);
    }
    return r;
}

} // namespace xtalyx
