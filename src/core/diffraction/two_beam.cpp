#include "diffraction/two_beam.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "units/units.h"

namespace xtalyx {

namespace {

using complex = std::complex<double>;

// What varies along a scan: the wavelength lambda_0 / (1 + relativeEnergy)
// scales chi by s = (lambda / lambda_0)^2 and k by 1 + relativeEnergy.
struct Point {
    double offset = 0;     // theta - theta_B(lambda_0)
    double relative = 0;   // E / E_0 - 1
    double chiScale = 1;   // (lambda / lambda_0)^2
    double waveNumber = 0; // k at E, 1/Angstrom
};

Point pointAt(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    const double grow = 1 + relativeEnergy;
    return {offset, relativeEnergy, 1 / (grow * grow), s.k * grow};
}

// --- The usual form --------------------------------------------------------------

// eta at the point: the angle and the energy enter as one deviation,
// theta - theta_B + tan theta_B dE/E (Bragg's law to first order), and the
// coupling scales as chi.
complex usualEta(const TwoBeamSetup& s, const Point& p) {
    const double deviation = p.offset + s.tanB * p.relative;
    return s.etaSlope * deviation / p.chiScale + s.etaOffset;
}

// The two roots w = -eta +- sqrt(eta^2 -+ 1) (- Bragg, + Laue) and the
// deviations epsilon of their wave fields, the one that decays faster first.
struct UsualFields {
    complex ratio[2];   // D_h / D_0
    complex epsilon[2]; // normal wave-vector deviation
};

UsualFields usualFields(const TwoBeamSetup& s, const Point& p, complex eta) {
    const bool laue = s.input.geometry == Geometry::Laue;
    complex root = std::sqrt(eta * eta + (laue ? 1.0 : -1.0));
    // eps_1 - eps_2 = coupling s root / gamma_0: the sign that makes the
    // first field decay faster.
    if ((s.coupling * root).imag() > 0) {
        root = -root;
    }
    // The roots multiply to -+1: far from the reflection (|eta| of 1e8 for pi near
    // 2 theta = 90 deg) the smaller is taken as that over the larger, not as the
    // difference of two nearly equal numbers.
    const double product = laue ? -1.0 : 1.0;
    complex w[2] = {-eta + root, -eta - root};
    if (std::norm(w[0]) < std::norm(w[1])) {
        w[0] = product / w[1];
    } else {
        w[1] = product / w[0];
    }
    const complex scale = s.coupling * (p.chiScale / (2 * s.gamma0));
    const complex refraction = s.input.chi0 * (p.chiScale / (2 * s.gamma0));
    UsualFields f;
    for (int j = 0; j < 2; ++j) {
        // u = 2 gamma_0 eps - chi_0 = coupling s w (Authier 2001 eq. 4.26 in our symbols)
        f.ratio[j] = s.ratio * w[j];
        f.epsilon[j] = scale * w[j] + refraction;
    }
    return f;
}

// exp(-i k eps t), and its squared modulus exp(2 k t Im eps).
complex phase(double waveNumber, complex epsilon, double thickness) {
    const double kt = waveNumber * thickness;
    return std::polar(std::exp(kt * epsilon.imag()), -kt * epsilon.real());
}
double phaseNorm(double waveNumber, complex epsilon, double thickness) {
    return std::exp(2 * waveNumber * thickness * epsilon.imag());
}

// Only refraction and absorption: no reflection.
TwoBeamIntensities uncoupled(const TwoBeamSetup& s, const Point& p) {
    TwoBeamIntensities out;
    if (s.input.thickness > 0) {
        const complex epsilon = s.input.chi0 * p.chiScale / (2 * s.gamma0);
        out.transmitted = std::norm(phase(p.waveNumber, epsilon, s.input.thickness));
    }
    return out;
}

TwoBeamIntensities usualAt(const TwoBeamSetup& s, const Point& p, bool transmission) {
    TwoBeamIntensities out;
    const complex eta = usualEta(s, p);
    const double flux = 1 / std::abs(s.asymmetryFactor); // |gamma_h| / gamma_0
    if (s.input.thickness <= 0) {
        // Half-space, Darwin-Prins: R = |chi_h / chi_-h| min over +- |eta +- sqrt(eta^2 - 1)|^2.
        // The two roots multiply to 1: the smaller is 1 / the larger, which has
        // no cancellation far from the reflection.
        const complex root = std::sqrt(eta * eta - 1.0);
        const double larger = std::max(std::norm(eta + root), std::norm(eta - root));
        out.reflected = s.modulusRatio / larger;
        return out;
    }
    const double t = s.input.thickness;
    const bool laue = s.input.geometry == Geometry::Laue;
    if (std::norm(eta * eta + (laue ? 1.0 : -1.0)) < 1e-24 * (1 + std::norm(eta))) {
        // The two wave fields coincide (Bragg case at |eta| = 1): the limit of
        // the plate's amplitudes, D_h(0) = -ratio eta^2 i g / (1 + i g eta) and
        // D_0(t) = P / (1 + i g eta), with g = k t coupling s / (2 gamma_0).
        const complex g = p.waveNumber * t * s.coupling * p.chiScale / (2 * s.gamma0);
        const complex i(0, 1);
        const complex mean = s.input.chi0 * p.chiScale / (2 * s.gamma0) -
                             s.coupling * p.chiScale * eta / (2 * s.gamma0);
        out.reflected = std::norm(-s.ratio * eta * eta * i * g / (1.0 + i * g * eta)) * flux;
        out.transmitted = std::norm(phase(p.waveNumber, mean, t) / (1.0 + i * g * eta));
        return out;
    }
    const UsualFields f = usualFields(s, p, eta);
    const complex& c1 = f.ratio[0];
    const complex& c2 = f.ratio[1];
    if (s.input.geometry == Geometry::Bragg) {
        // D_0 = 1 at the entrance, D_h = 0 at the back (Zachariasen 1945 eq. 3.130):
        // D_h(0) = c1 c2 (1 - q) / (c2 - c1 q), q = P1 / P2, |q| <= 1.
        // |a / b|^2 as |a|^2 / |b|^2, and |P1|^2 without the phase.
        const complex q = phase(p.waveNumber, f.epsilon[0] - f.epsilon[1], t);
        const double denominator = std::norm(c2 - c1 * q);
        out.reflected = std::norm(c1 * c2 * (1.0 - q)) / denominator * flux;
        if (transmission) {
            out.transmitted =
                std::norm(c2 - c1) * phaseNorm(p.waveNumber, f.epsilon[0], t) / denominator;
        }
    } else {
        // D_0 = 1 and D_h = 0 at the entrance (Zachariasen 1945 eq. 3.137).
        const complex p1 = phase(p.waveNumber, f.epsilon[0], t);
        const complex p2 = phase(p.waveNumber, f.epsilon[1], t);
        const double denominator = std::norm(c2 - c1);
        out.reflected = std::norm(c1 * c2 * (p1 - p2)) / denominator * flux;
        out.transmitted = std::norm(c2 * p1 - c1 * p2) / denominator;
    }
    return out;
}

// --- The exact form --------------------------------------------------------------

// The geometry of the point: direction cosines of the incident beam and of
// k_0 + h with the inward normal, the exact deviation alpha and the normal
// component of the diffracted vacuum wave.
struct ExactGeometry {
    double gamma0 = 0;
    double gammaH = 0; // (k_0 + h).n / k
    double alpha = 0;
    complex gammaVacuum; // sqrt(1 - tangential^2); -i sqrt(...) when evanescent
    bool enters = false;
};

ExactGeometry exactGeometry(const TwoBeamSetup& s, const Point& p) {
    const TwoBeamCase& c = s.input;
    ExactGeometry g;
    const double theta = c.braggAngle + p.offset;
    const double grazing = theta - c.asymmetry;
    // h / k = -(lambda / d)(sin phi, cos phi) along (surface, normal).
    const double sinB = std::sin(c.braggAngle) / (1 + p.relative);
    const double hz = -2 * sinB * s.cosPhi;
    const bool turned = std::sin(c.braggAngle - c.asymmetry) < 0;
    g.gamma0 = turned ? -std::sin(grazing) : std::sin(grazing);
    if (!(g.gamma0 > 0)) {
        return g;
    }
    g.enters = true;
    g.gammaH = g.gamma0 + (turned ? -hz : hz);
    // alpha = 4 sin theta_B (sin theta_B - sin theta), the difference without
    // cancellation.
    const double difference = -2 * std::cos(c.braggAngle + p.offset / 2) * std::sin(p.offset / 2) -
                              std::sin(c.braggAngle) * p.relative / (1 + p.relative);
    g.alpha = 4 * sinB * difference;
    // 1 - (tangential)^2 = gamma_h'^2 - alpha.
    const double squared = g.gammaH * g.gammaH - g.alpha;
    g.gammaVacuum =
        squared >= 0 ? complex(std::sqrt(squared), 0) : complex(0, -std::sqrt(-squared));
    return g;
}

// (eps^2 + 2 g0 eps - x0)(eps^2 + 2 gh eps + alpha - x0) - k, evaluated as the
// product so that the small roots keep their digits.
struct Quartic {
    double g0, gh, alpha;
    complex x0, k;
    complex incident(complex e) const { return e * e + 2 * g0 * e - x0; }
    complex diffracted(complex e) const { return e * e + 2 * gh * e + alpha - x0; }
    void evaluate(complex e, complex& value, complex& slope) const {
        const complex a = incident(e), b = diffracted(e);
        value = a * b - k;
        slope = (2.0 * e + 2 * g0) * b + a * (2.0 * e + 2 * gh);
    }
};

// The roots of x^2 + 2 g x + c = 0: the small one without cancellation, and
// the far one.
void quadraticRoots(complex g, complex c, complex& small, complex& far) {
    complex root = std::sqrt(g * g - c);
    if (std::real(std::conj(g) * root) < 0) {
        root = -root;
    }
    far = -g - root;
    small = far != complex(0, 0) ? c / far : complex(0, 0);
}

// The four roots by the Aberth-Ehrlich iteration, started from the roots of
// the two factors, the pair that the coupling splits taken from the
// quadratic it makes near their crossing.
std::array<complex, 4> quarticRoots(const Quartic& q) {
    complex a0, a1, h0, h1;
    quadraticRoots(q.g0, -q.x0, a0, a1);
    quadraticRoots(q.gh, q.alpha - q.x0, h0, h1);
    const complex slopes = (2.0 * (a0 + q.g0)) * (2.0 * (h0 + q.gh));
    const double scale = std::abs(q.x0) + std::sqrt(std::abs(q.k)) + std::abs(q.alpha) + 1e-300;
    const complex mid = (a0 + h0) / 2.0, half = (a0 - h0) / 2.0;
    complex split = std::abs(slopes) > 0 ? std::sqrt(half * half + q.k / slopes) : half;
    if (std::abs(split) < 1e-3 * scale) {
        split = complex(1e-3, 1e-3) * scale;
    }
    // Off the real axis, each a little differently: started on it, the
    // iteration of a real quartic would never leave it for a complex pair.
    const complex tilt(0, 0.1);
    std::array<complex, 4> z = {mid + split * (1.0 + tilt), mid - split * (1.0 - 0.7 * tilt),
                                a1 * (1.0 + 1e-3 * tilt), h1 * (1.0 - 2e-3 * tilt)};
    // Distinct starts.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < i; ++j) {
            if (std::abs(z[i] - z[j]) < 1e-6 * scale) {
                z[i] += complex(0.37, 0.71) * 1e-3 * scale;
            }
        }
    }
    // Reciprocals as conj(z) / |z|^2 and the steps measured by their squares:
    // no complex division or square root in the iteration.
    const auto reciprocal = [](complex x) { return std::conj(x) / std::norm(x); };
    for (int iteration = 0; iteration < 80; ++iteration) {
        double largest = 0;
        for (int i = 0; i < 4; ++i) {
            complex value, slope;
            q.evaluate(z[i], value, slope);
            if (value == complex(0, 0)) {
                continue;
            }
            if (slope == complex(0, 0)) {
                z[i] += 1e-9 * scale;
                largest = 1;
                continue;
            }
            const complex newton = value * reciprocal(slope);
            complex repulsion = 0;
            for (int j = 0; j < 4; ++j) {
                if (j != i) {
                    repulsion += reciprocal(z[i] - z[j]);
                }
            }
            const complex step = newton * reciprocal(1.0 - newton * repulsion);
            z[i] -= step;
            const double size = std::sqrt(std::norm(z[i])) + scale;
            largest = std::max(largest, std::norm(step) / (size * size));
        }
        if (largest < 1e-30) {
            break;
        }
    }
    return z;
}

