#include "monochromator/sequence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "monochromator/quadrature.h"
#include "units/units.h"

namespace xtalyx {

namespace {

constexpr std::size_t MOST_BOUNCES = 8;
using Products = std::array<Reflectivities, MOST_BOUNCES>;

// The samples of the rocking curve a detuning by fraction starts from, and the
// widths of the rocking curve it looks within.
constexpr int DETUNING_SAMPLES = 17;
constexpr int DETUNING_REACH = 10;

// The largest |E / E_ref - 1| of a ray a bounce reflects.
constexpr double MOST_RELATIVE_ENERGY = 0.5;

// The Gaussian's reach in FWHM each side: beyond 2.5 FWHM (5.9 sigma) lies a
// fraction 4e-9 of it.
constexpr double GAUSS_REACH = 2.5;

// A bounce's line in the (a, e) plane: it reflects about a = u - v e, over a
// half-width h in a.
struct Strip {
    double u = 0, v = 0, h = 0;
    std::vector<double> edges; // a of its edges at e = 0
};

// A strip's features along a at a relative energy.
void angleFeatures(const Strip& s, double e, std::vector<Feature>& f) {
    f.push_back({s.u - s.v * e, s.h});
    for (double edge : s.edges) {
        f.push_back({edge - s.v * e, s.h, true});
    }
}

// Along e at a = 0; none for a strip that does not move with energy.
void energyFeatures(const Strip& s, std::vector<Feature>& f) {
    if (s.v == 0) {
        return;
    }
    const double scale = s.h / std::abs(s.v);
    f.push_back({s.u / s.v, scale});
    for (double edge : s.edges) {
        f.push_back({edge / s.v, scale, true});
    }
}

// The edges a bounce's response may have: two for each polarisation.
constexpr std::size_t EDGES_A_BOUNCE = 4;

// A divergence below this fraction of the narrowest bounce's width changes the
// throughput by about its square, less than the rounding of the numbers: the
// beam is taken as parallel (a Gaussian of 1e-300 rad would underflow).
constexpr double PARALLEL_FRACTION = 1e-6;
// Below this fraction of a strip's half-width the divergence's half leaves the
// strip's edges sharp in the passed band.
constexpr double SHARP_EDGES = 0.25;

bool parallelBeam(const SequenceInput& in) {
    const double g = in.source.divergence;
    double narrowest = std::numeric_limits<double>::infinity();
    for (const Bounce& b : in.sequence.bounces) {
        narrowest = std::min(narrowest, b.response.width);
    }
    return !(g > 0) || (std::isfinite(narrowest) && g < PARALLEL_FRACTION * narrowest);
}

double mix(double p, const Reflectivities& r) {
    return (1 + p) / 2 * r.sigma + (1 - p) / 2 * r.pi;
}

class Engine {
  public:
    // With `panels` quadrature panels a feature.
    Engine(const SequenceInput& in, int panels) : in_(in), b_(in.sequence.bounces), m_(panels) {
        const int last = b_.back().crystal;
        int first = -1;
        for (std::size_t j = 0; j < b_.size(); ++j) {
            if (b_[j].crystal == last && first < 0) {
                first = static_cast<int>(j);
            }
        }
        for (const Bounce& bounce : b_) {
            rotation_.push_back(bounce.crystal == last ? bounce.sense * b_[first].sense : 0);
            tan_.push_back(std::tan(bounce.response.braggAngle));
        }
        energy_ = b_.front().response.energy;
        const double g = in.source.divergence;
        parallel_ = parallelBeam(in);
        // A Gaussian of unit integral and FWHM g: exp(-4 ln 2 a^2 / g^2) 2 sqrt(ln 2 / pi) / g.
        if (!parallel_) {
            gaussExponent_ = -4 * std::log(2.0) / (g * g);
            gaussNorm_ = 2 * std::sqrt(std::log(2.0) / PI) / g;
        }
        bandBounds();
    }

    std::size_t count() const { return b_.size(); }

