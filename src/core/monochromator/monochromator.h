#pragma once

// Multi-crystal monochromators of perfect crystals (doc/physics.md,
// "Monochromators"): two crystals, or two channel-cuts of two bounces each, in
// the non-dispersive (+,-) or the dispersive (+,+) arrangement, each crystal
// with its own reflection, asymmetry and thickness; the second detuned by an
// angle or to a fraction of the rocking curve's peak; a source of Gaussian
// divergence and a white, flat or tabulated band. One call answers for the
// fundamental (its band, acceptance, throughput, curves and DuMond diagram)
// and for the harmonics the same angles pass.
//
// The bounces are computed by monochromator/sequence.h from the crystals'
// responses (monochromator/response.h): the perfect crystal's closed form, a
// mosaic crystal's (the cut's mosaic), or a bent or strained one's solver
// curve sampled once (the cut's deformation).

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "attenuation/attenuation.h"
#include "monochromator/response.h"
#include "monochromator/sequence.h"
#include "monochromator/source.h"
#include "outcome/outcome.h"

namespace xtalyx {

enum class Arrangement {
    NonDispersive, // (+,-): two bounces (+,-), four (+,-,+,-)
    Dispersive,    // (+,+): two bounces (+,+), four (+,-,-,+)
};

// One crystal: a channel-cut's two walls are parallel, so its second wall
// meets the beam at the asymmetry's opposite, -phi.
struct MonochromatorCrystal {
    ScatteringCrystal crystal; // at the monochromator's wavelength
    Miller hkl;
    // Asymmetry, geometry and thickness (its P is not used), and a mosaic or a
    // deformed crystal.
    CrystalCut cut;
    // A mosaic crystal without an attenuation of its own takes the total
    // attenuation of these atoms at this density (g/cm^3) at each order's
    // energy; an empty table: the photoabsorption.
    std::vector<FormulaPart> content{};
    double density = 0;
    AttenuationTable attenuation{};
};

enum class DetuningKind {
    None,
    Angle,    // the second crystal turned by `angle`
    Fraction, // turned until the rocking curve of the beam keeps `fraction` of its peak
};
struct Detuning {
    DetuningKind kind = DetuningKind::None;
    double angle = 0;    // radians, within 0.1 rad
    double fraction = 1; // in (0, 1)
};

// Harmonics of orders 2 to this at most (1: none); fewer where n E passes
// the end of the f' f'' data.
constexpr int MOST_HARMONIC_ORDER = 10;

struct MonochromatorInput {
    MonochromatorCrystal first, second;
    int bounces = 2; // 2, or 4 (two channel-cuts)
    Arrangement arrangement = Arrangement::NonDispersive;
    Detuning detuning;
    Source source;
    double polarisationDegree = 0; // P of the beam
    int highestOrder = 5;
    Sampling sampling;
};

// A bounce at the fundamental.
struct MonochromatorBounce {
    int crystal = 0; // 0 the first, 1 the second
    int sense = 1;
    ReflectionReport reflection;    // with its Bragg reflection
    std::vector<std::string> notes; // what the two-beam numbers rest on (analysis/notes.h)
};

// Why a bounce does not reflect a harmonic.
enum class HarmonicBlock {
    None,
    Forbidden,   // by the space group
    Weak,        // allowed, but |F_h| < WEAK_REFLECTION_FRACTION |F_0| (Si 222)
    Unreachable, // the geometry has no two-beam case of it
};

struct HarmonicBounce {
    Miller hkl;
    HarmonicBlock block = HarmonicBlock::None;
    double braggAngle = 0; // theta_B at the harmonic's energy, radians
    double setting = 0;    // theta - theta_B where the central ray meets it, radians
};

struct Harmonic {
    int order = 0;
    double nominal = 0; // n E, eV
    // Where the first crystal's order-n reflection, refraction shift included,
    // lies at the angle the fundamental's does: a little below n E.
    double energy = 0; // eV
    std::vector<HarmonicBounce> bounces;
    bool passes = false; // every bounce reflects it
    // With a white band and the source's divergence, without and with the
    // detuning (none when it does not pass).
    std::optional<SequenceReport> tuned, detuned;
    // The passed band's integral over the fundamental's, per unit spectral flux
    // (eV over eV): the rejection ratio, without and with the detuning.
    ByPolarisation<double> rejection, detunedRejection;
    // The same with a tabulated spectrum's flux at both energies, where the
    // spectrum reaches the harmonic.
    std::optional<ByPolarisation<double>> fluxRejection, detunedFluxRejection;
    std::vector<std::string> notes;
};

// The passed bands' integrals of one report over another's, sigma, pi and the
// beam (0 where the other's is 0): a rejection ratio, or what a detuning keeps.
ByPolarisation<double> passedRatio(const ByPolarisation<SequenceFigures>& of,
                                   const ByPolarisation<SequenceFigures>& over);

struct MonochromatorReport {
    double energy = 0, wavelength = 0; // of the fundamental, eV and Angstrom
    std::vector<MonochromatorBounce> bounces;
    double detuning = 0; // the second crystal's rotation applied, radians
    // The fundamental with the source and the detuning, curves and DuMond
    // diagram included; and without the detuning (figures only) when detuned.
    SequenceReport fundamental;
    std::optional<SequenceReport> tuned;
    std::vector<Harmonic> harmonics;
    // The order from which n E lay beyond the f' f'' data, where it cut them short.
    std::optional<int> firstOrderBeyondData;
    std::vector<std::string> notes;
};

// Fails with a sentence when the bounces are not 2 or 4, the crystals are not
// at one wavelength, a crystal's reflection does not reflect (forbidden, weak,
// lambda > 2d, a geometry without a two-beam case, a Laue case without
// thickness), the detuning or the order is out of range, or the sequence's
// input is one analyseSequence refuses.
Outcome<MonochromatorReport> monochromator(const MonochromatorInput& input);

// The bounces of the fundamental as the sequence layer takes them, each
// crystal at its curve's centre.
Outcome<BounceSequence> fundamentalSequence(const MonochromatorInput& input);

// The work of monochromator() before it is done: the calls of the bounces'
// responses (the rays of sequenceWork and detuningWork, summed over the
// fundamental and the harmonics), the reflections analysed
// (analyseReflection, each a few thousand two-beam evaluations) and a bent or
// strained crystal's solver steps (deformedResponseWork of each bounce, the
// harmonics' at n E; for weighTakagiTaupin). Only a deformed crystal's
// reflections are analysed to count them.
struct MonochromatorWork {
    double rays = 0;
    double quadratureRays = 0; // of rays, in a divergent beam's double quadrature
    double reflections = 0;
    double solverSteps = 0;
};
MonochromatorWork monochromatorWork(const MonochromatorInput& input);

} // namespace xtalyx
