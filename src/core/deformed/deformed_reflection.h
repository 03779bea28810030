#pragma once

#include "deformed/takagi_taupin.h"
#include "diffraction/reflection.h"
#include "outcome/outcome.h"

namespace xtalyx {

// The numbers of a reflect row. The curve against the angle is sampled over
// the range of the local Bragg condition widened by MEASURE_WIDTHS / 2 flat
// widths W on either side (W the larger of sigma's incidence width and a
// plate's fringe): W / 16 apart within 4 W of the range's ends, W / 4 beyond (a
// sixteenth of a fringe throughout where the flat plate's fringes reach 1 % in
// amplitude); at most
// DeformedInput::mostSamples, every step longer by one factor when that is
// fewer. The integral by Simpson's rule and, beyond, tails A/x^2 + B/x^4 fitted
// to the last two shells of each side (as the flat crystal's integrals). The
// peak found by golden section and the outermost half-maximum points by
// bisection on the solver's values. Against the energy through
// dE/E = dtheta / tan theta_B, as the usual form has it. A plate whose fringes
// need more than the samples allowed is measured to about 1e-2 (its fringes are
// sampled as they fall).
constexpr double MEASURE_WIDTHS = 32;
constexpr int MOST_MEASURE_SAMPLES = 8193;

// One reflection of a deformed crystal: what a row of reflect and a rocking
// or energy curve show, from the Takagi-Taupin solver (takagi_taupin.h), for
// sigma, pi and a partly polarised beam. Without a deformation, the flat
// crystal's closed form (reflection.h) throughout.

struct DeformedInput {
    Deformation deformation;
    double tolerance = TAKAGI_TAUPIN_TOLERANCE;
    int mostSamples = MOST_MEASURE_SAMPLES; // of each curve a row's measures take
};

// The solver keeps the usual two-beam form's approximations (two_beam.h). Where
// the terms it drops reach this fraction (a beam within a degree or so of the
// surface, theta_B beyond about 89.5 deg) a deformed crystal is refused; below
// it and above USUAL_FORM_LIMIT the numbers carry that error
// (DeformedCrystal::neglected).
constexpr double DEFORMED_USUAL_FORM_LIMIT = 0.05;

struct DeformedCrystal {
    BraggReflection flat;
    DeformedInput input;
    bool integrated = false;     // false: no deformation, the closed form
    TakagiTaupinSetup sigma, pi; // the solver's cases (when integrated)
    double strainGradient = 0;   // B of the bending, 1/Angstrom^2
    DeviationRange deviation;    // deviationAt over the depth, radians
    double neglected = 0;        // the relative size of what the usual form drops
};

// Fails as takagiTaupinSetup does, and beyond DEFORMED_USUAL_FORM_LIMIT.
Outcome<DeformedCrystal> deformedCrystal(const BraggReflection& flat, const DeformedInput& input);

// Where a curve is shown: its centre (theta - theta_B in radians, or E - E_0 in
// eV at the angle theta_B + the flat curve's centre) and the full window.
struct ScanWindow {
    double centre = 0, window = 0;
};

// The flat crystal's window of `widths` (rockingWindow) widened by the range
// over which the deformation moves the Bragg condition, about the middle of
// that range.
ScanWindow deformedWindow(const DeformedCrystal& c, double widths,
                          ScanVariable variable = ScanVariable::Angle);

// R and T at `points` values evenly over the window (at least 2), as
// rockingCurve. Fails when a point needs more than MOST_STEPS_A_POINT steps.
Outcome<RockingCurve> deformedRockingCurve(const DeformedCrystal& c, const ScanWindow& window,
                                           int points, ScanVariable variable = ScanVariable::Angle);

// The solver's steps such a curve takes, estimated beforehand (0 for the closed
// form): sigma and pi at every point.
double deformedCurveWork(const DeformedCrystal& c, const ScanWindow& window, int points,
                         ScanVariable variable = ScanVariable::Angle);

struct DeformedMeasures {
    CurveMeasures sigma, pi, beam;
    long values = 0; // the solver's points, sigma and pi
    long steps = 0;  // and their steps
};

// Fails when a point needs more than MOST_STEPS_A_POINT steps. Where nothing
// reflects (no coupling) the flat crystal's measures (none).
Outcome<DeformedMeasures> deformedMeasures(const DeformedCrystal& c);

// The same of one polarisation alone (no beam).
Outcome<CurveMeasures> deformedMeasure(const DeformedCrystal& c, Polarisation polarisation);

// Its steps, estimated beforehand (0 for the closed form).
double deformedMeasuresWork(const DeformedCrystal& c);

} // namespace xtalyx