struct ExactFields {
    ExactGeometry g;
    std::array<complex, 4> epsilon;
    std::array<complex, 4> ratio; // D_h / D_0
    complex sumFront;             // gamma_v + gamma_h'
    complex differenceBack;       // gamma_h' - gamma_v
};

ExactFields exactFields(const TwoBeamSetup& s, const Point& p, const ExactGeometry& g, complex chi0,
                        complex couplingSquared) {
    ExactFields f;
    f.g = g;
    Quartic q{g.gamma0, g.gammaH, g.alpha, chi0 * p.chiScale,
              couplingSquared * p.chiScale * p.chiScale};
    f.epsilon = quarticRoots(q);
    const complex scaledChi = s.input.factor * s.input.chihbar * p.chiScale;
    for (int j = 0; j < 4; ++j) {
        f.ratio[j] = q.incident(f.epsilon[j]) / scaledChi;
    }
    // One of gamma_v +- gamma_h' is of the order of alpha: from
    // gamma_v^2 - gamma_h'^2 = -alpha without cancellation.
    if (g.gammaH < 0) {
        f.sumFront = -g.alpha / (g.gammaVacuum - g.gammaH);
        f.differenceBack = g.gammaH - g.gammaVacuum;
    } else {
        f.sumFront = g.gammaVacuum + g.gammaH;
        f.differenceBack = g.alpha / (g.gammaH + g.gammaVacuum);
    }
    return f;
}

