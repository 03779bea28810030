#include "multilayer/multilayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "units/units.h"

namespace xtalyx {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// "a thickness of 5 A", and for what is no finite number "a thickness too large for a
// number" or "a thickness that is no number" (a message shows no inf or nan).
std::string quantityText(const char* name, double x, const char* unit) {
    if (std::isnan(x))
        return std::string("a ") + name + " that is no number";
    if (std::isinf(x))
        return std::string("a ") + name + (x > 0 ? " too large" : " too far below zero") +
               " for a number";
    return std::string("a ") + name + " of " + number(x) + unit;
}

// What is wrong with one layer, empty if nothing.
std::string layerFault(const Layer& layer, bool substrate) {
    if (!substrate && !(layer.thickness >= 0 && std::isfinite(layer.thickness)))
        return quantityText("thickness", layer.thickness, " A") +
               ": expected zero or a positive number";
    if (!(layer.delta < 1 && std::isfinite(layer.delta)))
        return quantityText("delta", layer.delta, "") + ": expected a number below 1";
    if (!(layer.beta >= 0 && std::isfinite(layer.beta)))
        return quantityText("beta", layer.beta, "") + ": expected zero or a positive number";
    if (!(layer.roughness >= 0 && std::isfinite(layer.roughness)))
        return quantityText("roughness", layer.roughness, " A") +
               ": expected zero or a positive number";
    return std::string();
}

std::string stackFault(const LayerStack& stack) {
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        const std::string fault = layerFault(stack.layers[i], false);
        if (!fault.empty())
            return "layer " + std::to_string(i + 1) + ": " + fault;
    }
    const std::string fault = layerFault(stack.substrate, true);
    return fault.empty() ? fault : "the substrate: " + fault;
}

// kz / k = sqrt(m^2 - cos^2 alpha) = sqrt(sin^2 alpha + u (2 + u)) with m = 1 + u the
// conjugate of n = 1 - delta - i beta, u = -delta + i beta (multilayer.h); written so that
// 1 - cos^2 alpha does not cancel. With beta >= 0 the argument lies in the upper half plane
// and the principal root has Im >= 0.
std::complex<double> normalWaveNumber(double delta, double beta, double sin2) {
    const std::complex<double> u(-delta, beta);
    return std::sqrt(sin2 + u * (2.0 + u));
}

// The largest exponent whose exponential a double holds, with room to spare.
constexpr double MOST_EXPONENT = 700;

// (r + y) / (1 + r y), divided through by whichever of r and y is large, so that a huge
// one (a Nevot-Croce factor far below the critical angle) gives the limit, not inf / inf.
std::complex<double> combined(std::complex<double> r, std::complex<double> y) {
    const bool bigR = std::abs(r) > 1, bigY = std::abs(y) > 1;
    if (bigR && bigY) {
        const std::complex<double> a = 1.0 / r, b = 1.0 / y;
        return (a + b) / (1.0 + a * b);
    }
    if (bigR) {
        const std::complex<double> a = 1.0 / r;
        return (1.0 + y * a) / (a + y);
    }
    if (bigY) {
        const std::complex<double> b = 1.0 / y;
        return (r * b + 1.0) / (b + r);
    }
    return (r + y) / (1.0 + r * y);
}

// The Moebius map X -> (a X + b) / (c X + d) of an interface, or of many in a
// row: X above from X below.
struct Transfer {
    std::complex<double> a = 1, b = 0, c = 0, d = 1;
};

// The map of two in a row, `upper` above `lower`; scaled by its largest
// entry (a Moebius map is the same times any number), so that the powers of
// an absorbing period neither overflow nor vanish.
Transfer product(const Transfer& upper, const Transfer& lower) {
    Transfer t{upper.a * lower.a + upper.b * lower.c, upper.a * lower.b + upper.b * lower.d,
               upper.c * lower.a + upper.d * lower.c, upper.c * lower.b + upper.d * lower.d};
    const double size = std::max({std::norm(t.a), std::norm(t.b), std::norm(t.c), std::norm(t.d)});
    if (size > 0 && std::isfinite(size)) {
        const double scale = 1 / std::sqrt(size);
        t.a *= scale;
        t.b *= scale;
        t.c *= scale;
        t.d *= scale;
    }
    return t;
}

// The map of an interface of Fresnel coefficient f (with its roughness factor)
// above a layer of round trip `phase`: X -> (phase X + f) / (f phase X + 1),
// divided through by a large f, so that its entries hold no more than 1.
Transfer interfaceMap(std::complex<double> f, std::complex<double> phase) {
    if (std::abs(f) > 1) {
        const std::complex<double> a = 1.0 / f;
        return {phase * a, 1.0, phase, a};
    }
    return {phase, f, f * phase, 1.0};
}

