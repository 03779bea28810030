#pragma once

#include <complex>
#include <vector>

#include "deformed/elasticity.h"
#include "deformed/strain_profile.h"
#include "diffraction/two_beam.h"
#include "outcome/outcome.h"

namespace xtalyx {

// The Takagi-Taupin equations of a crystal whose deformation depends on depth
// alone (S. Takagi, Acta Cryst. 15 (1962) 1311 and J. Phys. Soc. Jpn 26
// (1969) 1239; D. Taupin, Bull. Soc. Fr. Mineral. Cristallogr. 87 (1964) 469;
// doc/physics.md, "Deformed crystals"). With the amplitudes D_0, D_h of the
// two-beam case (two_beam.h: chi with Im chi_0 < 0, waves exp(-i k.r)), the
// depth z below the entrance surface and the usual form's approximations,
//   dD_0/dz = -i k / (2 gamma_0) (chi_0 D_0 + C chi_-h D_h)
//   dD_h/dz = -i k / (2 gamma_h) ((chi_0 - alpha - delta_alpha(z)) D_h + C chi_h D_0)
// alpha = -2 sin 2 theta_B (theta - theta_B + tan theta_B dE/E) as the usual form
// has it, and delta_alpha(z) = -(2 gamma_h / k) d(h.u)/dz the deformation: the
// local Bragg condition moves with depth.
//
// Bragg case (D_0 = 1 at the entrance, D_h = 0 at the back): the ratio
// X = D_h / D_0 obeys a Riccati equation, integrated from the back surface to
// the entrance, where it is stable (Taupin 1964), with ln D_0 beside it for the
// transmitted beam. A half-space takes the flat crystal's X below the deepest
// change of the strain. Laue case (D_0 = 1, D_h = 0 at the entrance): the
// linear pair integrated forward, their common exponent taken out (it is
// linear on a segment and integrated exactly).
//
// The integrator is the embedded Runge-Kutta pair of J. R. Dormand & P. J.
// Prince, J. Comput. Appl. Math. 6 (1980) 19 (order 5, its order 4 for the
// error), with the step controlled so that each step's error estimate stays
// below `tolerance` times the size of each amplitude (X and D taken no smaller
// than 1e-3 of their scale, ln D_0 absolutely); a step ends
// at every depth where the strain profile bends or steps. The curves it
// gives meet the flat crystal's closed form to about 100 times the
// tolerance (tests/core/deformed).

// How a crystal is deformed: a bent plate's strain, a strain profile, or both.
struct Deformation {
    BentPlateStrain bending;
    StrainProfile profile;
    bool none() const { return !bending.bent() && profile.zero(); }
};

// The strain gradient d^2(h.u) / ds_0 ds_h of a bent plate in the setup's
// geometry, 1/Angstrom^2 (s_0, s_h the lengths along the incident and the
// diffracted beam): of the second derivatives of h.u the one no change of the
// waves' phases removes, and the one a depth-dependent deformation with the
// same effect has, h.u = B (z - t/2)^2 / (2 gamma_0 gamma_h) (doc/physics.md).
double strainGradient(const BentPlateStrain& e, const TwoBeamSetup& s);

// The default tolerance of a step, and the most steps one point may take.
constexpr double TAKAGI_TAUPIN_TOLERANCE = 1e-6;
constexpr long MOST_STEPS_A_POINT = 1000000;

// The depth below the entrance surface is cut into segments at the profile's
// depths; on each, d(h.u)/dz is linear.
struct PhaseSegment {
    double from = 0, to = 0; // depths, Angstrom
    double gradientFrom = 0; // d(h.u)/dz at `from`, 1/Angstrom
    double gradientTo = 0;   // at `to`
};

struct TakagiTaupinSetup {
    TwoBeamSetup flat; // the flat crystal's case (the usual form)
    double tolerance = TAKAGI_TAUPIN_TOLERANCE;
    double strainGradient = 0;          // B of the bending, 1/Angstrom^2
    double depth = 0;                   // the depth integrated over: the plate's thickness, or
                                        // for a half-space the deepest of the profile
    std::vector<PhaseSegment> segments; // from 0 down to `depth`
    double gradientBelow = 0;           // d(h.u)/dz below `depth` (a half-space)
};

// Fails when the flat case is a half-space and the crystal is bent, a Laue
// case without thickness, a tolerance outside [1e-13, 1e-2], or a strain
// gradient so large that the plate's surfaces strain beyond MOST_STRAIN.
Outcome<TakagiTaupinSetup> takagiTaupinSetup(const TwoBeamSetup& flat,
                                             const Deformation& deformation,
                                             double tolerance = TAKAGI_TAUPIN_TOLERANCE);

// The amplitudes of one point: the reflected beam D_h where it leaves (the
// entrance surface, Bragg; the back, Laue), the transmitted D_0 at the back
// of a plate, and their intensities per incident intensity.
struct DeformedAmplitudes {
    std::complex<double> reflected, transmitted;
    double reflectivity = 0;   // |D_h|^2 |gamma_h| / gamma_0
    double transmissivity = 0; // |D_0|^2; 0 for a half-space
    long steps = 0;            // steps taken, those rejected included
    bool complete = true;      // false: MOST_STEPS_A_POINT reached, no values
};

// At theta = theta_B + offset and E = E_0 (1 + relativeEnergy), as twoBeamAt.
DeformedAmplitudes takagiTaupinAt(const TakagiTaupinSetup& s, double offset,
                                  double relativeEnergy = 0);
// The same without the transmitted beam of a Bragg plate (its ln D_0 is not
// integrated): what a measured curve needs.
DeformedAmplitudes takagiTaupinReflectivityAt(const TakagiTaupinSetup& s, double offset,
                                              double relativeEnergy = 0);

// The steps takagiTaupinAt will take at the point, estimated beforehand from
// the phase the two wave fields' difference turns through over the depth
// (a little above what it takes: tests/core/deformed).
double takagiTaupinWork(const TakagiTaupinSetup& s, double offset, double relativeEnergy = 0);

// The shift of the incidence angle that the deformation at a depth is
// equivalent to: the crystal there reflects as the flat one at theta + shift,
// shift = -delta_alpha / (2 sin 2 theta_B) at E_0; radians.
double deviationAt(const TakagiTaupinSetup& s, double depth);

// Its smallest and largest value over the depth integrated (and below it, for
// a half-space).
struct DeviationRange {
    double least = 0, most = 0;
};
DeviationRange deviationRange(const TakagiTaupinSetup& s);

} // namespace xtalyx