// Gaussian elimination with partial pivoting and columns scaled to one;
// false when singular.
template <int N> bool solve(std::array<std::array<complex, N>, N> m, std::array<complex, N>& x) {
    // Moduli compared as their squares, and each pivot's reciprocal taken once:
    // no square root or complex division in the elimination.
    std::array<double, N> scale{};
    for (int j = 0; j < N; ++j) {
        double largest = 0;
        for (int i = 0; i < N; ++i) {
            largest = std::max(largest, std::norm(m[i][j]));
        }
        scale[j] = std::sqrt(largest);
        if (!(scale[j] > 0) || !std::isfinite(scale[j])) {
            return false;
        }
        const double inverse = 1 / scale[j];
        for (int i = 0; i < N; ++i) {
            m[i][j] *= inverse;
        }
    }
    std::array<complex, N> pivots{};
    for (int c = 0; c < N; ++c) {
        int pivot = c;
        for (int i = c + 1; i < N; ++i) {
            if (std::norm(m[i][c]) > std::norm(m[pivot][c])) {
                pivot = i;
            }
        }
        if (m[pivot][c] == complex(0, 0)) {
            return false;
        }
        std::swap(m[pivot], m[c]);
        std::swap(x[pivot], x[c]);
        const complex p = m[c][c];
        pivots[c] = std::conj(p) / std::norm(p); // 1 / p
        for (int i = c + 1; i < N; ++i) {
            const complex f = m[i][c] * pivots[c];
            for (int j = c; j < N; ++j) {
                m[i][j] -= f * m[c][j];
            }
            x[i] -= f * x[c];
        }
    }
    for (int c = N - 1; c >= 0; --c) {
        for (int j = c + 1; j < N; ++j) {
            x[c] -= m[c][j] * x[j];
        }
        x[c] *= pivots[c];
    }
    for (int j = 0; j < N; ++j) {
        x[j] /= scale[j];
    }
    return true;
}