// The map applied to X, divided through by a large X (a rough interface's
// below), as `combined` does.
std::complex<double> applied(const Transfer& t, std::complex<double> x) {
    if (std::abs(x) > 1) {
        const std::complex<double> y = 1.0 / x;
        return (t.a + t.b * y) / (t.c + t.d * y);
    }
    return (t.a * x + t.b) / (t.c * x + t.d);
}

Transfer power(Transfer t, int n) {
    Transfer result;
    for (; n > 0; n >>= 1) {
        if (n & 1) {
            result = product(result, t);
        }
        t = product(t, t);
    }
    return result;
}

// Whether the run's layers repeat its period, and the run lies within the stack.
bool repeats(const LayerStack& stack, const StackRepeat& run) {
    const std::size_t n = stack.layers.size();
    if (run.period == 0 || run.count < 2 || run.first + run.period * run.count > n) {
        return false;
    }
    for (std::size_t i = run.first + run.period; i < run.first + run.period * run.count; ++i) {
        const Layer &x = stack.layers[i], &y = stack.layers[i - run.period];
        if (x.thickness != y.thickness || x.delta != y.delta || x.beta != y.beta ||
            x.roughness != y.roughness) {
            return false;
        }
    }
    return true;
}

// The runs the recursion takes as powers: those that repeat their period,
// not overlapping, in the order of the layers.
std::vector<StackRepeat> runsOf(const LayerStack& stack) {
    std::vector<StackRepeat> runs;
    std::size_t end = 0;
    for (const StackRepeat& run : stack.repeats) {
        if (run.first >= end && repeats(stack, run)) {
            runs.push_back(run);
            end = run.first + run.period * run.count;
        }
    }
    return runs;
}

// Parratt's recursion over media 0 (vacuum), the layers and the substrate, with the
// constants of each medium given separately (the energy scan takes them from its
// points), or none for the stack's own. Interface j lies between media j and j + 1; its map
// takes X below it (in medium j + 1, with the round trip through that medium) to X
// above it. The interior interfaces of a run of repeated periods are crossed at once.
std::complex<double> recursion(const LayerStack& stack, const OpticalConstants* constants,
                               const std::vector<StackRepeat>& runs, double wavelength,
                               double alpha) {
    const double k = 2 * PI / wavelength;
    const double sin2 = std::sin(alpha) * std::sin(alpha);
    const std::size_t n = stack.layers.size();
    // Medium j + 1 below interface j: media 1..n are the layers, n + 1 the substrate.
    auto below = [&](std::size_t j) -> const Layer& {
        return j < n ? stack.layers[j] : stack.substrate;
    };
    auto q = [&](std::size_t medium) { // kz / k of a medium; 0 is the vacuum
        if (medium == 0) {
            return std::complex<double>(std::sin(alpha), 0);
        }
        if (constants == nullptr) { // the stack's own
            const Layer& m = below(medium - 1);
            return normalWaveNumber(m.delta, m.beta, sin2);
        }
        return normalWaveNumber(constants[medium - 1].delta, constants[medium - 1].beta, sin2);
    };
    // The Fresnel coefficient of interface j with its roughness factor.
    auto fresnel = [&](std::size_t j, std::complex<double> qAbove, std::complex<double> qBelow) {
        const std::complex<double> sum = qAbove + qBelow;
        std::complex<double> r = sum == 0.0 ? 0.0 : (qAbove - qBelow) / sum;
        const double sigma = below(j).roughness;
        if (sigma > 0) {
            // Where both waves are evanescent the factor exceeds 1, and for a rough
            // interface far below the critical angle (100 nm at 0 mrad) beyond what a
            // double holds: kept to exp(700), the maps below take it to its limit.
            std::complex<double> exponent = -2 * k * k * qAbove * qBelow * sigma * sigma;
            exponent.real(std::min(exponent.real(), MOST_EXPONENT));
            r *= std::exp(exponent);
        }
        return r;
    };
    // Round trip through the layer below interface j; Im q >= 0 makes it decay, never grow.
    auto roundTrip = [&](std::size_t j, std::complex<double> qBelow) {
        return std::exp(std::complex<double>(0, 2 * k * below(j).thickness) * qBelow);
    };
    std::complex<double> x = 0; // X = r / t ratio in the medium below the current interface
    std::complex<double> qBelow = q(n + 1); // substrate
    std::size_t run = runs.size();          // the next run above, counted from the last
    for (std::size_t j = n + 1; j-- > 0;) {
        if (run > 0) {
            const StackRepeat& r = runs[run - 1];
            const std::size_t last = r.first + r.period * r.count - 1; // interface above it
            if (j == last && j > r.first) {
                // Interfaces first + 1 .. last, between media first + 1 and last + 1:
                // (B_1 ... B_{p-1} B_0)^(count - 1) (B_1 ... B_{p-1}), B_u the interface
                // above the period's layer u.
                const std::size_t p = r.period;
                std::vector<std::complex<double>> qs(p);
                for (std::size_t u = 0; u < p; ++u) {
                    qs[u] = q(r.first + u + 1);
                }
                std::vector<Transfer> b(p);
                for (std::size_t u = 0; u < p; ++u) {
                    const std::size_t interface = r.first + u; // above layer first + u
                    const std::complex<double> upper = qs[(u + p - 1) % p], lower = qs[u];
                    const std::complex<double> f = fresnel(interface, upper, lower);
                    const std::complex<double> phase = roundTrip(interface, lower);
                    b[u] = interfaceMap(f, phase);
                }
                Transfer partial; // B_1 ... B_{p-1}
                for (std::size_t u = 1; u < p; ++u) {
                    partial = product(partial, b[u]);
                }
                const Transfer whole = product(partial, b[0]);
                const Transfer t = product(power(whole, r.count - 1), partial);
                x = applied(t, x);
                qBelow = qs[0];
                j = r.first + 1; // the loop goes on with interface first
                --run;
                continue;
            }
        }
        // Interface j lies on top of medium j + 1 (index j in `below` and `constants`).
        const std::complex<double> qAbove = q(j);
        const std::complex<double> r = fresnel(j, qAbove, qBelow);
        if (j == n) {
            x = r; // the substrate reflects nothing back from below
        } else {
            const std::complex<double> phase = roundTrip(j, qBelow);
            x = combined(r, x * phase);
        }
        qBelow = qAbove;
    }
    return x;
}

