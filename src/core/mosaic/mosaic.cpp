#include "mosaic/mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// 2 sqrt(2 ln 2): the FWHM of a Gaussian over its standard deviation.
constexpr double GAUSSIAN_FWHM_PER_SD = 2.3548200450309493;
constexpr double LN2 = 0.6931471805599453;

// Gauss-Legendre rule of 8 points on [-1, 1], its positive nodes and their
// weights (M. Abramowitz & I. A. Stegun, Handbook of Mathematical Functions
// (1964) Table 25.4).
constexpr std::array<double, 4> NODES = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                         0.9602898564975363};
constexpr std::array<double, 4> WEIGHTS = {0.3626837833783620, 0.3137066458778873,
                                           0.2223810344533745, 0.1012285362903763};

template <typename F> double gaussLegendre(const F& f, double a, double b) {
    const double mid = (a + b) / 2, half = (b - a) / 2;
    double sum = 0;
    for (std::size_t i = 0; i < NODES.size(); ++i) {
        sum += WEIGHTS[i] * (f(mid - half * NODES[i]) + f(mid + half * NODES[i]));
    }
    return sum * half;
}

// e^(-a z) cosh(b z) and e^(-a z) sinh(b z) / b (z for b = 0), b >= 0, as sums
// of exponentials that overflow only where the value does; `slow` is a - b
// where the caller knows it better than the difference.
double decayingCosh(double a, double b, double z, double slow) {
    return (std::exp(-slow * z) + std::exp(-(a + b) * z)) / 2;
}
double decayingCosh(double a, double b, double z) {
    return decayingCosh(a, b, z, a - b);
}
double decayingSinhc(double a, double b, double z, double slow) {
    const double x = b * z;
    if (x < 1e-3) {
        return z * std::exp(-a * z) * (1 + x * x / 6 * (1 + x * x / 20));
    }
    return (std::exp(-slow * z) - std::exp(-(a + b) * z)) / (2 * b);
}
double decayingSinhc(double a, double b, double z) {
    return decayingSinhc(a, b, z, a - b);
}

// The coefficients of the power equations per unit depth at one deviation:
// dP_0/dz = -a0 P_0 + s2 P_h and (Bragg) dP_h/dz = ah P_h - s1 P_0 or (Laue)
// dP_h/dz = s1 P_0 - ah P_h.
struct Rates {
    double a0 = 0, ah = 0, s1 = 0, s2 = 0;
    // a0 ah - s1 s2 = mu (mu + sigma_h + sigma_-h) / (gamma_0 |gamma_h|), without
    // the cancellation of the product form.
    double mixed = 0;
};

Rates ratesAt(const MosaicCase& c, double offset) {
    const double w = mosaicDistribution(c.shape, c.spread, offset - c.centre);
    const double forward = c.reflectingPower * w, back = c.reflectingPowerBack * w;
    const double g0 = c.gamma0, gh = std::abs(c.gammaH), mu = c.attenuation;
    Rates r;
    r.a0 = (mu + forward) / g0;
    r.ah = (mu + back) / gh;
    r.s1 = forward / g0;
    r.s2 = back / gh;
    r.mixed = mu * (mu + forward + back) / (g0 * gh);
    return r;
}

// The exponents of the two modes: e^((q +- r) z) in the Bragg case, with
// p = (a0 + ah) / 2, q = (ah - a0) / 2, r^2 = q^2 + mixed = p^2 - s1 s2;
// e^((-p +- r) z) in the Laue case, q = (a0 - ah) / 2, r^2 = q^2 + s1 s2.
struct Modes {
    double p = 0, q = 0, r = 0;
    // The rate of the slower decaying mode, r - q (Bragg) or p - r (Laue), as
    // mixed / (r + q) or mixed / (p + r): never negative, 0 without absorption.
    double slow = 0;
};

Modes modesOf(const Rates& k, Geometry geometry) {
    Modes m;
    m.p = (k.a0 + k.ah) / 2;
    if (geometry == Geometry::Bragg) {
        m.q = (k.ah - k.a0) / 2;
        m.r = std::sqrt(m.q * m.q + k.mixed);
        m.slow = m.r + m.q > 0 ? k.mixed / (m.r + m.q) : 0;
    } else {
        m.q = (k.a0 - k.ah) / 2;
        m.r = std::sqrt(m.q * m.q + k.s1 * k.s2);
        m.slow = m.p + m.r > 0 ? k.mixed / (m.p + m.r) : 0;
    }
    return m;
}