// The two wave fields a half-space carries away from its surface: those
// that decay with depth, and of those on the real axis the ones whose
// energy flows inward.
std::array<int, 2> inwardFields(const ExactFields& f, double tolerance) {
    std::array<double, 4> score{};
    for (int j = 0; j < 4; ++j) {
        const complex e = f.epsilon[j];
        if (std::abs(e.imag()) > tolerance) {
            score[j] = e.imag();
        } else {
            const double flow =
                (f.g.gamma0 + e.real()) + (f.g.gammaH + e.real()) * std::norm(f.ratio[j]);
            score[j] = flow > 0 ? -tolerance / 2 : tolerance / 2;
        }
    }
    std::array<int, 4> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&score](int a, int b) { return score[a] < score[b]; });
    return {order[0], order[1]};
}

TwoBeamIntensities exactPlate(const TwoBeamSetup& s, const Point& p, const ExactFields& f,
                              double t);
TwoBeamIntensities exactPlate(const TwoBeamSetup& s, const ExactFields& f,
                              const std::array<complex, 4>& across);

TwoBeamIntensities exactAt(const TwoBeamSetup& s, const Point& p) {
    TwoBeamIntensities out;
    const ExactGeometry g = exactGeometry(s, p);
    if (!g.enters) {
        return out;
    }
    const ExactFields f = exactFields(s, p, g, s.input.chi0, s.couplingSquared);
    const double tolerance =
        1e-9 * (std::abs(s.input.chi0) + std::sqrt(std::abs(s.couplingSquared))) * p.chiScale;
    const double flux = g.gammaVacuum.real() / g.gamma0;
    if (s.input.thickness <= 0) {
        // Matching at the surface: 1 + r_0 = sum D_j, gamma_0 (1 - r_0) = sum (gamma_0 + eps_j)
        // D_j, r_h = sum c_j D_j, -gamma_v r_h = sum c_j (gamma_h' + eps_j) D_j.
        const std::array<int, 2> in = inwardFields(f, tolerance);
        std::array<std::array<complex, 2>, 2> m;
        std::array<complex, 2> x = {2 * g.gamma0, 0};
        for (int col = 0; col < 2; ++col) {
            const int j = in[static_cast<std::size_t>(col)];
            m[0][col] = 2 * g.gamma0 + f.epsilon[j];
            m[1][col] = f.ratio[j] * (f.sumFront + f.epsilon[j]);
        }
        if (!solve<2>(m, x)) {
            return out;
        }
        complex reflected = 0, total = 0;
        for (int col = 0; col < 2; ++col) {
            reflected += f.ratio[in[static_cast<std::size_t>(col)]] * x[col];
            total += x[col];
        }
        out.reflected = std::norm(reflected) * flux;
        out.specular = std::norm(total - 1.0);
        return out;
    }
    return exactPlate(s, p, f, s.input.thickness);
}