std::vector<OpticalConstants> constantsOf(const LayerStack& stack) {
    std::vector<OpticalConstants> c;
    c.reserve(stack.layers.size() + 1);
    for (const Layer& layer : stack.layers)
        c.push_back({layer.delta, layer.beta});
    c.push_back({stack.substrate.delta, stack.substrate.beta});
    return c;
}

bool goodAngle(double alpha) {
    return alpha >= 0 && std::isfinite(alpha);
}

bool goodWavelength(double wavelength) {
    return wavelength > 0 && std::isfinite(wavelength);
}

} // namespace

Outcome<LayerStack> checkedStack(LayerStack stack) {
    const std::string fault = stackFault(stack);
    if (!fault.empty())
        return Outcome<LayerStack>::failure(fault);
    return stack;
}

std::complex<double> stackAmplitude(const LayerStack& stack, double wavelength, double alpha) {
    if (!goodAngle(alpha) || !goodWavelength(wavelength) || !stackFault(stack).empty())
        return {NaN, NaN};
    return recursion(stack, nullptr, runsOf(stack), wavelength, alpha);
}

double stackReflectivity(const LayerStack& stack, double wavelength, double alpha) {
    return std::norm(stackAmplitude(stack, wavelength, alpha));
}

std::vector<double> stackReflectivities(const LayerStack& stack, double wavelength,
                                        const std::vector<double>& alphas) {
    std::vector<double> r;
    r.reserve(alphas.size());
    const bool good = goodWavelength(wavelength) && stackFault(stack).empty();
    const std::vector<OpticalConstants> constants = constantsOf(stack);
    const std::vector<StackRepeat> runs = runsOf(stack);
    for (double alpha : alphas) {
        r.push_back(good && goodAngle(alpha)
                        ? std::norm(recursion(stack, constants.data(), runs, wavelength, alpha))
                        : NaN);
    }
    return r;
}

double recursionSteps(const LayerStack& stack) {
    double steps = static_cast<double>(stack.layers.size()) + 1;
    for (const StackRepeat& run : runsOf(stack)) {
        // The run's interior interfaces give way to its period's and the products
        // of the power (two a squaring).
        steps -= static_cast<double>(run.period * run.count - 1);
        steps += 3 * static_cast<double>(run.period) + 2 * std::log2(run.count) + 2;
    }
    return steps;
}