// r coth(r t), 1 / t + r^2 t / 3 for small r t; r for a thick crystal (t = 0).
double rCoth(double r, double t) {
    if (!(t > 0)) {
        return r;
    }
    const double x = r * t;
    return x < 1e-4 ? (1 + x * x / 3) / t : r / std::tanh(x);
}

// P_0 of the Laue case at depth z: e^(-p z) (cosh r z - q sinh(r z) / r), the
// difference 1 - q / r taken as s1 s2 / (r (r + q)) where it cancels.
double laueIncident(const Modes& m, double s12, double z) {
    if (m.r * z < 1e-3) {
        return decayingCosh(m.p, m.r, z, m.slow) - m.q * decayingSinhc(m.p, m.r, z, m.slow);
    }
    const double minus = m.q > 0 ? s12 / (m.r * (m.r + m.q)) : 1 - m.q / m.r;
    return (std::exp(-m.slow * z) * minus + std::exp(-(m.r + m.p) * z) * (1 + m.q / m.r)) / 2;
}

// P_0(z) / P_0(0) at depth z below the entrance surface.
double incidentAt(const MosaicCase& c, double offset, double z) {
    const Rates k = ratesAt(c, offset);
    const Modes m = modesOf(k, c.geometry);
    const double t = c.thickness;
    if (c.geometry == Geometry::Laue) {
        return laueIncident(m, k.s1 * k.s2, z);
    }
    if (!(t > 0)) {
        return std::exp(-m.slow * z); // the decaying mode alone
    }
    // e^(q z) (r cosh r(t - z) + p sinh r(t - z)) / (r cosh r t + p sinh r t),
    // both terms scaled by e^(-r t).
    const auto part = [&](double u) {
        return decayingCosh(m.r, m.r, u) + m.p * decayingSinhc(m.r, m.r, u);
    };
    return std::exp(-m.slow * z) * part(t - z) / part(t);
}

// R / sigma_h without secondary extinction (sigma dropped from the losses).
double noExtinctionFactor(const MosaicCase& c) {
    const double mu = c.attenuation, g0 = c.gamma0, gh = std::abs(c.gammaH);
    const double t = c.thickness;
    if (c.geometry == Geometry::Bragg) {
        const double p = mu * (1 / g0 + 1 / gh) / 2;
        return t > 0 ? decayingSinhc(p, p, t) / g0 : 1 / (2 * p * g0);
    }
    const double a0 = mu / g0, ah = mu / gh;
    return decayingSinhc((a0 + ah) / 2, std::abs(a0 - ah) / 2, t) / g0;
}

// The deviations from the centre where W has fallen to 2^-k of its peak,
// k = 0 ... n: the panels of the integrals, each over which sigma halves.
std::vector<double> halvings(MosaicShape shape, double spread, int n) {
    std::vector<double> x;
    for (int k = 0; k <= n; ++k) {
        x.push_back(shape == MosaicShape::Gaussian
                        ? spread / GAUSSIAN_FWHM_PER_SD * std::sqrt(2 * k * LN2)
                        : spread / 2 * std::sqrt(std::expm1(k * LN2)));
    }
    return x;
}

// Where the panels may stop: sigma below this fraction of the losses leaves
// R within this fraction of its no-extinction value.
constexpr double NEGLIGIBLE_EXTINCTION = 1e-10;
// At most this many halvings of W: 2^-1000 of its peak, above the least double.
constexpr int MOST_PANELS = 1000;

struct Panels {
    std::vector<double> edges; // deviations from the centre, from 0
    // Beyond the last edge R is its no-extinction value; false where the
    // panels stop short of it (a plate of millions of extinction lengths).
    bool kinematicBeyond = true;
};

