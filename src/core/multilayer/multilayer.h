#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// Specular X-ray reflectivity of layers on a substrate, vacuum above: Parratt's recursion
// (L. G. Parratt, Phys. Rev. 95 (1954) 359) from the substrate up, each interface's
// Fresnel coefficient times the Nevot-Croce factor exp(-2 kz,j kz,j+1 sigma^2) (L. Nevot,
// P. Croce, Rev. Phys. Appl. 15 (1980) 761). Lengths in Angstrom, angles in radians
// (grazing, from the surface). s-polarisation; p differs from it by a relative amount
// of order alpha^2.
//
// kz,j = k sqrt(m_j^2 - cos^2 alpha) exactly, with m_j = 1 - delta_j + i beta_j the complex
// conjugate of the refractive index n_j = 1 - delta_j - i beta_j (doc/physics.md): waves
// exp(+i kz z) with Im kz >= 0 decay into the material, as in mirror.h, and R is the same as
// with n_j itself. The result holds at any angle; for one surface it differs from the
// small-angle form of mirror.h by terms of order alpha^2 and delta^2 relative.

// One layer's material at the wavelength in use: 1 - n = delta + i beta.
struct Layer {
    double thickness = 0; // Angstrom; ignored for the substrate
    double delta = 0;     // below 1
    double beta = 0;      // zero or positive (absorbing)
    double roughness = 0; // rms roughness sigma of the layer's top interface, Angstrom
};

// Layers first .. first + period count - 1 of a stack that repeat the period
// first .. first + period - 1 `count` times.
struct StackRepeat {
    std::size_t first = 0;
    std::size_t period = 0;
    int count = 0;
};

struct LayerStack {
    std::vector<Layer> layers; // from the surface down; none: a bare substrate
    Layer substrate;           // semi-infinite
    // Runs of layers that repeat a period, in the order of the layers, not
    // overlapping: the recursion crosses such a run as the period's transfer
    // (a Moebius map of X, a 2 x 2 matrix) raised to the count-th power by
    // squaring, each layer's kz and roughness factor taken once, so that N
    // periods cost log N matrix products, not N periods of layers. A run whose
    // layers do not repeat their period is crossed layer by layer.
    std::vector<StackRepeat> repeats{};
};

// The steps of the recursion a stack takes at each angle: one an interface
// outside the repeats, and for each repeat its period's interfaces and the
// products of the power (some 60 ns each); for weighing a scan (cost/cost.h).
double recursionSteps(const LayerStack& stack);

// The stack itself, or what makes it uncomputable, e.g. "layer 3: a thickness of -5 A:
// expected zero or a positive number" (the substrate is named "the substrate").
Outcome<LayerStack> checkedStack(LayerStack stack);

// Amplitude reflection coefficient r at the grazing angle alpha for the wavelength
// lambda. NaN for a negative or non-finite alpha, a wavelength that is no positive
// number, or a stack checkedStack refuses.
std::complex<double> stackAmplitude(const LayerStack& stack, double wavelength, double alpha);

// R = |r|^2, between 0 and 1.
double stackReflectivity(const LayerStack& stack, double wavelength, double alpha);

// R at each of the grazing angles, the stack checked once (NaN where
// stackReflectivity would give NaN).
std::vector<double> stackReflectivities(const LayerStack& stack, double wavelength,
                                        const std::vector<double>& alphas);

struct ReflectivityCurve {
    std::vector<double> x;            // grazing angle (radians) or photon energy (eV)
    std::vector<double> reflectivity; // R at each x
};

// `points` evenly spaced angles from `from` to `to` inclusive (one point: `from`; none
// for points < 1).
ReflectivityCurve angleCurve(const LayerStack& stack, double wavelength, double from, double to,
                             int points);

struct OpticalConstants {
    double delta = 0, beta = 0; // 1 - n = delta + i beta
};

// One photon energy of an energy scan: the wavelength and each layer's optical constants
// there (the caller takes them from the layers' materials).
struct EnergyPoint {
    double energy = 0;                    // eV, the curve's x
    double wavelength = 0;                // Angstrom, of that energy
    std::vector<OpticalConstants> layers; // a pair per layer of the stack, in its order
    OpticalConstants substrate;
};

// R at the fixed grazing angle alpha at each energy, the stack's thicknesses and
// roughnesses with each point's constants (NaN where stackReflectivity would give NaN).
// A failure when a point's count of layers is not the stack's.
Outcome<ReflectivityCurve> energyCurve(const LayerStack& stack, double alpha,
                                       const std::vector<EnergyPoint>& points);

// A period of layers repeated on a substrate, as [W 12 A / B4C 18 A] x 50 on Si.
struct PeriodicMultilayer {
    std::vector<Layer> period; // one period from the top down
    int repeats = 0;
    Layer substrate;
};

// The period repeated `repeats` times from the top down, the repeat marked.
LayerStack periodicStack(const PeriodicMultilayer& multilayer);

// Period d = sum of the period's thicknesses, Angstrom.
double periodThickness(const PeriodicMultilayer& multilayer);

// delta averaged over a period, weighted by thickness.
double meanDelta(const PeriodicMultilayer& multilayer);

// Grazing angle of the Bragg peak of order m from Bragg's law corrected for refraction,
// sin^2 theta_m = (m lambda / 2d)^2 + 2 delta_mean (delta_mean and the angles small);
// NaN where the right side is not between 0 and 1.
double braggPeakEstimate(const PeriodicMultilayer& multilayer, double wavelength, int order);

// How much of order m the layers of a period leave: the period's kinematical structure
// factor F_m = (1/d) sum_j (delta_j + i beta_j) integral over layer j of exp(2 pi i m z / d)
// dz, times pi m over the largest difference of two layers' 1 - n; |sin(pi m t_A / d)| for
// two layers
// (0 for the even orders of equal layers). Below SUPPRESSED_ORDER_STRENGTH (R below 1e-4
// of an order the layers do not cancel) the order is suppressed.
double orderStrength(const PeriodicMultilayer& multilayer, int order);
constexpr double SUPPRESSED_ORDER_STRENGTH = 0.01;

struct BraggPeak {
    int order = 0;
    // A maximum of the computed curve within the order's width (its FWHM, or the
    // kinematical 0.886 lambda / (2 N d cos theta) where that is larger) of `estimate`;
    // false for a suppressed order, and where the highest maximum near the order is a
    // fringe of the stack farther away: angle, reflectivity and fwhm are then those of
    // that maximum, no peak of the order.
    bool found = true;
    bool suppressed = false; // strength below SUPPRESSED_ORDER_STRENGTH
    double strength = 1;     // orderStrength
    double angle = 0;        // grazing angle of the maximum of the computed curve, radians
    double reflectivity = 0; // R there
    double fwhm = 0;         // full width at half maximum of the peak, radians
    double estimate = 0;     // braggPeakEstimate
    double uncorrected = 0;  // asin(m lambda / 2d), Bragg's law without refraction
};

// The Bragg peak of order m of the computed curve: the highest local maximum between the
// refraction-corrected angles of orders m - 1/2 and m + 1/2, located to a part in 1e9
// of the angle, and the angles on either side where R falls to half of it; whether it is
// the order's peak (BraggPeak::found). A failure for a stack checkedStack refuses, no
// repeats, an order below 1, an angle beyond 90 degrees, or a peak that does not fall to
// half its height within that range.
Outcome<BraggPeak> braggPeak(const PeriodicMultilayer& multilayer, double wavelength,
                             int order = 1);

} // namespace xtalyx