ReflectivityCurve angleCurve(const LayerStack& stack, double wavelength, double from, double to,
                             int points) {
    ReflectivityCurve curve;
    if (points < 1)
        return curve;
    curve.x.reserve(points);
    curve.reflectivity.reserve(points);
    const bool good = goodWavelength(wavelength) && stackFault(stack).empty();
    const std::vector<OpticalConstants> constants = constantsOf(stack);
    const std::vector<StackRepeat> runs = runsOf(stack);
    const double step = points > 1 ? (to - from) / (points - 1) : 0;
    for (int i = 0; i < points; ++i) {
        // The last angle is `to` itself, not from + (points - 1) * step rounded.
        const double alpha = points > 1 && i == points - 1 ? to : from + i * step;
        curve.x.push_back(alpha);
        curve.reflectivity.push_back(
            good && goodAngle(alpha)
                ? std::norm(recursion(stack, constants.data(), runs, wavelength, alpha))
                : NaN);
    }
    return curve;
}

Outcome<ReflectivityCurve> energyCurve(const LayerStack& stack, double alpha,
                                       const std::vector<EnergyPoint>& points) {
    using Result = Outcome<ReflectivityCurve>;
    ReflectivityCurve curve;
    curve.x.reserve(points.size());
    curve.reflectivity.reserve(points.size());
    LayerStack at = stack;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const EnergyPoint& p = points[i];
        if (p.layers.size() != stack.layers.size())
            return Result::failure("energy point " + std::to_string(i + 1) + ": constants of " +
                                   std::to_string(p.layers.size()) + " layers for a stack of " +
                                   std::to_string(stack.layers.size()));
        for (std::size_t j = 0; j < p.layers.size(); ++j) {
            at.layers[j].delta = p.layers[j].delta;
            at.layers[j].beta = p.layers[j].beta;
        }
        at.substrate.delta = p.substrate.delta;
        at.substrate.beta = p.substrate.beta;
        curve.x.push_back(p.energy);
        curve.reflectivity.push_back(stackReflectivity(at, p.wavelength, alpha));
    }
    return curve;
}

LayerStack periodicStack(const PeriodicMultilayer& multilayer) {
    LayerStack stack;
    stack.substrate = multilayer.substrate;
    for (int i = 0; i < multilayer.repeats; ++i)
        stack.layers.insert(stack.layers.end(), multilayer.period.begin(), multilayer.period.end());
    stack.repeats.push_back({0, multilayer.period.size(), multilayer.repeats});
    return stack;
}

double periodThickness(const PeriodicMultilayer& multilayer) {
    double d = 0;
    for (const Layer& layer : multilayer.period)
        d += layer.thickness;
    return d;
}

double meanDelta(const PeriodicMultilayer& multilayer) {
    double sum = 0;
    for (const Layer& layer : multilayer.period)
        sum += layer.delta * layer.thickness;
    return sum / periodThickness(multilayer);
}

double braggPeakEstimate(const PeriodicMultilayer& multilayer, double wavelength, int order) {
    const double s = order * wavelength / (2 * periodThickness(multilayer));
    const double sin2 = s * s + 2 * meanDelta(multilayer);
    if (!(sin2 >= 0 && sin2 <= 1))
        return NaN;
    return std::asin(std::sqrt(sin2));
}

double orderStrength(const PeriodicMultilayer& multilayer, int order) {
    const double d = periodThickness(multilayer);
    if (!(d > 0) || order < 1) {
        return 0;
    }
    double contrast = 0;
    for (const Layer& a : multilayer.period) {
        for (const Layer& b : multilayer.period) {
            contrast = std::max(contrast,
                                std::abs(std::complex<double>(a.delta - b.delta, a.beta - b.beta)));
        }
    }
    std::complex<double> sum = 0;
    double z = 0;
    const double q = 2 * PI * order / d;
    for (const Layer& layer : multilayer.period) {
        const std::complex<double> n(layer.delta, layer.beta);
        // The integral of exp(i q z) over the layer, divided by d.
        const std::complex<double> phase =
            (std::exp(std::complex<double>(0, q * (z + layer.thickness))) -
             std::exp(std::complex<double>(0, q * z))) /
            std::complex<double>(0, q * d);
        sum += n * phase;
        z += layer.thickness;
    }
    return contrast > 0 ? PI * order * std::abs(sum) / contrast : 0;
}