// The panels of a crystal's curves: to where sigma_h at its largest Q is
// NEGLIGIBLE_EXTINCTION of the losses, mu or, in a plate, gamma / t.
Panels panelsOf(const MosaicCase& c, double largestPower) {
    const double g = std::min(c.gamma0, std::abs(c.gammaH));
    const double losses = c.attenuation + (c.thickness > 0 ? g / c.thickness : 0);
    const double strength =
        largestPower * mosaicDistribution(c.shape, c.spread, 0) / (losses > 0 ? losses : 1);
    const double wanted = std::ceil(std::log2(std::max(strength, 1.0) / NEGLIGIBLE_EXTINCTION));
    Panels p;
    p.kinematicBeyond = wanted <= MOST_PANELS;
    p.edges = halvings(c.shape, c.spread,
                       static_cast<int>(std::clamp(wanted, 8.0, static_cast<double>(MOST_PANELS))));
    return p;
}

// The share of W beyond x > 0 on one side.
double tailMass(MosaicShape shape, double spread, double x) {
    if (shape == MosaicShape::Gaussian) {
        return std::erfc(x * GAUSSIAN_FWHM_PER_SD / (spread * std::sqrt(2.0))) / 2;
    }
    return std::atan2(spread / 2, x) / PI;
}

// The integral over theta of R: over the panels, and beyond them R / W times
// the share of W there, R / W being Q K without extinction (or, where the
// panels stop short, at least what it is at their last edge).
double integrated(const MosaicCase& c, const Panels& panels) {
    const auto r = [&](double x) { return mosaicAt(c, c.centre + x).reflected; };
    const std::vector<double>& e = panels.edges;
    double sum = 0;
    for (std::size_t i = 1; i < e.size(); ++i) {
        sum += gaussLegendre(r, e[i - 1], e[i]);
    }
    const double w = mosaicDistribution(c.shape, c.spread, e.back());
    const double ratio = panels.kinematicBeyond ? c.reflectingPower * noExtinctionFactor(c)
                         : w > 0                ? r(e.back()) / w
                                                : 0;
    return 2 * (sum + ratio * tailMass(c.shape, c.spread, e.back()));
}

// Where `inside` turns false between a point where it holds and one where it
// does not, bisected to the last digit.
template <typename P> double bisect(const P& inside, double in, double out) {
    for (int n = 0; n < 200; ++n) {
        const double mid = (in + out) / 2;
        if (mid == in || mid == out) {
            break;
        }
        (inside(mid) ? in : out) = mid;
    }
    return (in + out) / 2;
}

// The full width at half maximum of a curve symmetric about its centre,
// f(x) at x from the centre, peaking at 0: between the outermost panel edge
// at or above half the peak and the next, bisected.
template <typename F> double fullWidth(const F& f, const Panels& edges) {
    const std::vector<double>& panels = edges.edges;
    const double level = f(0.0) / 2;
    if (!(level > 0)) {
        return 0;
    }
    std::size_t i = panels.size() - 1;
    while (i > 0 && f(panels[i]) < level) {
        --i;
    }
    if (i + 1 >= panels.size()) {
        return 2 * panels.back(); // wider than the panels reach
    }
    return 2 * bisect([&](double x) { return f(x) >= level; }, panels[i], panels[i + 1]);
}

// The depth where g(z), 1 at the surface and falling, reaches 1/e, bisected
// in (0, end]: within a plate of thickness `end`, none where g has not fallen
// so far by its back face; in a thick crystal, by a depth `end` where g is
// below 1/e.
template <typename G> std::optional<double> oneOverE(const G& g, double end, bool plate) {
    const double level = std::exp(-1.0);
    if (!(end > 0) || (plate && g(end) > level)) {
        return std::nullopt;
    }
    return bisect([&](double z) { return g(z) > level; }, 0.0, end);
}

// Where the incident power of a thick Bragg crystal at the peak has surely
// fallen below 1/e: 1 / (r - q), the depth of its decaying mode e^((q - r) z).
// The plate's thickness otherwise.
double penetrationBound(const MosaicCase& c) {
    if (c.thickness > 0) {
        return c.thickness;
    }
    const Modes m = modesOf(ratesAt(c, c.centre), c.geometry);
    return m.slow > 0 ? 1 / m.slow : 0;
}

double mix(double p, double sigma, double pi) {
    return (1 + p) / 2 * sigma + (1 - p) / 2 * pi;
}

void setEnergyMeasures(CurveMeasures& m, double energy, double braggAngle) {
    const double perRadian = energy / std::tan(braggAngle);
    m.fwhmEnergy = m.fwhm * perRadian;
    m.integratedEnergy = m.integrated * perRadian;
}