// The slowest beat between two of the exact form's wave fields, |Re(eps_i -
// eps_j)|, whose period in thickness, 2 pi / (k |Re(eps_i - eps_j)|), is the
// longest of a plate's Pendelloesung fringes; 0 for none.
double slowestBeat(const ExactFields& f) {
    double slowest = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            const double d = std::abs((f.epsilon[i] - f.epsilon[j]).real());
            if (d > 0 && (slowest == 0 || d < slowest)) {
                slowest = d;
            }
        }
    }
    return slowest;
}

// The phase of each wave field across a plate of thickness t, taken the way
// that does not overflow: exp(-i k eps t) for a field that decays with depth,
// its inverse exp(+i k eps t) for one that grows (whose amplitude is taken at
// the back surface).
std::array<complex, 4> plateCrossings(const ExactFields& f, double waveNumber, double t) {
    std::array<complex, 4> across{};
    for (int j = 0; j < 4; ++j) {
        const complex e = f.epsilon[j];
        across[j] = phase(waveNumber, e, e.imag() > 0 ? -t : t);
    }
    return across;
}

TwoBeamIntensities exactPlate(const TwoBeamSetup& s, const Point& p, const ExactFields& f,
                              double t) {
    return exactPlate(s, f, plateCrossings(f, p.waveNumber, t));
}

