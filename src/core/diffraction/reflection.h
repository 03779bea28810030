#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "diffraction/two_beam.h"
#include "outcome/outcome.h"

namespace xtalyx {

// One reflection of a perfect crystal in the two-beam dynamical theory, in
// the program's conventions (doc/physics.md, after A. Authier, Dynamical
// Theory of X-ray Diffraction (2001) ch. 4-5, W. H. Zachariasen, Theory of
// X-ray Diffraction in Crystals (1945) ch. 3, and Als-Nielsen & McMorrow,
// Elements of Modern X-ray Physics (2nd ed.) ch. 6): the thick crystal and
// the plate, Bragg and Laue case, sigma, pi and a partly polarised beam.
// Angles and widths in radians, lengths in Angstrom, energies in eV.

// chi_h = -r_e lambda^2 F_h / (pi V). With F = sum f exp(+2 pi i h.x) and
// f'' > 0 this gives Im chi_0 < 0 and 1 - n = delta + i beta = -chi_0 / 2.
struct Susceptibilities {
    std::complex<double> chi0, chih, chihbar;
};
// volume in cubic Angstrom, wavelength in Angstrom.
Susceptibilities susceptibilities(double volume, double wavelength, std::complex<double> f0,
                                  std::complex<double> fh, std::complex<double> fhbar);

struct BraggInput {
    double volume = 0;     // cell volume, cubic Angstrom
    double wavelength = 0; // Angstrom
    double braggAngle = 0; // theta_B, radians, in (0, pi/2)
    std::complex<double> f0, fh, fhbar;
    // phi: angle between surface and planes, radians. The beam meets the
    // surface at theta_B - phi; Bragg case |phi| < theta_B (leaving at theta_B +
    // phi), Laue case theta_B < |phi| <= pi/2 (pi/2 symmetric).
    double asymmetry = 0;
    Geometry geometry = Geometry::Bragg;
    double thickness = 0;          // Angstrom; 0: a thick crystal (a half-space)
    double polarisationDegree = 0; // P in [-1, 1] of the beam quantities
};

// The usual two-beam form is used while the terms it drops stay below this
// fraction of the result; beyond it the exact form (two_beam.h). The terms
// are of the order of |chi_0| / (2 sin^2) of the grazing angle of either beam
// and, near backscattering, (|chi_0| + 2 |chi_h|) / (4 cos^2 theta_B).
constexpr double USUAL_FORM_LIMIT = 1e-3;
// Within this many critical angles of the surface the Darwin width, the
// refraction shift and the extinction length lose their meaning.
constexpr double CRITICAL_ANGLES_OF_MEANING = 1.5;

// Why there is no two-beam case of the geometry asked for.
enum class GeometryProblem {
    AlongSurface, // |phi| = theta_B: a beam along the surface
    NotBragg,     // |phi| > theta_B: the beams enter and leave through opposite faces
    NotLaue,      // |phi| < theta_B: the reflected beam leaves through the entrance face
    OutOfRange,   // |phi| > pi/2
};
std::optional<GeometryProblem> geometryProblem(double braggAngle, double asymmetry,
                                               Geometry geometry);

// The numbers of one computed curve.
struct CurveMeasures {
    bool measured = false; // false: no curve (a Laue case without thickness, no coupling)
    double peakReflectivity = 0;
    double peakOffset = 0;       // theta - theta_B at the peak
    double fwhm = 0;             // full width at half maximum against the incidence angle
    double fwhmCentre = 0;       // midpoint of the two half-maximum crossings
    double integrated = 0;       // integral of R over the incidence angle, radians
    double fwhmEnergy = 0;       // against the photon energy at a fixed angle, eV
    double integratedEnergy = 0; // integral of R over the photon energy, eV
    // False where the curve stays above half its peak out to the end of the
    // angles (energies) the geometry allows, as a plate far thinner than its
    // extinction length does: it has no full width at half maximum (fwhm 0).
    bool fwhmResolved = true;
    bool fwhmEnergyResolved = true;
    // A plate's Pendelloesung fringes finer than MOST_*_EVALUATIONS resolve:
    // the numbers are those of the fringe-averaged curve.
    bool averaged = false;
};

// The evaluations of its curve one measure (peak, FWHM) or one integral of a
// reflection's curve may make: a report holds some ten of them (sigma, pi and
// the beam; against the angle and, in the exact form, the energy), so that it
// keeps within MOST_REPORT_SECONDS of cost/cost.h: about 0.15 us an evaluation
// of the usual form, 2 us of the exact one (its quartic and the matching at
// both surfaces). Fringes that need more samples than these are averaged.
constexpr long MOST_USUAL_EVALUATIONS = 20000;
constexpr long MOST_EXACT_EVALUATIONS = 1000;

// The quantities that depend on the polarisation.
struct PolarisedWidths {
    double factor = 1; // C: 1 (sigma), |cos 2 theta_B| (pi)
    // Full widths of total reflection of the thick crystal, none where there
    // is none (a beam within 1.5 critical angles of the surface; a reflection
    // no angle reaches). Laue case: the width of the domain |eta| <= 1.
    std::optional<double> darwinWidth; // symmetric case, 2 |C| sqrt|chi_h chi_-h| / sin 2 theta_B
    std::optional<double> incidenceWidth;    // seen by the incident beam: w / sqrt|b|
    std::optional<double> exitWidth;         // seen by the reflected beam: w sqrt|b|
    std::optional<double> darwinEnergyWidth; // of the incidence width, at a fixed angle, eV
    // lambda sqrt(gamma_0 |gamma_h|) / (|C| sqrt|chi_h chi_-h|), Angstrom; infinite
    // without coupling. The extinction length is Lambda_0 / pi.
    std::optional<double> pendelloesungDistance;
    std::optional<double> extinctionLength;
    // Laue case: how fast the intensity of each wave field falls with depth
    // at the centre of the reflection, 1/Angstrom (anomalous transmission).
    std::optional<double> weakFieldAbsorption, strongFieldAbsorption;
    CurveMeasures curve;
};

// What the numbers rest on.
struct TwoBeamConditions {
    Solution solution = Solution::Usual;
    double neglected = 0;        // the estimated relative size of the terms the usual form drops
    double incidenceAngle = 0;   // of the incident beam to the surface, radians
    double exitAngle = 0;        // of the reflected beam to its surface, radians
    double criticalAngle = 0;    // sqrt(-Re chi_0), radians
    bool grazing = false;        // the exact form for a beam near the surface
    bool backscattering = false; // the exact form near theta_B = 90 deg
    bool belowCritical = false;  // a beam within 1.5 critical angles of the surface
    // Near backscattering: the refraction moves the centre of the reflection
    // beyond 90 deg, so no incidence angle reaches it.
    bool unreached = false;
    bool needsThickness = false; // a Laue case without a thickness has no curve
};

struct BraggReflection {
    BraggInput input;
    Susceptibilities chi;
    double asymmetryFactor = -1; // b = gamma_0 / gamma_h: -sin(theta_B - phi) / sin(theta_B + phi)
    double gamma0 = 0, gammaH = 0;
    // Centre of total reflection, theta - theta_B: (1 - b) Re chi_0 / (2 b sin 2 theta_B)
    // in the usual form; none where the Darwin width is none.
    std::optional<double> refractionShift;
    double curveCentre = 0;  // theta - theta_B where curves are centred
    double energyCentre = 0; // E - E_0 (eV) where energy curves are centred, at curveCentre
    double energy = 0;       // E_0, eV
    double absorptionCoefficient = 0; // mu = -2 pi Im chi_0 / lambda, 1/Angstrom
    double absorptionLength = 0;      // 1 / mu, Angstrom
    TwoBeamConditions conditions;
    PolarisedWidths sigma, pi;
    CurveMeasures beam; // R = (1 + P)/2 R_sigma + (1 - P)/2 R_pi
    const PolarisedWidths& widths(Polarisation p) const {
        return p == Polarisation::Sigma ? sigma : pi;
    }
};

// The sentence why an input has no reflection, none when it has one: the
// volume or wavelength is not positive, the Bragg angle lies outside
// (0, pi/2), the geometry has a GeometryProblem, the thickness is negative or
// P lies outside [-1, 1].
std::optional<std::string> braggInputProblem(const BraggInput& input);

// Fails with braggInputProblem's sentence. A vanishing chi_h chi_-h (Si 222
// with spherical atoms) is no failure: nothing reflects.
Outcome<BraggReflection> braggReflection(const BraggInput& input);

// The polarisation factor C: 1 (sigma), |cos 2 theta_B| (pi).
double polarisationFactor(Polarisation p, double braggAngle);

// What a reflection's numbers would rest on (the form of the solution, a beam
// grazing the surface, near backscattering), worked out without its curves,
// for a caller that weighs a request before it computes it; fails as
// braggReflection does.
Outcome<TwoBeamConditions> twoBeamConditions(const BraggInput& input);

// The two-beam case of a reflection's input and susceptibilities for a polarisation
// factor (1 for sigma) and a form of the solution.
TwoBeamCase caseOf(const BraggInput& in, const Susceptibilities& chi, double factor,
                   Solution solution);

// The two-beam case of one polarisation, ready for scans.
TwoBeamSetup setupOf(const BraggReflection& r, Polarisation p);

// R at an incidence angle theta = theta_B + offset.
double reflectivity(const BraggReflection& r, Polarisation p, double offset);

enum class ScanVariable { Angle, Energy };

// R (and T behind a plate) sampled at `points` evenly spaced values over
// `window` about the centre (at least 2 points): against theta - theta_B
// (radians), or against E - E_0 (eV) at the fixed angle theta_B + curveCentre.
// unpolarised = (sigma + pi) / 2, beam = (1 + P)/2 sigma + (1 - P)/2 pi.
struct RockingCurve {
    ScanVariable variable = ScanVariable::Angle;
    std::vector<double> offset;
    std::vector<double> sigma, pi, unpolarised, beam;
    std::vector<double> sigmaT, piT, unpolarisedT, beamT; // transmitted
};
RockingCurve rockingCurve(const BraggReflection& r, double window, int points,
                          ScanVariable variable = ScanVariable::Angle);
// One point of a curve: sigma's and pi's R and T, mixed for the beam of degree P.
void appendPoint(RockingCurve& curve, double offset, double polarisationDegree,
                 const TwoBeamIntensities& sigma, const TwoBeamIntensities& pi);

// The window of a few widths the curve is usually shown over: `widths` times
// the larger of sigma's incidence width and, for a plate, the width of its
// kinematical curve, in radians (Angle) or eV (Energy); an angle window no
// wider than the angles the geometry allows about the centre.
double rockingWindow(const BraggReflection& r, double widths,
                     ScanVariable variable = ScanVariable::Angle);

} // namespace xtalyx