MosaicMeasures measure(const MosaicCase& c, const Panels& panels, double energy,
                       double braggAngle) {
    MosaicMeasures m;
    m.noExtinction = c.reflectingPower * noExtinctionFactor(c);
    m.thinLimit = c.thickness > 0 ? c.reflectingPower * c.thickness / c.gamma0 : 0;
    if (c.geometry == Geometry::Laue && !(c.thickness > 0)) {
        return m;
    }
    CurveMeasures& curve = m.curve;
    curve.measured = true;
    curve.peakOffset = c.centre;
    curve.fwhmCentre = c.centre;
    curve.peakReflectivity = mosaicAt(c, c.centre).reflected;
    curve.fwhm = fullWidth([&](double x) { return mosaicAt(c, c.centre + x).reflected; }, panels);
    curve.integrated = integrated(c, panels);
    setEnergyMeasures(curve, energy, braggAngle);
    m.penetrationDepth = oneOverE([&](double z) { return incidentAt(c, c.centre, z); },
                                  penetrationBound(c), c.thickness > 0);
    return m;
}

// Q of a susceptibility for a polarisation factor: pi^2 C^2 |chi|^2 / (lambda sin 2 theta_B).
double reflectingPowerOf(std::complex<double> chi, double factor, double wavelength,
                         double braggAngle) {
    return PI * PI * factor * factor * std::norm(chi) / (wavelength * std::sin(2 * braggAngle));
}

} // namespace

double mosaicDistribution(MosaicShape shape, double spread, double deviation) {
    if (shape == MosaicShape::Gaussian) {
        const double sd = spread / GAUSSIAN_FWHM_PER_SD;
        const double u = deviation / sd;
        return std::exp(-u * u / 2) / (std::sqrt(TWO_PI) * sd);
    }
    const double half = spread / 2;
    return half / (PI * (deviation * deviation + half * half));
}

double secondaryExtinctionCoefficient(MosaicShape shape, double spread) {
    if (shape == MosaicShape::Gaussian) {
        return mosaicDistribution(shape, spread, 0) / std::sqrt(2.0);
    }
    return 1 / (PI * spread);
}

double primaryExtinctionFactor(Geometry geometry, double a) {
    if (!(a > 0)) {
        return 1;
    }
    if (geometry == Geometry::Bragg) {
        return std::tanh(a) / a;
    }
    // Integral of J0 from 0 to x = 2A: by panels of width up to 1 to x = 1000,
    // beyond from its asymptotic form 1 + sqrt(2 / (pi x)) (sin(x - pi/4) -
    // 5 cos(x - pi/4) / (8 x)), whose error is of order x^(-5/2).
    const double x = 2 * a;
    if (x > 1000) {
        const double phase = x - PI / 4;
        return (1 + std::sqrt(2 / (PI * x)) * (std::sin(phase) - 5 * std::cos(phase) / (8 * x))) /
               x;
    }
    const int panels = static_cast<int>(std::ceil(x));
    const auto j0 = [](double v) { return std::cyl_bessel_j(0.0, v); };
    double sum = 0;
    for (int i = 0; i < panels; ++i) {
        sum += gaussLegendre(j0, x * i / panels, x * (i + 1) / panels);
    }
    return sum / x;
}

MosaicIntensities mosaicAt(const MosaicCase& c, double offset) {
    const Rates k = ratesAt(c, offset);
    const Modes m = modesOf(k, c.geometry);
    const double t = c.thickness;
    MosaicIntensities out;
    if (c.geometry == Geometry::Bragg) {
        const double denominator = m.p + rCoth(m.r, t);
        out.reflected = denominator > 0 ? k.s1 / denominator : 0;
        if (t > 0) {
            out.transmitted = 1 / (decayingCosh(m.q, m.r, t) + m.p * decayingSinhc(m.q, m.r, t));
        }
        return out;
    }
    if (t > 0) {
        out.reflected = k.s1 * decayingSinhc(m.p, m.r, t, m.slow);
        out.transmitted = laueIncident(m, k.s1 * k.s2, t);
    }
    return out;
}