TwoBeamIntensities exactPlate(const TwoBeamSetup& s, const ExactFields& f,
                              const std::array<complex, 4>& across) {
    TwoBeamIntensities out;
    const ExactGeometry& g = f.g;
    const double flux = g.gammaVacuum.real() / g.gamma0;
    // A plate: the same at the back, nothing coming in there. An amplitude
    // that grows with depth is taken at the back surface, so that nothing
    // overflows.
    std::array<std::array<complex, 4>, 4> m;
    std::array<complex, 4> x = {2 * g.gamma0, 0, 0, 0};
    std::array<complex, 4> front{}, back{};
    for (int j = 0; j < 4; ++j) {
        const complex e = f.epsilon[j];
        // Im eps > 0: the field grows with depth.
        const bool atBack = e.imag() > 0;
        front[j] = atBack ? across[j] : 1.0;
        back[j] = atBack ? 1.0 : across[j];
        m[0][j] = (2 * g.gamma0 + e) * front[j];
        m[1][j] = f.ratio[j] * (f.sumFront + e) * front[j];
        m[2][j] = e * back[j];
        m[3][j] = f.ratio[j] * (f.differenceBack + e) * back[j];
    }
    if (!solve<4>(m, x)) {
        return out;
    }
    complex entrance = 0, reflectedFront = 0, transmitted = 0, reflectedBack = 0;
    for (int j = 0; j < 4; ++j) {
        entrance += x[j] * front[j];
        reflectedFront += f.ratio[j] * x[j] * front[j];
        transmitted += x[j] * back[j];
        reflectedBack += f.ratio[j] * x[j] * back[j];
    }
    out.reflected =
        std::norm(s.input.geometry == Geometry::Bragg ? reflectedFront : reflectedBack) * flux;
    out.transmitted = std::norm(transmitted);
    out.specular = std::norm(entrance - 1.0);
    return out;
}

} // namespace

TwoBeamSetup twoBeamSetup(const TwoBeamCase& c) {
    TwoBeamSetup s;
    s.input = c;
    const double theta = c.braggAngle;
    // The symmetric Laue cut, phi = +-90 deg, is +-pi/2 rounded, whose cosine
    // is 6e-17, not 0: gamma_0 and |gamma_h| would differ in their last bits and
    // b, the refraction shift (1 - b) chi_0 / 2b sin 2theta_B and the widths
    // would not be those of the symmetric cut. Its sine and cosine are exact.
    const bool quarterTurn = std::fabs(c.asymmetry) == PI / 2;
    s.sinPhi = quarterTurn ? std::copysign(1.0, c.asymmetry) : std::sin(c.asymmetry);
    s.cosPhi = quarterTurn ? 0.0 : std::cos(c.asymmetry);
    // gamma_0 = sin(theta_B - phi), gamma_h = -sin(theta_B + phi); with the
    // normal turned where the beam would come from inside (the Laue case with
    // phi > theta_B), both change sign (Zachariasen 1945 ch. 3; Authier 2001 ch. 4).
    const double cosB = std::cos(theta);
    double gamma0 = quarterTurn ? -cosB * s.sinPhi : std::sin(theta - c.asymmetry);
    double gammaH = quarterTurn ? -cosB * s.sinPhi : -std::sin(theta + c.asymmetry);
    if (gamma0 < 0) {
        gamma0 = -gamma0;
        gammaH = -gammaH;
    }
    s.gamma0 = gamma0;
    s.gammaH = gammaH;
    s.asymmetryFactor = gamma0 / gammaH;
    s.sin2 = std::sin(2 * theta);
    s.tanB = std::tan(theta);
    s.k = TWO_PI / c.wavelength;
    const double b = s.asymmetryFactor;
    s.couplingSquared = c.factor * c.factor * c.chih * c.chihbar;
    s.coupling = c.factor * std::sqrt(std::abs(b)) * std::sqrt(c.chih * c.chihbar);
    s.coupled = s.coupling != complex(0, 0) && std::isfinite(b);
    if (s.coupled) {
        s.ratio = s.coupling / (c.factor * c.chihbar);
        s.modulusRatio = std::abs(c.chih / c.chihbar);
        // eta = (-b dtheta sin 2 theta_B + (1 - b) chi_0 / 2) / (C sqrt|b| sqrt(chi_h chi_-h)).
        s.etaSlope = -b * s.sin2 / s.coupling;
        s.etaOffset = (1 - b) * c.chi0 / 2.0 / s.coupling;
    }
    return s;
}

