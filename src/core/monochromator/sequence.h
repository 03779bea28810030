#pragma once

// Several reflections in a row (doc/physics.md, "Monochromators"): the
// throughput of a ray is the product of the bounces' reflectivities, each at
// its own deviation from its Bragg condition, the deviations following from the
// ray's angle and energy through the geometry of the bounces. This layer knows
// the bounces only through their responses (monochromator/response.h).
//
// A ray: its angle a to the central ray (radians, in the sense in which the
// first bounce's incidence angle falls) and its relative energy e = E / E_ref - 1.
// At bounce j, of sense s_j (+1 or -1: the way it turns the beam), the ray
// meets the planes at the setting plus r_j = -s_j a_j + d_j (d_j: the
// rotation of its crystal), and leaves turned by
// s_j (exitGain r_j + exitDispersion e + d_j); R_j is taken at
// (setting_j + r_j, e).

#include <optional>
#include <vector>

#include "monochromator/response.h"
#include "monochromator/source.h"

namespace xtalyx {

struct Bounce {
    BounceResponse response;
    int sense = 1;      // +1 or -1
    int crystal = 0;    // the crystal that holds it: rotating a crystal turns all its bounces
    double setting = 0; // theta - theta_B of its reflection where the central ray meets it
};

struct BounceSequence {
    std::vector<Bounce> bounces;
    // The central ray's relative energy in the frame the crystals were set in:
    // 0 for the fundamental; E_n / (n E_0) - 1 for a harmonic, whose exit
    // directions follow the fundamental's with that energy.
    double frameEnergy = 0;
};

// How finely a sequence is integrated and how many points its curves have.
struct Sampling {
    // Quadrature panels a peak of an integrand has (monochromator/quadrature.h),
    // each of 4 Gauss points; an edge has half as many.
    int panelsPerFeature = 24;
    int curvePoints = 201;   // the angle, energy and passed-band curves
    int rockingPoints = 121; // the rocking curve; 0: none
};
constexpr int MOST_CURVE_POINTS = 100000;
// The largest rotation of the last crystal, radians: far beyond any detuning a
// crystal's width asks for, within the first-order geometry of the bounces.
constexpr double MOST_DETUNING = 0.1;

// What to compute.
struct SequenceInput {
    BounceSequence sequence;
    Source source;
    double polarisationDegree = 0; // P: beam = (1 + P)/2 sigma + (1 - P)/2 pi
    double detuning = 0;           // rotation of the last crystal, radians (sequenceDetuning)
    Sampling sampling;
    bool curves = true; // the curves and the DuMond diagram, beside the figures
};

// The figures of one curve of one polarisation.
struct CurveFigures {
    double peak = 0;
    double peakAt = 0; // radians (angle) or E - E_ref in eV (energy, band)
    double fwhm = 0;   // full width at half maximum, radians or eV
    double fwhmCentre = 0;
    double integral = 0; // over radians or eV
};

template <typename T> struct ByPolarisation { T sigma{}, pi{}, beam{}; };

// Of one polarisation.
struct SequenceFigures {
    // T(a, 0): a monochromatic plane wave at E_ref against its angle: the peak
    // throughput, the angular acceptance (fwhm), the integral over angle.
    CurveFigures angle;
    // T(0, e): the central ray against its energy, eV.
    CurveFigures energy;
    // The passed spectrum S(E) B(E), B the throughput averaged over the source's
    // divergence: the passed band (fwhm), and its integral, eV times the
    // spectrum's flux per eV (1 for a flat or white band).
    CurveFigures band;
    // The integral over the source's own: the fraction of its photons passed
    // (none for a white band).
    std::optional<double> fraction;
};

struct SequenceCurve {
    std::vector<double> x; // radians (angle, rotation) or E - E_ref in eV
    std::vector<double> sigma, pi, beam;
};

// The DuMond diagram's data in the plane of the incident ray's angle a against
// its relative energy e: a bounce reflects about the line a = centre + slope e,
// between the lines through low and high (its half-maximum points).
struct DuMondBand {
    double slope = 0;                     // da / de, radians
    double low = 0, centre = 0, high = 0; // a at e = 0, radians
};
struct DuMondDiagram {
    double energy = 0;             // E_ref, eV
    double wavelength = 0;         // Angstrom; lambda = lambda_ref / (1 + e)
    std::vector<DuMondBand> bands; // a bounce each
    double divergence = 0;         // the source's FWHM, radians
    // The source's band in e: a flat band's edges, a spectrum's range; none
    // for a white band.
    std::optional<double> bandLow, bandHigh;
    // Half-ranges of a and e that show the bands and the source.
    double angleWindow = 0, energyWindow = 0;
};

struct SequenceReport {
    double energy = 0;   // E_ref, eV
    double detuning = 0; // radians
    ByPolarisation<SequenceFigures> figures;
    // After each bounce: the angle and energy figures of the product so far.
    std::vector<ByPolarisation<CurveFigures>> angleAfter, energyAfter;
    // Over about three FWHM each side of the centre (with `curves`):
    SequenceCurve angleCurve;  // T(a, 0)
    SequenceCurve energyCurve; // T(0, e) against E - E_ref
    SequenceCurve bandCurve;   // S(E) B(E) against E - E_ref
    // Against the last crystal's rotation (sampling.rockingPoints): the passed
    // band's integral (band.integral) at each; its figures from the samples
    // (the peak, its FWHM and their rotations; the integral over its window).
    SequenceCurve rockingCurve;
    ByPolarisation<CurveFigures> rocking;
    DuMondDiagram dumond;
};

// Fails with a sentence when the sequence has no bounce, a bounce's response
// lacks its callable, a width or angle out of range, a sense other than +-1,
// the source is not one checkSource accepts, P lies outside [-1, 1], the
// detuning is not finite or the sampling is out of range.
Outcome<SequenceReport> analyseSequence(const SequenceInput& input);

// T of one ray after each bounce (sigma and pi), for checks and pictures.
std::vector<Reflectivities> rayThroughput(const BounceSequence& sequence, double angle,
                                          double relativeEnergy, double detuning = 0);

// The passed band's integral of the beam at a rotation of the last crystal,
// and the rotation that keeps a fraction of its largest value (on the side of
// positive rotation): a detuning given as the fraction of the peak the
// fundamental keeps. Fails for a fraction outside (0, 1) or a rocking curve
// that does not fall to it within ten of its widths.
Outcome<double> sequenceDetuning(const SequenceInput& input, double fraction);

// The work of analyseSequence, and of sequenceDetuning, before it is done:
// the most calls of the bounces' responses (bounces times rays), from the
// counts alone, for a caller to weigh.
double sequenceWork(const SequenceInput& input);
double detuningWork(const SequenceInput& input);
// Their part in a divergent beam's double quadrature of the passed band (0 for
// a parallel beam): its bound counts every feature's nodes before coincident
// ones merge, well above the calls made where the bounces' bands coincide; the
// rest (the curves' points, the refinements) follows the calls closely.
double sequenceQuadratureWork(const SequenceInput& input);
double detuningQuadratureWork(const SequenceInput& input);

} // namespace xtalyx