    // r_j of the ray (the deviation of its incidence angle from the setting).
    void deviations(double a, double e, double detuning, double* r) const {
        const double frame = (1 + in_.sequence.frameEnergy) * (1 + e) - 1;
        double ray = a;
        for (std::size_t j = 0; j < b_.size(); ++j) {
            const Bounce& bounce = b_[j];
            const double d = rotation_[j] * detuning;
            const double rj = -bounce.sense * ray + d;
            r[j] = rj;
            ray = bounce.sense *
                  (bounce.response.exitGain * rj + bounce.response.exitDispersion * frame + d);
        }
    }

    // The products after each bounce; none for a ray beyond MOST_RELATIVE_ENERGY,
    // where no bounce's first-order geometry holds (a wide mosaic crystal's tails
    // reach it, and a response there is no reflectivity).
    void products(double a, double e, double detuning, Products& out) const {
        if (!(std::abs(e) < MOST_RELATIVE_ENERGY)) {
            for (std::size_t j = 0; j < b_.size(); ++j) {
                out[j] = Reflectivities{0, 0};
            }
            return;
        }
        std::array<double, MOST_BOUNCES> r{};
        deviations(a, e, detuning, r.data());
        Reflectivities t{1, 1};
        for (std::size_t j = 0; j < b_.size(); ++j) {
            const Reflectivities rj = b_[j].response.at(b_[j].setting + r[j], e);
            t.sigma *= rj.sigma;
            t.pi *= rj.pi;
            out[j] = t;
        }
    }
    Reflectivities throughput(double a, double e, double detuning) const {
        Products p;
        products(a, e, detuning, p);
        return p[b_.size() - 1];
    }

    // The strips at a detuning, from the linear map of deviations.
    std::vector<Strip> strips(double detuning) const {
        std::array<double, MOST_BOUNCES> zero{}, da{}, de{};
        deviations(0, 0, detuning, zero.data());
        // The map is linear in a and e: unit steps give its coefficients.
        deviations(1, 0, detuning, da.data());
        deviations(0, 1, detuning, de.data());
        std::vector<Strip> s;
        for (std::size_t j = 0; j < b_.size(); ++j) {
            const double p = da[j] - zero[j], q = de[j] - zero[j];
            const BounceResponse& r = b_[j].response;
            // setting + r + e tan(theta_B) = centre: a = (centre - setting - K - (Q + tan) e) / P.
            Strip strip;
            strip.u = (r.centre - b_[j].setting - zero[j]) / p;
            strip.v = (q + tan_[j]) / p;
            strip.h = r.width / (2 * std::abs(p));
            for (double edge : r.edges) {
                strip.edges.push_back((edge - b_[j].setting - zero[j]) / p);
            }
            s.push_back(std::move(strip));
        }
        return s;
    }

    // --- The source ---------------------------------------------------------------

    double gauss(double a) const { return gaussNorm_ * std::exp(gaussExponent_ * a * a); }
    bool parallel() const { return parallel_; }

    // S(e): the flux per eV at E_ref (1 + e).
    double spectrum(double e) const {
        switch (in_.source.band) {
        case BandKind::White:
            return 1;
        case BandKind::Flat:
            return e >= bandLow_ && e <= bandHigh_ ? 1 : 0;
        case BandKind::Tabulated: {
            const Spectrum& s = in_.source.spectrum;
            const double energy = energy_ * (1 + e);
            if (!(energy >= s.energy.front() && energy <= s.energy.back())) {
                return 0;
            }
            const auto upper = std::upper_bound(s.energy.begin(), s.energy.end(), energy);
            if (upper == s.energy.end()) {
                return s.flux.back();
            }
            const std::size_t i = static_cast<std::size_t>(upper - s.energy.begin());
            const double t = (energy - s.energy[i - 1]) / (s.energy[i] - s.energy[i - 1]);
            return s.flux[i - 1] + t * (s.flux[i] - s.flux[i - 1]);
        }
        }
        return 0;
    }
    bool bounded() const { return in_.source.band != BandKind::White; }
    double bandLow() const { return bandLow_; }
    double bandHigh() const { return bandHigh_; }
    // The integral of S over E, eV times flux per eV.
    double sourceIntegral() const {
        if (in_.source.band == BandKind::Flat) {
            return in_.source.bandwidth;
        }
        const Spectrum& s = in_.source.spectrum;
        double sum = 0;
        for (std::size_t i = 1; i < s.energy.size(); ++i) {
            sum += (s.energy[i] - s.energy[i - 1]) * (s.flux[i] + s.flux[i - 1]) / 2;
        }
        return sum;
    }

