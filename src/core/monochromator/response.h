#pragma once

// The reflectivity of one bounce of a monochromator: the narrow interface by
// which a crystal model enters it. The perfect crystal's two-beam solution
// (diffraction/reflection.h) is one such model; a mosaic or a bent crystal
// enters the same way, as a callable or as a curve sampled once.

#include <functional>
#include <optional>
#include <vector>

#include "deformed/deformed_reflection.h"
#include "diffraction/reflection.h"
#include "mosaic/mosaic.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct Reflectivities {
    double sigma = 0, pi = 0;
};

// One reflection of one crystal surface, as a monochromator sees it. Angles in
// radians, energies in eV.
struct BounceResponse {
    double braggAngle = 0; // theta_B of the reflection at `energy`, in (0, pi/2)
    double energy = 0;     // the reference energy E_ref
    // theta - theta_B where the curve is centred (the refraction shift of a
    // perfect crystal), and the full width at half maximum of sigma's curve
    // against the incidence angle: where and how wide the integrals look for it.
    double centre = 0;
    double width = 0;
    // Offsets theta - theta_B where R bends sharply (a perfect crystal's edges
    // of total reflection, where it goes as a square root): the integrals take
    // them as the ends of their panels. At most four.
    std::vector<double> edges;
    // How the reflected beam's direction follows the incident one. A change d
    // of the incidence angle theta and a relative energy change e turn the
    // reflected beam by exitGain * d + exitDispersion * e, measured as its angle
    // to the planes. A perfect crystal conserves the wave vector along its
    // surface: exitGain = -b = sin(theta_B - phi) / sin(theta_B + phi) (1 for a
    // symmetric Bragg case, the mirror; -1 for a symmetric Laue case) and
    // exitDispersion = (cos(theta_B + phi) - cos(theta_B - phi)) / sin(theta_B + phi),
    // phi the angle between surface and planes (exitRule below). A mosaic
    // crystal's block mirrors the ray it reflects: exitGain -1, exitDispersion
    // -2 tan(theta_B).
    double exitGain = 1;
    double exitDispersion = 0;
    // R of sigma and pi at the incidence angle theta_B + offset and the photon
    // energy E_ref (1 + relativeEnergy).
    std::function<Reflectivities(double offset, double relativeEnergy)> at;
};

// exitGain and exitDispersion of a surface at phi to the planes (see above).
struct ExitRule {
    double gain = 1, dispersion = 0;
};
ExitRule exitRule(double braggAngle, double asymmetry);

// The perfect crystal's response: R from the two-beam solution of its sigma
// and pi cases, at the energy the reflection was computed for, chi scaling as
// lambda^2 (twoBeamAt). A plate whose thickness fringes are finer than a
// quarter of its width is taken fringe-averaged (no integration grid resolves
// them, and a beam's divergence and band average them). Fails when the
// reflection has no curve (a Laue case without thickness, nothing reflected).
Outcome<BounceResponse> perfectCrystalResponse(const BraggReflection& reflection);

// A curve R(theta - theta_B) of sigma and pi sampled at the reference energy,
// for models that compute a curve once: linear between the samples, 0 outside
// them, and another energy taken through the Bragg condition, R at offset and
// relative energy e being the curve at offset + e tan(theta_B).
struct SampledCurve {
    double braggAngle = 0;      // radians, in (0, pi/2)
    double energy = 0;          // eV
    std::vector<double> offset; // strictly increasing, radians
    std::vector<double> sigma, pi;
    // As BounceResponse's; a symmetric Bragg case by default.
    double exitGain = 1, exitDispersion = 0;
    // Where the curve is centred; none: the midpoint of sigma's half-maximum points.
    std::optional<double> centre;
    std::vector<double> edges; // as BounceResponse's
};
// Fails (with a sentence) on fewer than two samples, lengths that differ,
// offsets not increasing, a value negative or not finite, a curve of sigma
// without a peak, or a Bragg angle or energy out of range.
Outcome<BounceResponse> sampledResponse(SampledCurve curve);

// A mosaic crystal's response (mosaic/mosaic.h): the closed form of its
// sigma and pi cases at every ray, the blocks' distribution fixed while the
// Bragg angle moves with the energy (R at offset and relative energy e is the
// curve at offset + e tan(theta_B)), each block mirroring the ray it reflects
// (exit gain -1, dispersion -2 tan(theta_B)). Fails when it has no curve.
Outcome<BounceResponse> mosaicResponse(const MosaicReflection& reflection);

// A deformed (bent or strained) crystal's response (deformed/deformed_reflection.h):
// its curve from the Takagi-Taupin solver, sampled once over the range the
// deformation moves the Bragg condition over and DEFORMED_RESPONSE_WIDTHS flat
// widths W beyond each end, W / 16 apart (W the larger of the incidence width
// and a plate's fringe), at most MOST_DEFORMED_RESPONSE_POINTS; linear between
// the samples and taken at offset + e tan(theta_B) at another energy; beyond
// them the flat crystal's reflectivity, which its tails meet; the flat
// surface's exit rule. A plate whose fringes are finer than a quarter of its
// width is sampled at an eighth of a fringe and averaged over one, as the
// perfect crystal's is. Without a deformation the flat crystal's response.
// Fails when a point needs more than MOST_STEPS_A_POINT steps or the flat
// crystal has no curve.
constexpr double DEFORMED_RESPONSE_WIDTHS = 4;
constexpr int MOST_DEFORMED_RESPONSE_POINTS = 16385;
Outcome<BounceResponse> deformedResponse(const DeformedCrystal& crystal);
// The solver's steps that takes, estimated beforehand (deformedCurveWork).
double deformedResponseWork(const DeformedCrystal& crystal);

} // namespace xtalyx