Outcome<BraggPeak> braggPeak(const PeriodicMultilayer& multilayer, double wavelength, int order) {
    using Result = Outcome<BraggPeak>;
    const LayerStack stack = periodicStack(multilayer);
    const std::string fault = stackFault(stack);
    if (!fault.empty())
        return Result::failure(fault);
    if (multilayer.repeats < 1 || multilayer.period.empty())
        return Result::failure("a multilayer of " + std::to_string(multilayer.repeats) +
                               " periods: expected one or more");
    if (order < 1)
        return Result::failure("Bragg peak of order " + std::to_string(order) +
                               ": expected 1 or more");
    if (!goodWavelength(wavelength))
        return Result::failure("a wavelength of " + number(wavelength) +
                               " A: expected a positive number");
    const double d = periodThickness(multilayer);
    if (!(d > 0))
        return Result::failure("a period of 0 A: expected a positive thickness");
    const double delta = meanDelta(multilayer);
    // The window between the corrected angles of orders m - 1/2 and m + 1/2.
    auto corrected = [&](double m) {
        const double s = m * wavelength / (2 * d);
        return std::asin(std::sqrt(std::fmax(0.0, std::fmin(1.0, s * s + 2 * delta))));
    };
    BraggPeak peak;
    peak.order = order;
    peak.estimate = braggPeakEstimate(multilayer, wavelength, order);
    const double s = order * wavelength / (2 * d);
    if (!(s + wavelength / (4 * d) < 1) || std::isnan(peak.estimate))
        return Result::failure("Bragg peak of order " + std::to_string(order) +
                               ": beyond a grazing angle of 90 degrees");
    peak.uncorrected = std::asin(s);
    const double low = corrected(order - 0.5), high = corrected(order + 0.5);

    const std::vector<OpticalConstants> constants = constantsOf(stack);
    const std::vector<StackRepeat> runs = runsOf(stack);
    auto reflectivity = [&](double alpha) {
        return std::norm(recursion(stack, constants.data(), runs, wavelength, alpha));
    };
    // Kiessig fringes of the whole stack lie about (high - low) / repeats apart; 40
    // samples a fringe resolve them and the peak.
    const int samples = std::max(4001, 40 * multilayer.repeats + 1);
    const double step = (high - low) / (samples - 1);
    std::vector<double> r(samples);
    for (int i = 0; i < samples; ++i)
        r[i] = reflectivity(low + i * step);
    int best = -1;
    for (int i = 1; i + 1 < samples; ++i)
        if (r[i] >= r[i - 1] && r[i] > r[i + 1] && (best < 0 || r[i] > r[best]))
            best = i;
    if (best < 0)
        return Result::failure("no Bragg peak of order " + std::to_string(order) + " between " +
                               number(low) + " and " + number(high) + " rad");
    // Golden-section search for the maximum between the neighbouring samples.
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double a = low + (best - 1) * step, b = low + (best + 1) * step;
    double c = b - golden * (b - a), e = a + golden * (b - a);
    double rc = reflectivity(c), re = reflectivity(e);
    while (b - a > 1e-9 * peak.estimate) {
        if (rc > re) {
            b = e;
            e = c;
            re = rc;
            c = b - golden * (b - a);
            rc = reflectivity(c);
        } else {
            a = c;
            c = e;
            rc = re;
            e = a + golden * (b - a);
            re = reflectivity(e);
        }
    }
    peak.angle = (a + b) / 2;
    peak.reflectivity = reflectivity(peak.angle);
    // The half-maximum crossings: the first sample below half on each side, then bisection.
    const double half = peak.reflectivity / 2;
    auto crossing = [&](int direction) {
        int i = best;
        while (i > 0 && i + 1 < samples && r[i] >= half)
            i += direction;
        if (r[i] >= half)
            return NaN;
        double inside = low + (i - direction) * step;
        double outside = low + i * step;
        for (int k = 0; k < 60; ++k) {
            const double m = (inside + outside) / 2;
            (reflectivity(m) >= half ? inside : outside) = m;
        }
        return (inside + outside) / 2;
    };
    const double left = crossing(-1), right = crossing(+1);
    if (std::isnan(left) || std::isnan(right))
        return Result::failure("the Bragg peak of order " + std::to_string(order) +
                               " does not fall to half its height between " + number(low) +
                               " and " + number(high) + " rad");
    peak.fwhm = right - left;
    peak.strength = orderStrength(multilayer, order);
    peak.suppressed = peak.strength < SUPPRESSED_ORDER_STRENGTH;
    const double kinematical =
        0.886 * wavelength / (2 * multilayer.repeats * d * std::cos(peak.estimate));
    peak.found = !peak.suppressed &&
                 std::fabs(peak.angle - peak.estimate) <= std::max(peak.fwhm, kinematical);
    return peak;
}

} // namespace xtalyx