    // B(e): the throughput averaged over the divergence.
    Reflectivities averaged(double e, double detuning, const std::vector<Strip>& s) const {
        if (parallel()) {
            return throughput(0, e, detuning);
        }
        // Over the Gaussian's reach, evenly spread panels for it beside the strips'.
        std::vector<Feature> f;
        for (const Strip& strip : s) {
            angleFeatures(strip, e, f);
        }
        const double reach = GAUSS_REACH * in_.source.divergence;
        const Nodes nodes = featureNodes(f, m_, -reach, reach);
        std::vector<double> ys(nodes.x.size()), yp(nodes.x.size());
        for (std::size_t i = 0; i < nodes.x.size(); ++i) {
            const double a = nodes.x[i];
            const Reflectivities t = throughput(a, e, detuning);
            const double g = gauss(a);
            ys[i] = g * t.sigma;
            yp[i] = g * t.pi;
        }
        return {integrateNodes(nodes, ys), integrateNodes(nodes, yp)};
    }

    // The features of S(e) B(e) in e.
    std::vector<Feature> bandFeatures(const std::vector<Strip>& s) const {
        std::vector<Feature> f;
        if (parallel()) {
            for (const Strip& strip : s) {
                energyFeatures(strip, f);
            }
        } else {
            // B(e) is smooth where the divergence averages the edges over a
            // good part of a strip's width; a narrower one leaves them sharp
            // (its panels then end at them, as a parallel beam's do).
            const double half = in_.source.divergence / 2;
            for (std::size_t j = 0; j < s.size(); ++j) {
                if (s[j].v != 0) {
                    f.push_back({s[j].u / s[j].v, (s[j].h + half) / std::abs(s[j].v)});
                }
                if (half < SHARP_EDGES * s[j].h) {
                    energyFeatures(s[j], f);
                }
                for (std::size_t k = j + 1; k < s.size(); ++k) {
                    const double dv = s[j].v - s[k].v;
                    const double scale = (s[j].h + s[k].h) / std::abs(dv);
                    // Strips of one slope (non-dispersive) cross nowhere.
                    if (dv != 0 && scale < 1) {
                        f.push_back({(s[j].u - s[k].u) / dv, scale});
                    }
                }
            }
        }
        return f;
    }

    Nodes bandNodes(const std::vector<Strip>& s) const {
        const std::vector<Feature> f = bandFeatures(s);
        if (!bounded()) {
            return featureNodes(f, m_);
        }
        return featureNodes(f, m_, bandLow_, bandHigh_, spectrumEnds(f));
    }

    // The spectrum's own points where the band lies, at most 2 m of them, as
    // panel ends: a spectrum finer than the band is not passed over.
    std::vector<double> spectrumEnds(const std::vector<Feature>& f) const {
        if (in_.source.band != BandKind::Tabulated || f.empty()) {
            return {};
        }
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Feature& feature : f) {
            lo = std::min(lo, feature.centre - 4 * feature.scale);
            hi = std::max(hi, feature.centre + 4 * feature.scale);
        }
        lo = std::max(lo, bandLow_);
        hi = std::min(hi, bandHigh_);
        const std::vector<double>& energies = in_.source.spectrum.energy;
        std::vector<double> inside;
        for (double energy : energies) {
            const double e = energy / energy_ - 1;
            if (e > lo && e < hi) {
                inside.push_back(e);
            }
        }
        const std::size_t most =
            2 * static_cast<std::size_t>(std::clamp(m_, 2, MOST_PANELS_A_FEATURE));
        const std::size_t step = inside.size() / most + 1;
        std::vector<double> ends;
        for (std::size_t i = 0; i < inside.size(); i += step) {
            ends.push_back(inside[i]);
        }
        return ends;
    }

    // The passed band's integral of sigma, pi and the beam at a detuning.
    ByPolarisation<double> passed(double detuning) const {
        const std::vector<Strip> s = strips(detuning);
        const Nodes nodes = bandNodes(s);
        std::vector<double> ys(nodes.x.size()), yp(nodes.x.size());
        for (std::size_t i = 0; i < nodes.x.size(); ++i) {
            const double w = spectrum(nodes.x[i]);
            const Reflectivities b = w > 0 ? averaged(nodes.x[i], detuning, s) : Reflectivities{};
            ys[i] = w * b.sigma;
            yp[i] = w * b.pi;
        }
        ByPolarisation<double> out;
        out.sigma = integrateNodes(nodes, ys) * energy_;
        out.pi = integrateNodes(nodes, yp) * energy_;
        out.beam = mix(in_.polarisationDegree, {out.sigma, out.pi});
        return out;
    }

