#pragma once

// The two-beam reports of reflections of a crystal structure at each
// wavelength, as the -x mode reports them (xtalyx reflect); with `all`, every
// reflection the wavelength reaches: a monochromator's table.

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "attenuation/attenuation.h"
#include "calculation/inputs.h"
#include "outcome/outcome.h"
#include "units/units.h"

namespace xtalyx {

struct ReflectRequest {
    // The structure with its atoms' data, read once: each wavelength takes its
    // f', f'' from the records (atWavelength).
    ScatteringCrystal crystal;
    std::vector<FormulaPart> content; // the atoms of the cell, for total attenuation
    double density = 0;               // g/cm^3
    std::vector<Radiation> radiation;
    std::vector<Miller> planes;
    // Instead of `planes`: the allowed reflections the wavelength reaches with
    // theta_B up to `thetaMax` (radians), one a family, by decreasing spacing.
    bool all = false;
    double thetaMax = PI / 2;
    CrystalCut cut;
    AttenuationTable attenuation;
};

struct ReflectRow {
    Radiation radiation;
    ReflectionReport report;          // with `mosaic` or `deformed` for such a cut
    std::optional<Attenuation> total; // none beyond the attenuation data's energies
    DataConditions data;              // of f', f'' at the energy
    // Of a deformed crystal, the solver's measures of its curves (sigma, pi and
    // the beam) in place of the flat crystal's.
    std::optional<DeformedMeasures> deformed;
};

// A row for each reflection at each wavelength, the wavelength outermost; a
// reflection whose Bragg angle the cut cannot have is a row with its
// geometryProblem. A mosaic crystal takes the total attenuation at each
// energy (cutAtEnergy). The failure names what the data lack or why a mosaic
// or deformed crystal cannot be; the deformed rows' measures are weighed
// (weighTakagiTaupin) before the solver begins.
Outcome<std::vector<ReflectRow>, CalculationFailure> reflectionsAt(const ReflectRequest& request);

// The reflections of `all` at the crystal's wavelength: the allowed ones the
// wavelength reaches with theta_B up to `thetaMax`, one a family, by decreasing
// spacing; and the same of a cell and group at a wavelength, for a caller that
// weighs a request before its crystal is made ready (reportCounts).
std::vector<Miller> reachableReflections(const ScatteringCrystal& crystal, double thetaMax);
std::vector<Miller> reachableReflections(const Cell& cell, const SpaceGroup& group,
                                         double wavelength, double thetaMax);

} // namespace xtalyx
