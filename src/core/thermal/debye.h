#pragma once

// The Debye model of an atom's isotropic displacement parameter (doc/physics.md):
// B(T) = (6 h^2 / (m kB Theta)) (phi(x)/x + 1/4), x = Theta / T,
// phi(x) = (1/x) integral from 0 to x of t / (e^t - 1) dt; B(0) = 6 h^2 / (4 m kB Theta),
// the zero-point motion.

#include <cstddef>
#include <optional>

namespace xtalyx {

// The integral from 0 to x (x >= 0, infinity allowed) of t / (e^t - 1) dt:
// its Taylor series below x = 1, pi^2/6 less the tail sum of e^(-kx) (x/k + 1/k^2) above.
double debyeIntegral(double x);

// 6 h^2 / (m kB) for an atom of relative mass `mass`: Angstrom^2 K.
double debyeScale(double mass);

// B (Angstrom^2) at `temperature` (K, >= 0) of an atom of relative mass
// `mass` in a crystal of Debye temperature `debyeTemperature` (K, > 0).
double debyeB(double mass, double debyeTemperature, double temperature);

// The Debye temperature with which B(temperature) = b: B falls as Theta grows,
// so there is one for each b > 0 and temperature > 0; none otherwise, or
// beyond [MOST_DEBYE_TEMPERATURE^-1, MOST_DEBYE_TEMPERATURE] K.
std::optional<double> debyeTemperatureOf(double mass, double b, double temperature);
constexpr double MOST_DEBYE_TEMPERATURE = 1e6; // K
// How many B(Theta) debyeTemperatureOf evaluates at most (bisection in log Theta).
constexpr std::size_t DEBYE_BISECTIONS = 200;

} // namespace xtalyx