    double energy() const { return energy_; }

  private:
    void bandBounds() {
        const Source& s = in_.source;
        if (s.band == BandKind::Flat) {
            bandHigh_ = s.bandwidth / (2 * energy_);
            bandLow_ = -bandHigh_;
        } else if (s.band == BandKind::Tabulated) {
            bandLow_ = s.spectrum.energy.front() / energy_ - 1;
            bandHigh_ = s.spectrum.energy.back() / energy_ - 1;
        }
    }

    const SequenceInput& in_;
    const std::vector<Bounce>& b_;
    std::vector<int> rotation_;
    std::vector<double> tan_;
    double energy_ = 0;
    bool parallel_ = true;
    double gaussExponent_ = 0, gaussNorm_ = 0;
    double bandLow_ = -std::numeric_limits<double>::infinity();
    double bandHigh_ = std::numeric_limits<double>::infinity();
    int m_ = 24;
};

// With a divergence, the rocking curve and the search for a detuning take half
// the panels: each rotation is a double integral, and its shape matters there
// more than its last digits.
int coarsePanels(const SequenceInput& in) {
    const int m = in.sampling.panelsPerFeature;
    return parallelBeam(in) ? m : std::max(4, m / 2);
}

std::string checkInput(const SequenceInput& in) {
    const std::vector<Bounce>& b = in.sequence.bounces;
    if (b.empty()) {
        return "a monochromator needs at least one bounce";
    }
    if (b.size() > MOST_BOUNCES) {
        return "a monochromator may have at most " + std::to_string(MOST_BOUNCES) + " bounces";
    }
    const double energy = b.front().response.energy;
    for (const Bounce& bounce : b) {
        const BounceResponse& r = bounce.response;
        if (!r.at) {
            return "a bounce has no reflectivity";
        }
        if (bounce.sense != 1 && bounce.sense != -1) {
            return "the sense of a bounce must be +1 or -1";
        }
        if (!(r.braggAngle > 0 && r.braggAngle < PI / 2) || !(r.width > 0) ||
            !std::isfinite(r.width) || !std::isfinite(r.centre) || !std::isfinite(bounce.setting) ||
            !std::isfinite(r.exitGain) || r.exitGain == 0 || !std::isfinite(r.exitDispersion)) {
            return "a bounce's Bragg angle, width, centre, setting or exit rule is out of range";
        }
        if (r.edges.size() > EDGES_A_BOUNCE ||
            !std::all_of(r.edges.begin(), r.edges.end(),
                         [](double x) { return std::isfinite(x); })) {
            return "a bounce may have at most " + std::to_string(EDGES_A_BOUNCE) + " edges";
        }
        if (!(r.energy > 0) || std::abs(r.energy / energy - 1) > 1e-9) {
            return "the bounces' responses must be for one energy";
        }
    }
    if (!std::isfinite(in.sequence.frameEnergy) || std::abs(in.sequence.frameEnergy) > 0.5) {
        return "the frame energy of a sequence must be a small relative energy";
    }
    const std::string source = checkSource(in.source);
    if (!source.empty()) {
        return source;
    }
    if (!(std::abs(in.polarisationDegree) <= 1)) {
        return "the degree of polarisation must lie between -1 and 1";
    }
    if (!std::isfinite(in.detuning) || std::abs(in.detuning) > MOST_DETUNING) {
        return "the detuning must lie within 0.1 rad";
    }
    const Sampling& s = in.sampling;
    if (s.panelsPerFeature < 4 || s.panelsPerFeature > MOST_PANELS_A_FEATURE) {
        return "the panels a feature must lie between 4 and " +
               std::to_string(MOST_PANELS_A_FEATURE);
    }
    if (s.curvePoints < 2 || s.curvePoints > MOST_CURVE_POINTS || s.rockingPoints < 0 ||
        s.rockingPoints > MOST_CURVE_POINTS || s.rockingPoints == 1) {
        return "a curve must have 2 to " + std::to_string(MOST_CURVE_POINTS) + " points";
    }
    return std::string();
}

// --- Measuring ---------------------------------------------------------------------

CurveFigures figuresOf(const PeakFigures& m, double scale) {
    CurveFigures c;
    c.peak = m.peak;
    c.peakAt = m.peakAt * scale;
    c.fwhm = m.fwhm * scale;
    c.fwhmCentre = m.fwhmCentre * scale;
    c.integral = m.integral * scale;
    return c;
}

// The figures of the products after each bounce of a one-variable curve
// (`ray(x)` gives the products at x), sigma, pi and the beam.
template <typename Ray>
std::vector<ByPolarisation<CurveFigures>> measureProducts(const Ray& ray, const Nodes& nodes,
                                                          std::size_t bounces, double p,
                                                          double scale, bool allBounces) {
    const std::size_t n = nodes.x.size();
    std::vector<Products> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        ray(nodes.x[i], values[i]);
    }
    std::vector<ByPolarisation<CurveFigures>> out;
    for (std::size_t j = allBounces ? 0 : bounces - 1; j < bounces; ++j) {
        ByPolarisation<CurveFigures> f;
        for (int which = 0; which < 3; ++which) {
            const auto pick = [&](const Reflectivities& r) {
                return which == 0 ? r.sigma : which == 1 ? r.pi : mix(p, r);
            };
            std::vector<double> y(n);
            for (std::size_t i = 0; i < n; ++i) {
                y[i] = pick(values[i][j]);
            }
            const auto at = [&](double x) {
                Products q;
                ray(x, q);
                return pick(q[j]);
            };
            const CurveFigures c = figuresOf(measurePeak(at, nodes, y), scale);
            (which == 0 ? f.sigma : which == 1 ? f.pi : f.beam) = c;
        }
        out.push_back(f);
    }
    return out;
}

