#pragma once

// A monochromator of two crystals or two channel-cuts (xtalyx monochromator):
// the band it passes, its acceptance and throughput after each bounce, its
// curves and DuMond diagram, and the harmonics the same angles pass, as rows
// of one order after some bounces each.

#include <optional>
#include <string>
#include <vector>

#include "calculation/inputs.h"
#include "monochromator/monochromator.h"
#include "outcome/outcome.h"

namespace xtalyx {

// The request is the core's input (monochromator/monochromator.h), in the base
// units: both crystals prepared at the one wavelength with their reflections
// and cuts, the bounces (2 or 4), the arrangement, the detuning (an angle in
// radians or the fraction of the peak kept), the source (Gaussian FWHM
// divergence in radians; a white, flat (eV) or tabulated band), the degree of
// polarisation, the highest harmonic order (1: none) and the sampling.
using MonochromatorRequest = MonochromatorInput;

// One order after its first `bounces` bounces; the last row of an order is the
// whole monochromator.
struct MonochromatorRow {
    int order = 1;                    // 1 the fundamental, n the harmonic near n E
    int bounces = 0;                  // 1 to the monochromator's
    int crystal = 0;                  // of the last of them: 0 the first crystal, 1 the second
    Miller hkl;                       // its reflection (n times the crystal's)
    double energy = 0;                // eV: E, or the harmonic's refraction-corrected energy
    double nominal = 0;               // n E, eV
    std::optional<double> braggAngle; // of its reflection at `energy`, radians
    HarmonicBlock block = HarmonicBlock::None; // why it does not reflect the order
    bool passes = true; // every bounce of the monochromator reflects the order
    // After these bounces: the plane wave at `energy` against its angle, and
    // the central ray against its energy (none where the order does not pass).
    std::optional<ByPolarisation<CurveFigures>> angle, energyAtAngle;
    // Of the whole monochromator, with the detuning: the passed band with the
    // source (a harmonic's with a white band), the rocking curve (the
    // fundamental), the passed band's integral with the detuning over without
    // it, and a harmonic's rejection ratios (monochromator.h, Harmonic).
    std::optional<ByPolarisation<SequenceFigures>> figures;
    std::optional<ByPolarisation<CurveFigures>> rocking;
    std::optional<ByPolarisation<double>> kept;
    std::optional<ByPolarisation<double>> rejection, detunedRejection;
    std::optional<ByPolarisation<double>> fluxRejection, detunedFluxRejection;
    DataConditions data; // of f', f'' at the energy
    std::vector<std::string> notes;
};

struct MonochromatorResult {
    MonochromatorReport report;
    std::vector<MonochromatorRow> rows; // by order, then by bounces
};

// Why a crystal's reflection gives no bounce; Failed for everything else the
// core refuses (its sentence in the message).
enum class MonochromatorRefusal { Unreachable, Geometry, Forbidden, Weak, NeedsThickness, Failed };

struct MonochromatorFailure {
    MonochromatorRefusal refusal = MonochromatorRefusal::Failed;
    int crystal = 0;         // the crystal refused: 0 the first, 1 the second
    ReflectionReport report; // its reflection, for the refusals of a reflection
    std::string message;     // of Failed
};

Outcome<MonochromatorResult, MonochromatorFailure> monochromatorOf(const MonochromatorRequest& r);

// The work before it is done, for a caller to weigh (monochromator.h).
MonochromatorWork monochromatorRequestWork(const MonochromatorRequest& request);

} // namespace xtalyx
