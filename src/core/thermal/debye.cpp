// The Debye model of B(T).
#include <cmath>

#include "thermal/debye.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// B_2k / ((2k + 1) (2k)!), the Taylor coefficients of the integral beyond x - x^2/4
// (Abramowitz & Stegun 27.1.1 with the Bernoulli numbers of 23.2).
constexpr double SERIES[] = {
    1.0 / 6 / (3 * 2.0),
    -1.0 / 30 / (5 * 24.0),
    1.0 / 42 / (7 * 720.0),
    -1.0 / 30 / (9 * 40320.0),
    5.0 / 66 / (11 * 3628800.0),
    -691.0 / 2730 / (13 * 479001600.0),
    7.0 / 6 / (15 * 87178291200.0),
    -3617.0 / 510 / (17 * 20922789888000.0),
    43867.0 / 798 / (19 * 6402373705728000.0),
    -174611.0 / 330 / (21 * 2432902008176640000.0),
};

// The integral from 0 to infinity: zeta(2) = pi^2 / 6.
constexpr double WHOLE_INTEGRAL = PI * PI / 6;

} // namespace

double debyeIntegral(double x) {
    if (!(x > 0)) {
        return 0;
    }
    if (x < 1) {
        // The series converges as (x / 2 pi)^2k: ten terms hold to 1e-20 at x = 1.
        const double x2 = x * x;
        double sum = 0, power = x * x2;
        for (const double c : SERIES) {
            sum += c * power;
            power *= x2;
        }
        return x - x2 / 4 + sum;
    }
    if (std::isinf(x)) {
        return WHOLE_INTEGRAL;
    }
    // integral from x to infinity of t e^(-kt) dt = e^(-kx) (x/k + 1/k^2), summed over k.
    double tail = 0;
    for (int k = 1; k < 64; ++k) {
        const double term = std::exp(-k * x) * (x / k + 1.0 / (double(k) * k));
        tail += term;
        if (term < 1e-18 * WHOLE_INTEGRAL) {
            break;
        }
    }
    return WHOLE_INTEGRAL - tail;
}

double debyeScale(double mass) {
    return 6 * PLANCK_CONSTANT * PLANCK_CONSTANT / (mass * DALTON_KG * BOLTZMANN_CONSTANT) *
           SQUARE_ANGSTROM_PER_SQUARE_METRE;
}

double debyeB(double mass, double debyeTemperature, double temperature) {
    const double x = debyeTemperature / temperature; // infinity at 0 K
    const double phiOverX = std::isinf(x) ? 0 : debyeIntegral(x) / (x * x);
    return debyeScale(mass) / debyeTemperature * (phiOverX + 0.25);
}

std::optional<double> debyeTemperatureOf(double mass, double b, double temperature) {
    if (!(b > 0) || !(temperature > 0) || !(mass > 0) || !std::isfinite(b) ||
        !std::isfinite(temperature)) {
        return std::nullopt;
    }
    double low = std::log(1 / MOST_DEBYE_TEMPERATURE), high = std::log(MOST_DEBYE_TEMPERATURE);
    const auto bAt = [&](double logTheta) { return debyeB(mass, std::exp(logTheta), temperature); };
    if (!(bAt(low) >= b && bAt(high) <= b)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < DEBYE_BISECTIONS && high - low > 1e-15; ++i) {
        const double middle = 0.5 * (low + high);
        (bAt(middle) > b ? low : high) = middle;
    }
    return std::exp(0.5 * (low + high));
}

} // namespace xtalyx