// The window of a curve: three full widths each side of its centre.
std::pair<double, double> windowOf(const ByPolarisation<CurveFigures>& f, double fallback,
                                   double scale) {
    const double width = std::max({f.sigma.fwhm, f.pi.fwhm, f.beam.fwhm}) / scale;
    const double centre = f.beam.fwhm > 0 ? f.beam.fwhmCentre / scale : f.beam.peakAt / scale;
    const double half = 3 * (width > 0 ? width : fallback);
    return {centre - half, centre + half};
}

template <typename F>
SequenceCurve sampled(const F& f, std::pair<double, double> window, int points, double p,
                      double scale) {
    SequenceCurve c;
    for (int i = 0; i < points; ++i) {
        const double x = window.first + (window.second - window.first) * i / (points - 1);
        const Reflectivities r = f(x);
        c.x.push_back(x * scale);
        c.sigma.push_back(r.sigma);
        c.pi.push_back(r.pi);
        c.beam.push_back(mix(p, r));
    }
    return c;
}

// The cubic through four samples (Lagrange), at x.
double cubicAt(const std::vector<double>& xs, const std::vector<double>& ys, std::size_t first,
               double x) {
    double sum = 0;
    for (std::size_t i = first; i < first + 4; ++i) {
        double term = ys[i];
        for (std::size_t j = first; j < first + 4; ++j) {
            if (j != i) {
                term *= (x - xs[j]) / (xs[i] - xs[j]);
            }
        }
        sum += term;
    }
    return sum;
}