TwoBeamIntensities twoBeamAt(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    const Point p = pointAt(s, offset, relativeEnergy);
    if (!s.coupled) {
        return uncoupled(s, p);
    }
    return s.input.solution == Solution::Usual ? usualAt(s, p, true) : exactAt(s, p);
}

double reflectivityAt(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    const Point p = pointAt(s, offset, relativeEnergy);
    if (!s.coupled) {
        return 0;
    }
    return s.input.solution == Solution::Usual ? usualAt(s, p, false).reflected
                                               : exactAt(s, p).reflected;
}

bool totallyReflected(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    if (!s.coupled || s.input.geometry == Geometry::Laue) {
        return false;
    }
    const Point p = pointAt(s, offset, relativeEnergy);
    const double modulus = std::sqrt(std::abs(s.couplingSquared));
    if (s.input.solution == Solution::Usual) {
        const double b = s.asymmetryFactor;
        const double deviation = p.offset + s.tanB * p.relative;
        const double eta =
            (-b * s.sin2 * deviation + (1 - b) * s.input.chi0.real() * p.chiScale / 2) /
            (std::sqrt(std::abs(b)) * modulus * p.chiScale);
        return std::abs(eta) <= 1;
    }
    const ExactGeometry g = exactGeometry(s, p);
    if (!g.enters) {
        return false;
    }
    const Quartic q{g.gamma0, g.gammaH, g.alpha, s.input.chi0.real() * p.chiScale,
                    modulus * modulus * p.chiScale * p.chiScale};
    // The real quartic's roots are real or conjugate pairs. Near an edge two
    // roots nearly coincide and each is found only to the square root of the
    // rounding, but their sum and product are found to it: pair the roots so
    // that both pairs have a real sum and product, and a pair is conjugate
    // when its quadratic's discriminant is negative.
    const std::array<complex, 4> z = quarticRoots(q);
    const double scale = std::abs(q.x0) + modulus * p.chiScale + std::abs(q.alpha);
    static const int pairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    double bestError = INFINITY;
    bool conjugate = false;
    for (const auto& pair : pairings) {
        double error = 0;
        bool negative = false;
        for (int half = 0; half < 2; ++half) {
            const complex a = z[static_cast<std::size_t>(pair[2 * half])];
            const complex b = z[static_cast<std::size_t>(pair[2 * half + 1])];
            const complex sum = a + b, product = a * b;
            const double size = std::abs(a) + std::abs(b) + scale;
            error += std::abs(sum.imag()) / size + std::abs(product.imag()) / (size * size);
            negative = negative || sum.real() * sum.real() - 4 * product.real() < 0;
        }
        if (error < bestError) {
            bestError = error;
            conjugate = negative;
        }
    }
    return conjugate;
}

double exitAngleAt(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    const ExactGeometry g = exactGeometry(s, pointAt(s, offset, relativeEnergy));
    const double squared = g.gammaH * g.gammaH - g.alpha;
    return squared > 0 ? std::asin(std::min(1.0, std::sqrt(squared))) : 0;
}