MosaicMeasures measureMosaic(const MosaicCase& c, double energy, double braggAngle) {
    return measure(c, panelsOf(c, std::max(c.reflectingPower, c.reflectingPowerBack)), energy,
                   braggAngle);
}

MosaicCase mosaicCaseOf(const MosaicReflection& r, Polarisation p) {
    const MosaicPolarised& w = r.polarised(p);
    MosaicCase c;
    c.reflectingPower =
        w.primaryExtinction *
        reflectingPowerOf(r.chi.chih, w.factor, r.input.wavelength, r.input.braggAngle);
    c.reflectingPowerBack =
        w.primaryExtinction *
        reflectingPowerOf(r.chi.chihbar, w.factor, r.input.wavelength, r.input.braggAngle);
    c.attenuation = r.attenuation;
    c.gamma0 = r.gamma0;
    c.gammaH = r.gammaH;
    c.geometry = r.input.geometry;
    c.thickness = r.input.thickness;
    c.shape = r.mosaic.shape;
    c.spread = r.mosaic.spread;
    c.centre = r.curveCentre;
    return c;
}

Outcome<MosaicReflection> mosaicReflection(const BraggInput& in, const MosaicCrystal& mosaic) {
    using Result = Outcome<MosaicReflection>;
    if (const std::optional<std::string> problem = braggInputProblem(in)) {
        return Result::failure(*problem);
    }
    if (!(mosaic.spread >= LEAST_MOSAIC_SPREAD && mosaic.spread <= PI / 2)) {
        return Result::failure("the mosaic spread must lie between 1e-9 rad and 90 degrees");
    }
    if (!(mosaic.blockSize >= 0) || !std::isfinite(mosaic.blockSize)) {
        return Result::failure("the block size must be zero or positive");
    }
    if (in.thickness > 0 && mosaic.blockSize > in.thickness) {
        return Result::failure("the blocks cannot be thicker than the crystal");
    }
    if (mosaic.attenuation &&
        (!(*mosaic.attenuation >= 0) || !std::isfinite(*mosaic.attenuation))) {
        return Result::failure("the attenuation coefficient must be zero or positive");
    }
    MosaicReflection r;
    r.input = in;
    r.mosaic = mosaic;
    r.chi = susceptibilities(in.volume, in.wavelength, in.f0, in.fh, in.fhbar);
    r.energy = energyFromWavelength(in.wavelength);
    {
        const TwoBeamSetup s = twoBeamSetup(caseOf(in, r.chi, 1, Solution::Usual));
        r.gamma0 = s.gamma0;
        r.gammaH = s.gammaH;
        r.asymmetryFactor = s.asymmetryFactor;
    }
    r.conditions.attenuationGiven = mosaic.attenuation.has_value();
    r.attenuation = mosaic.attenuation
                        ? *mosaic.attenuation
                        : absorptionCoefficient(-r.chi.chi0.imag() / 2, in.wavelength);
    if (in.geometry == Geometry::Bragg && !(in.thickness > 0) && !(r.attenuation > 0)) {
        return Result::failure("a thick mosaic crystal without absorption reflects every angle "
                               "totally: give its thickness");
    }
    const double sin2 = std::sin(2 * in.braggAngle);
    const double b = r.asymmetryFactor;
    // The refraction shift of the usual two-beam form, (1 - b) Re chi_0 / (2 b sin 2 theta_B).
    r.curveCentre = (1 - b) * r.chi.chi0.real() / (2 * b * sin2);
    r.secondaryExtinction = secondaryExtinctionCoefficient(mosaic.shape, mosaic.spread);
    const double product = std::sqrt(std::abs(r.chi.chih * r.chi.chihbar));
    const double rootGammas = std::sqrt(r.gamma0 * std::abs(r.gammaH));
    r.blockWidth = 2 * product / (sin2 * std::sqrt(std::abs(b)));
    if (mosaic.blockSize > 0) {
        r.blockWidth =
            std::max(r.blockWidth, in.wavelength * std::abs(r.gammaH) / (mosaic.blockSize * sin2));
    }
    r.conditions.needsThickness = in.geometry == Geometry::Laue && !(in.thickness > 0);
    r.conditions.narrowSpread = mosaic.spread < NARROW_SPREAD_RATIO * r.blockWidth;
    r.conditions.wideSpread =
        mosaic.spread >
        WIDE_SPREAD_FRACTION * std::asin(std::min({1.0, r.gamma0, std::abs(r.gammaH)}));
    for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
        MosaicPolarised& w = p == Polarisation::Sigma ? r.sigma : r.pi;
        w.factor = polarisationFactor(p, in.braggAngle);
        w.kinematicalPower = reflectingPowerOf(r.chi.chih, w.factor, in.wavelength, in.braggAngle);
        // A = pi t_b / Lambda_0 = pi t_b |C| sqrt|chi_h chi_-h| / (lambda sqrt(gamma_0 |gamma_h|)).
        w.blockParameter =
            PI * mosaic.blockSize * w.factor * product / (in.wavelength * rootGammas);
        w.primaryExtinction = primaryExtinctionFactor(in.geometry, w.blockParameter);
    }
    const MosaicCase s = mosaicCaseOf(r, Polarisation::Sigma);
    const MosaicCase q = mosaicCaseOf(r, Polarisation::Pi);
    const Panels panels = panelsOf(s, std::max(s.reflectingPower, s.reflectingPowerBack));
    r.sigma.measures = measure(s, panels, r.energy, in.braggAngle);
    r.pi.measures = measure(q, panels, r.energy, in.braggAngle);
    // The beam: its curve's integrals and limits mix those of sigma and pi; its
    // width and penetration are those of the mixed curve.
    const double pd = in.polarisationDegree;
    const MosaicMeasures& ms = r.sigma.measures;
    const MosaicMeasures& mp = r.pi.measures;
    MosaicMeasures& beam = r.beam;
    beam.noExtinction = mix(pd, ms.noExtinction, mp.noExtinction);
    beam.thinLimit = mix(pd, ms.thinLimit, mp.thinLimit);
    if (r.conditions.needsThickness) {
        return r;
    }
    CurveMeasures& curve = beam.curve;
    curve.measured = true;
    curve.peakOffset = r.curveCentre;
    curve.fwhmCentre = r.curveCentre;
    curve.peakReflectivity = mix(pd, ms.curve.peakReflectivity, mp.curve.peakReflectivity);
    curve.integrated = mix(pd, ms.curve.integrated, mp.curve.integrated);
    curve.fwhm = fullWidth(
        [&](double x) {
            return mix(pd, mosaicAt(s, s.centre + x).reflected,
                       mosaicAt(q, q.centre + x).reflected);
        },
        panels);
    setEnergyMeasures(curve, r.energy, in.braggAngle);
    // Each polarisation's incident power has fallen below 1/e by the larger bound.
    beam.penetrationDepth = oneOverE(
        [&](double z) { return mix(pd, incidentAt(s, s.centre, z), incidentAt(q, q.centre, z)); },
        std::max(penetrationBound(s), penetrationBound(q)), in.thickness > 0);
    return r;
}