// The figures of a smooth curve sampled evenly: the peak from the parabola
// through the largest sample and its neighbours, the outermost half-maximum
// crossings from the cubic through the four samples about each, the integral
// by the trapezoid rule over the samples.
CurveFigures sampledFigures(const std::vector<double>& x, const std::vector<double>& y) {
    CurveFigures c;
    const std::size_t n = x.size();
    if (n < 2) {
        return c;
    }
    for (std::size_t i = 1; i < n; ++i) {
        c.integral += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
    }
    const std::size_t best =
        static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    c.peak = y[best];
    c.peakAt = x[best];
    c.fwhmCentre = x[best];
    if (!(c.peak > 0)) {
        return c;
    }
    if (best > 0 && best + 1 < n) {
        const double a = y[best - 1], b = y[best], d = y[best + 1];
        const double curvature = a - 2 * b + d;
        if (curvature < 0) {
            const double t = (a - d) / (2 * curvature);
            c.peakAt = x[best] + t * (x[best + 1] - x[best]);
            c.peak = b - (a - d) * t / 4;
        }
    }
    const double half = c.peak / 2;
    const auto [lo, hi] = outermostAbove(y, best, half);
    // The crossing between samples i - 1 and i, on the cubic about them.
    const auto crossing = [&](std::size_t i) {
        const std::size_t first = std::min(n - 4, i < 2 ? 0 : i - 2);
        double inside = y[i] >= half ? x[i] : x[i - 1], outside = y[i] >= half ? x[i - 1] : x[i];
        for (int k = 0; k < BISECTION_STEPS; ++k) {
            const double mid = (inside + outside) / 2;
            (cubicAt(x, y, first, mid) >= half ? inside : outside) = mid;
        }
        return (inside + outside) / 2;
    };
    const bool cubic = n >= 4;
    const double left = lo > 0 && cubic ? crossing(lo) : x[lo];
    const double right = hi + 1 < n && cubic ? crossing(hi + 1) : x[hi];
    c.fwhm = right - left;
    c.fwhmCentre = (left + right) / 2;
    return c;
}

double widest(const std::vector<Strip>& s) {
    double h = 0;
    for (const Strip& strip : s) {
        h = std::max(h, strip.h);
    }
    return h;
}

// The half-range of rotations of the last crystal a rocking curve covers.
double rockingHalfRange(const SequenceInput& in) {
    const std::vector<Bounce>& b = in.sequence.bounces;
    return 1.5 * (b.front().response.width + b.back().response.width) + std::abs(in.detuning);
}

DuMondDiagram dumondOf(const Engine& engine, const SequenceInput& in, const std::vector<Strip>& s) {
    DuMondDiagram d;
    d.energy = engine.energy();
    d.wavelength = wavelengthFromEnergy(d.energy);
    d.divergence = in.source.divergence;
    double steepest = 0;
    for (const Strip& strip : s) {
        DuMondBand band;
        band.slope = -strip.v;
        band.centre = strip.u;
        band.low = strip.u - strip.h;
        band.high = strip.u + strip.h;
        d.bands.push_back(band);
        steepest = std::max(steepest, std::abs(strip.v));
    }
    if (engine.bounded()) {
        d.bandLow = engine.bandLow();
        d.bandHigh = engine.bandHigh();
    }
    d.angleWindow = 3 * std::max(in.source.divergence, 2 * widest(s));
    double least = std::numeric_limits<double>::infinity();
    for (const Strip& strip : s) {
        if (std::abs(strip.v) > 0) {
            least = std::min(least, std::abs(strip.v));
        }
    }
    d.energyWindow = std::isfinite(least) ? d.angleWindow / least : 0;
    return d;
}

} // namespace

std::vector<Reflectivities> rayThroughput(const BounceSequence& sequence, double angle,
                                          double relativeEnergy, double detuning) {
    SequenceInput in;
    in.sequence = sequence;
    if (!checkInput(in).empty()) {
        return {};
    }
    const Engine engine(in, in.sampling.panelsPerFeature);
    Products p;
    engine.products(angle, relativeEnergy, detuning, p);
    return std::vector<Reflectivities>(p.begin(), p.begin() + engine.count());
}

