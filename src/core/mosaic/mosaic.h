#pragma once

#include <optional>

#include "diffraction/reflection.h"
#include "diffraction/two_beam.h"
#include "outcome/outcome.h"

namespace xtalyx {

// A mosaic crystal: small blocks whose orientations spread about the mean
// with a density W(Delta) of full width eta at half maximum, each block
// reflecting as a kinematical crystal (or, given their size, as a perfect
// one), in the Darwin-Zachariasen model with secondary extinction
// (doc/physics.md, "Mosaic crystals"; C. G. Darwin, Phil. Mag. 43 (1922) 800;
// W. H. Zachariasen, Theory of X-ray Diffraction in Crystals (1945) ch. 3-4;
// G. E. Bacon & R. D. Lowde, Acta Cryst. 1 (1948) 303; W. C. Hamilton, Acta
// Cryst. 10 (1957) 629; V. F. Sears, Acta Cryst. A53 (1997) 35).
//
// Per unit path each beam loses mu + sigma and gains sigma of the other,
// sigma(Delta) = Q E_p W(Delta), Q = pi^2 C^2 |chi_h|^2 / (lambda sin 2 theta_B).
// For the powers P_0, P_h through unit area of the surface at depth z:
//   dP_0/dz = -(mu + sigma_h) / gamma_0 P_0 + sigma_-h / |gamma_h| P_h,
//   Bragg: dP_h/dz = (mu + sigma_-h) / |gamma_h| P_h - sigma_h / gamma_0 P_0, P_h(t) = 0;
//   Laue:  dP_h/dz = sigma_h / gamma_0 P_0 - (mu + sigma_-h) / gamma_h P_h,   P_h(0) = 0,
// with P_0(0) = 1, solved in closed form. The direction cosines are held at
// theta_B over the curve (the blocks' tilts are small against the angles to
// the surface) and W is the distribution of the tilts about the axis normal
// to the plane of diffraction. Angles in radians, lengths in Angstrom,
// energies in eV.

enum class MosaicShape { Gaussian, Lorentzian };

// W(Delta) of full width at half maximum `spread`, normalised to 1 over the
// whole line, 1/radian.
double mosaicDistribution(MosaicShape shape, double spread, double deviation);

// Zachariasen's secondary-extinction coefficient g = integral of W^2 over
// Delta, 1/radian: W(0) / sqrt 2 = sqrt(2 ln 2 / pi) / eta for a Gaussian,
// 1 / (pi eta) for a Lorentzian. A thick symmetric Bragg crystal reflects
// Q / (2 (mu + g Q)) to first order in g Q / mu.
double secondaryExtinctionCoefficient(MosaicShape shape, double spread);

// The integrated reflectivity of a perfect non-absorbing block of parameter
// A = pi t_b / Lambda_0 against its kinematical value pi A (Zachariasen 1945
// ch. 3; Darwin 1922): tanh(A) / A in the Bragg case, (1/2A) integral from 0
// to 2A of J0 in the Laue case; 1 at A = 0.
double primaryExtinctionFactor(Geometry geometry, double a);

// How a crystal is mosaic: what a command option or a keyword gives, one
// field each.
// The narrowest spread computed, radians (2e-4 arcsec): far below any
// crystal's Darwin width, where the model no longer holds anyway.
constexpr double LEAST_MOSAIC_SPREAD = 1e-9;

struct MosaicCrystal {
    double spread = 0; // eta, radians, from LEAST_MOSAIC_SPREAD to pi/2
    MosaicShape shape = MosaicShape::Gaussian;
    // Thickness of the perfect blocks along the surface normal, Angstrom; 0:
    // kinematical blocks (the default), no primary extinction.
    double blockSize = 0;
    // mu, 1/Angstrom; none: the photoabsorption of the cell (from f''), as the
    // perfect crystal has it. A front end may give the total attenuation.
    std::optional<double> attenuation;
};

// One polarisation of a mosaic plate, what a scan keeps.
struct MosaicCase {
    double reflectingPower = 0;     // Q E_p of the reflection h, 1/Angstrom
    double reflectingPowerBack = 0; // of -h, which returns the reflected beam into the incident one
    double attenuation = 0;         // mu, 1/Angstrom
    double gamma0 = 0, gammaH = 0;  // gamma_h < 0 in the Bragg case
    Geometry geometry = Geometry::Bragg;
    double thickness = 0; // Angstrom; 0: a thick crystal (Bragg case only)
    MosaicShape shape = MosaicShape::Gaussian;
    double spread = 0; // eta, radians
    double centre = 0; // theta - theta_B where the blocks' distribution is centred
};

struct MosaicIntensities {
    double reflected = 0;   // P_h where it leaves the crystal, per incident power
    double transmitted = 0; // P_0 behind a plate
};

// At the incidence angle theta = theta_B + offset.
MosaicIntensities mosaicAt(const MosaicCase& c, double offset);

// The numbers of one curve of a mosaic crystal.
struct MosaicMeasures {
    CurveMeasures curve; // R against the incidence angle and the photon energy
    // The integral of R over the angle without secondary extinction (sigma
    // dropped from the losses): Q E_p / (2 mu) (1 - exp(-2 mu t / sin theta_B))
    // in the symmetric Bragg case.
    double noExtinction = 0;
    double thinLimit = 0; // Q E_p t / gamma_0, the kinematical plate; 0 for a thick crystal
    // Depth below the entrance surface where the incident power at the peak
    // has fallen to 1/e, Angstrom; none where it has not within the plate.
    std::optional<double> penetrationDepth;
};

// The measures of one polarisation; energy E_0 (eV) and theta_B for the
// energy widths, dE / E = dtheta / tan theta_B. A thick crystal needs mu > 0
// (mosaicReflection sees to it).
MosaicMeasures measureMosaic(const MosaicCase& c, double energy, double braggAngle);

// A mosaic crystal's blocks are not much wider in angle than the spread below
// this many spreads: sigma = Q W no longer holds (the blocks' own curves widen it).
constexpr double NARROW_SPREAD_RATIO = 5;
// A spread above this fraction of the smaller angle of a beam to the surface
// moves the direction cosines, which the model holds at theta_B.
constexpr double WIDE_SPREAD_FRACTION = 0.2;

struct MosaicPolarised {
    double factor = 1;            // C: 1 (sigma), |cos 2 theta_B| (pi)
    double kinematicalPower = 0;  // Q = pi^2 C^2 |chi_h|^2 / (lambda sin 2 theta_B), 1/Angstrom
    double blockParameter = 0;    // A = pi t_b / Lambda_0 of the blocks; 0 kinematical blocks
    double primaryExtinction = 1; // E_p(A)
    MosaicMeasures measures;
};

struct MosaicConditions {
    bool attenuationGiven = false; // mu given, not the photoabsorption of the cell
    bool needsThickness = false;   // a Laue case without a thickness has no curve
    // The spread is below NARROW_SPREAD_RATIO times the blocks' own width.
    bool narrowSpread = false;
    // The spread exceeds WIDE_SPREAD_FRACTION of the incidence or exit angle.
    bool wideSpread = false;
};

struct MosaicReflection {
    BraggInput input;
    MosaicCrystal mosaic;
    Susceptibilities chi;
    double asymmetryFactor = -1; // b = gamma_0 / gamma_h
    double gamma0 = 0, gammaH = 0;
    double energy = 0; // E_0, eV
    double curveCentre =
        0; // theta - theta_B of the blocks' mean: (1 - b) Re chi_0 / (2 b sin 2 theta_B)
    double attenuation = 0;         // mu used, 1/Angstrom
    double secondaryExtinction = 0; // g, 1/radian
    // The blocks' own width in angle: the Darwin width seen by the incident
    // beam, or a block's kinematical width lambda |gamma_h| / (t_b sin 2 theta_B)
    // where that is wider; radians.
    double blockWidth = 0;
    MosaicConditions conditions;
    MosaicPolarised sigma, pi;
    MosaicMeasures beam; // R = (1 + P)/2 R_sigma + (1 - P)/2 R_pi
    const MosaicPolarised& polarised(Polarisation p) const {
        return p == Polarisation::Sigma ? sigma : pi;
    }
};

// Everything about one reflection of a mosaic crystal, from the same input
// as the perfect crystal's (braggReflection). Fails with braggInputProblem's
// sentence, or when the spread lies outside [1e-9 rad, 90 deg], the block size or the
// attenuation is negative or not finite, the blocks are thicker than the
// plate, or a thick crystal has no absorption (it would reflect every angle).
Outcome<MosaicReflection> mosaicReflection(const BraggInput& input, const MosaicCrystal& mosaic);

// One polarisation of a reflection, ready for scans.
MosaicCase mosaicCaseOf(const MosaicReflection& r, Polarisation p);

// R and T sampled at `points` (at least 2) evenly spaced values over `window`
// about the centre, against theta - theta_B (radians) or against E - E_0 (eV)
// at the fixed angle theta_B + curveCentre, as rockingCurve has them.
RockingCurve mosaicRockingCurve(const MosaicReflection& r, double window, int points,
                                ScanVariable variable = ScanVariable::Angle);

// The window of `widths` times the larger of the beam's FWHM and the spread,
// in radians (Angle) or eV (Energy).
double mosaicWindow(const MosaicReflection& r, double widths,
                    ScanVariable variable = ScanVariable::Angle);

// The work of a mosaic reflection, in evaluations of the closed form (about a
// microsecond each), for the cost of a request: at most
// MOSAIC_REFLECTION_EVALUATIONS for the report of one reflection, whatever its
// input (at most 1000 panels of 8 points for each polarisation's integral,
// their widths and depths, the beam's; the Laue blocks' E_p, 8000 Bessel
// functions a polarisation, counted in), and mosaicCurveEvaluations(points)
// for a curve of both polarisations.
constexpr long MOSAIC_REFLECTION_EVALUATIONS = 60000;
constexpr long mosaicCurveEvaluations(long points) {
    return 2 * (points < 2 ? 2 : points);
}

} // namespace xtalyx