RockingCurve mosaicRockingCurve(const MosaicReflection& r, double window, int points,
                                ScanVariable variable) {
    RockingCurve curve;
    curve.variable = variable;
    points = std::max(points, 2);
    const MosaicCase s = mosaicCaseOf(r, Polarisation::Sigma);
    const MosaicCase q = mosaicCaseOf(r, Polarisation::Pi);
    const double p = r.input.polarisationDegree;
    const bool energy = variable == ScanVariable::Energy;
    const double tanB = std::tan(r.input.braggAngle);
    for (int i = 0; i < points; ++i) {
        const double offset = (energy ? 0 : r.curveCentre) - window / 2 + window * i / (points - 1);
        // At the fixed angle, the blocks of deviation (dE / E) tan theta_B reflect.
        const double angle = energy ? r.curveCentre + offset / r.energy * tanB : offset;
        const MosaicIntensities a = mosaicAt(s, angle);
        const MosaicIntensities b = mosaicAt(q, angle);
        appendPoint(curve, offset, p, {a.reflected, a.transmitted, 0},
                    {b.reflected, b.transmitted, 0});
    }
    return curve;
}

double mosaicWindow(const MosaicReflection& r, double widths, ScanVariable variable) {
    const double w = widths * std::max(r.beam.curve.fwhm, r.mosaic.spread);
    return variable == ScanVariable::Angle ? w : w * r.energy / std::tan(r.input.braggAngle);
}

} // namespace xtalyx