Outcome<SequenceReport> analyseSequence(const SequenceInput& in) {
    using Result = Outcome<SequenceReport>;
    const std::string problem = checkInput(in);
    if (!problem.empty()) {
        return Result::failure(problem);
    }
    const Engine engine(in, in.sampling.panelsPerFeature);
    const double p = in.polarisationDegree;
    const double energy = engine.energy();
    const double detuning = in.detuning;
    const std::size_t n = engine.count();
    const int m = in.sampling.panelsPerFeature;
    const std::vector<Strip> s = engine.strips(detuning);
    SequenceReport report;
    report.energy = energy;
    report.detuning = detuning;

    // T(a, 0) and T(0, e), after each bounce.
    std::vector<Feature> alongA, alongE;
    for (const Strip& strip : s) {
        angleFeatures(strip, 0, alongA);
        energyFeatures(strip, alongE);
    }
    const auto alongAngle = [&](double a, Products& out) { engine.products(a, 0, detuning, out); };
    const auto alongEnergy = [&](double e, Products& out) { engine.products(0, e, detuning, out); };
    report.angleAfter = measureProducts(alongAngle, featureNodes(alongA, m), n, p, 1, true);
    report.energyAfter = measureProducts(alongEnergy, featureNodes(alongE, m), n, p, energy, true);

    // The passed band.
    const Nodes bandNodes = engine.bandNodes(s);
    const auto alongBand = [&](double e, Products& out) {
        const double w = engine.spectrum(e);
        const Reflectivities b = w > 0 ? engine.averaged(e, detuning, s) : Reflectivities{};
        out[n - 1] = {w * b.sigma, w * b.pi};
    };
    const ByPolarisation<CurveFigures> band =
        measureProducts(alongBand, bandNodes, n, p, energy, false).front();

    const ByPolarisation<CurveFigures>& angle = report.angleAfter.back();
    const ByPolarisation<CurveFigures>& along = report.energyAfter.back();
    SequenceFigures* figures[] = {&report.figures.sigma, &report.figures.pi, &report.figures.beam};
    const CurveFigures* angles[] = {&angle.sigma, &angle.pi, &angle.beam};
    const CurveFigures* energies[] = {&along.sigma, &along.pi, &along.beam};
    const CurveFigures* bands[] = {&band.sigma, &band.pi, &band.beam};
    const double source = engine.bounded() ? engine.sourceIntegral() : 0;
    for (int i = 0; i < 3; ++i) {
        figures[i]->angle = *angles[i];
        figures[i]->energy = *energies[i];
        figures[i]->band = *bands[i];
        if (engine.bounded()) {
            figures[i]->fraction = bands[i]->integral / source;
        }
    }
    if (!in.curves) {
        return report;
    }

    const int points = in.sampling.curvePoints;
    const double h = widest(s);
    report.angleCurve = sampled([&](double a) { return engine.throughput(a, 0, detuning); },
                                windowOf(angle, h, 1), points, p, 1);
    double slope = 0;
    for (const Strip& strip : s) {
        slope = std::max(slope, std::abs(strip.v));
    }
    const double fallback = slope > 0 ? h / slope : 1e-4;
    report.energyCurve = sampled([&](double e) { return engine.throughput(0, e, detuning); },
                                 windowOf(along, fallback, energy), points, p, energy);
    report.bandCurve = sampled(
        [&](double e) {
            const double w = engine.spectrum(e);
            const Reflectivities b = w > 0 ? engine.averaged(e, detuning, s) : Reflectivities{};
            return Reflectivities{w * b.sigma, w * b.pi};
        },
        windowOf(band, fallback, energy), points, p, energy);
    if (in.sampling.rockingPoints >= 2) {
        const Engine coarse(in, coarsePanels(in));
        const double half = rockingHalfRange(in);
        const int count = in.sampling.rockingPoints;
        for (int i = 0; i < count; ++i) {
            const double rotation = -half + 2 * half * i / (count - 1);
            const ByPolarisation<double> w = coarse.passed(rotation);
            report.rockingCurve.x.push_back(rotation);
            report.rockingCurve.sigma.push_back(w.sigma);
            report.rockingCurve.pi.push_back(w.pi);
            report.rockingCurve.beam.push_back(w.beam);
        }
        const SequenceCurve& r = report.rockingCurve;
        report.rocking = {sampledFigures(r.x, r.sigma), sampledFigures(r.x, r.pi),
                          sampledFigures(r.x, r.beam)};
    }
    report.dumond = dumondOf(engine, in, s);
    return report;
}