WaveFieldPair centreWaveFields(const TwoBeamSetup& s) {
    const bool laue = s.input.geometry == Geometry::Laue;
    // eta = 0: u = +- coupling sqrt(-+1).
    const complex root = laue ? complex(1, 0) : complex(0, 1);
    const complex u = s.coupling * root;
    return {(u + s.input.chi0) / (2 * s.gamma0), (-u + s.input.chi0) / (2 * s.gamma0)};
}

// Thicknesses the exact form's fringe average takes over one period of its
// slowest beat: the beat and its first 7 harmonics average out exactly, the
// faster beats (of the specular waves, some thousand times faster and weaker)
// to about their amplitude over this number.
constexpr int FRINGE_AVERAGE_THICKNESSES = 8;

double fringeAveragedReflectivity(const TwoBeamSetup& s, double offset, double relativeEnergy) {
    if (!s.coupled || s.input.thickness <= 0) {
        return twoBeamAt(s, offset, relativeEnergy).reflected;
    }
    if (s.input.solution == Solution::Exact) {
        // The mean over a period of thicknesses about t: the roots are those of
        // the point, the matching at the surfaces is made at each thickness.
        const Point p = pointAt(s, offset, relativeEnergy);
        const ExactGeometry g = exactGeometry(s, p);
        if (!g.enters) {
            return 0;
        }
        const ExactFields f = exactFields(s, p, g, s.input.chi0, s.couplingSquared);
        const double t = s.input.thickness;
        const double beat = slowestBeat(f);
        const double period = beat > 0 ? TWO_PI / (p.waveNumber * beat) : 0;
        if (!(period > 0 && period < t / 4)) {
            return exactPlate(s, p, f, t).reflected;
        }
        // The thicknesses t + (m + 1/2) / M period - period / 2: each field's
        // phase from the first by the step's, a product a thickness.
        const double step = period / FRINGE_AVERAGE_THICKNESSES;
        std::array<complex, 4> across = plateCrossings(f, p.waveNumber, t - period / 2 + step / 2);
        const std::array<complex, 4> by = plateCrossings(f, p.waveNumber, step);
        double sum = 0;
        for (int m = 0; m < FRINGE_AVERAGE_THICKNESSES; ++m) {
            sum += exactPlate(s, f, across).reflected;
            for (int j = 0; j < 4; ++j) {
                across[j] *= by[j];
            }
        }
        return sum / FRINGE_AVERAGE_THICKNESSES;
    }
    const Point p = pointAt(s, offset, relativeEnergy);
    const UsualFields f = usualFields(s, p, usualEta(s, p));
    const double flux = 1 / std::abs(s.asymmetryFactor);
    const double t = s.input.thickness;
    const complex& c1 = f.ratio[0];
    const complex& c2 = f.ratio[1];
    if (s.input.geometry == Geometry::Laue) {
        // |c1 c2 (P1 - P2)|^2 without the cross term.
        const double fields = std::norm(phase(p.waveNumber, f.epsilon[0], t)) +
                              std::norm(phase(p.waveNumber, f.epsilon[1], t));
        return std::norm(c1 * c2 / (c2 - c1)) * fields * flux;
    }
    // |c1 (1 - q) / (1 - (c1/c2) q)|^2 over the phase of q, |q| = rho:
    // (1 + rho^2 - 2 rho Re w) / (1 - |w|^2) with w = (c1 / c2) rho, and where
    // |w| > 1 (a crystal that does not absorb, whose two fields neither decay)
    // (1 + rho^2 - 2 rho Re(1/w)) / (|w|^2 - 1), the phase's mean taken
    // with the conjugate phase (|1 - w z| = |w| |1 - zbar / w| on |z| = 1).
    const double rho = std::abs(phase(p.waveNumber, f.epsilon[0] - f.epsilon[1], t));
    const complex w = c1 / c2 * rho;
    const double size = std::norm(w);
    if (std::abs(size - 1) < 1e-12) {
        return twoBeamAt(s, offset, relativeEnergy).reflected;
    }
    const double along = size < 1 ? w.real() : (1.0 / w).real();
    return std::norm(c1) * (1 + rho * rho - 2 * rho * along) / std::abs(1 - size) * flux;
}

} // namespace xtalyx