Outcome<double> sequenceDetuning(const SequenceInput& input, double fraction) {
    using Result = Outcome<double>;
    const std::string problem = checkInput(input);
    if (!problem.empty()) {
        return Result::failure(problem);
    }
    if (!(fraction > 0 && fraction < 1)) {
        return Result::failure("the fraction the fundamental keeps must lie between 0 and 1");
    }
    const Engine engine(input, coarsePanels(input));
    const auto w = [&](double rotation) { return engine.passed(rotation).beam; };
    // The rocking curve's peak: the largest of a few samples, refined.
    const std::vector<Bounce>& b = input.sequence.bounces;
    const double width = b.front().response.width + b.back().response.width;
    double best = 0, bestW = -1;
    for (int i = 0; i < DETUNING_SAMPLES; ++i) {
        const double x = -width + 2 * width * i / (DETUNING_SAMPLES - 1);
        const double v = w(x);
        if (v > bestW) {
            bestW = v;
            best = x;
        }
    }
    const double step = 2 * width / (DETUNING_SAMPLES - 1);
    std::pair<double, double> top = peakBetween(w, best - step, best + step);
    if (bestW > top.second) {
        top = {best, bestW};
    }
    const double level = fraction * top.second;
    if (!(top.second > 0)) {
        return Result::failure("nothing passes the monochromator to detune against");
    }
    // Outward from the peak to the first rotation below the level, then bisection.
    double inside = top.first, outside = inside;
    bool found = false;
    for (int k = 1; k <= 4 * DETUNING_REACH; ++k) {
        outside = top.first + k * width / 4;
        if (w(outside) < level) {
            found = true;
            break;
        }
        inside = outside;
    }
    if (!found) {
        return Result::failure("the rocking curve does not fall to the fraction asked within ten "
                               "of its widths");
    }
    for (int i = 0; i < BISECTION_STEPS; ++i) {
        const double mid = (inside + outside) / 2;
        (w(mid) >= level ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
}

namespace {

// The most rays of the passed band's integral at one rotation: the outer
// nodes times the inner ones.
struct BandWork {
    double outer = 0, inner = 0;
};
BandWork bandWork(const SequenceInput& in, int m) {
    const int b = static_cast<int>(in.sequence.bounces.size());
    const bool parallel = parallelBeam(in);
    const bool bounded = in.source.band != BandKind::White;
    BandWork w;
    const double extra = in.source.band == BandKind::Tabulated ? 2.0 * m : 0.0;
    w.outer = parallel ? mostNodes(b, b * static_cast<int>(EDGES_A_BOUNCE), m, bounded, extra)
                       : mostNodes(2 * b + b * (b - 1) / 2, b * static_cast<int>(EDGES_A_BOUNCE), m,
                                   bounded, extra);
    w.inner = parallel ? 1 : mostNodes(b, b * static_cast<int>(EDGES_A_BOUNCE), m, true);
    return w;
}

} // namespace

double sequenceWork(const SequenceInput& in) {
    const double b = static_cast<double>(in.sequence.bounces.size());
    const int m = in.sampling.panelsPerFeature;
    const double points = in.sampling.curvePoints;
    const double refining = 3.0 * REFINING_EVALUATIONS;
    // The angle and energy curves: their nodes and each product's refinement.
    const int bounces = static_cast<int>(b);
    const double curve =
        mostNodes(bounces, bounces * static_cast<int>(EDGES_A_BOUNCE), m, false) + b * refining;
    const BandWork band = bandWork(in, m);
    double rays = 2 * curve + (band.outer + refining) * band.inner;
    if (in.curves) {
        const BandWork coarse = bandWork(in, coarsePanels(in));
        rays += 2 * points + points * band.inner;
        rays += in.sampling.rockingPoints * coarse.outer * coarse.inner;
    }
    return rays * b;
}

double sequenceQuadratureWork(const SequenceInput& in) {
    if (parallelBeam(in)) {
        return 0;
    }
    const double b = static_cast<double>(in.sequence.bounces.size());
    const BandWork band = bandWork(in, in.sampling.panelsPerFeature);
    double rays = band.outer * band.inner;
    if (in.curves) {
        const BandWork coarse = bandWork(in, coarsePanels(in));
        rays += in.sampling.rockingPoints * coarse.outer * coarse.inner;
    }
    return rays * b;
}

double detuningQuadratureWork(const SequenceInput& in) {
    return parallelBeam(in) ? 0 : detuningWork(in);
}

double detuningWork(const SequenceInput& in) {
    const double b = static_cast<double>(in.sequence.bounces.size());
    const BandWork band = bandWork(in, coarsePanels(in));
    const double rotations =
        DETUNING_SAMPLES + GOLDEN_STEPS + 3 + 4 * DETUNING_REACH + BISECTION_STEPS;
    return rotations * band.outer * band.inner * b;
}

} // namespace xtalyx
