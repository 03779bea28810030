#pragma once

// Crystals at their temperature: the cell moved by the published expansion
// fit of each axis, the displacement parameters by the Debye model
// (doc/physics.md, "Temperature"). Every quantity that follows from the
// structure (d, theta_B, F, chi_h, widths, powder lines, curves) follows from
// the structure this returns.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "structure/structure.h"
#include "thermal/debye.h"
#include "thermal/expansion.h"

namespace xtalyx {

// A request for a structure at a temperature: one field an option.
struct TemperatureRequest {
    double temperature = 0; // K
    // K: every atom's B from the Debye model with this Debye temperature, in
    // place of the one fitted to its stated B.
    std::optional<double> debyeTemperature;
    // A file's own displacement parameters are its measurement: scaled to the
    // temperature by the Debye model only when this is asked.
    bool scaleFileDisplacements = false;
};

// The temperatures the program takes, K.
constexpr double MOST_TEMPERATURE = 1e5;

// How one site's B was found.
struct SiteAtTemperature {
    std::string label;
    double b = 0;                // Angstrom^2 at the temperature (B_eq of an anisotropic site)
    double debyeTemperature = 0; // K; 0 where B was kept as given
};

struct StructureAtTemperature {
    Structure structure; // at the temperature
    double temperature = 0;
    // a, b, c at the temperature over those given; 1 where the cell was taken as given.
    std::array<double, 3> lengthRatios{1, 1, 1};
    bool cellFromFit = false;
    bool displacementsFromModel = false;
    std::vector<SiteAtTemperature> sites; // as Structure::sites
    // What a row at this temperature says: the temperature, the fit and its
    // sources (or that the cell is taken as given), how B was found.
    std::vector<std::string> notes;
};

// Why a request cannot be met whatever the structure: a temperature outside
// (0, MOST_TEMPERATURE], a Debye temperature outside (0, MOST_DEBYE_TEMPERATURE];
// none when it can.
std::optional<std::string> temperatureRequestFault(const TemperatureRequest& request);

// The structure at request.temperature. A library entry (Structure::
// libraryEntry) takes the fits of its axes from `fits`, integrated from the
// temperature of its cell, and B of each site from the Debye model whose
// Debye temperature reproduces the site's B at the temperature the entry
// states for it. A structure from a file keeps its cell (its notes say so)
// and its B, unless scaling or a Debye temperature is asked. Fails, with a
// sentence to show, for a temperature outside (0, MOST_TEMPERATURE] or
// outside a fit's range (naming the range and source), a library entry
// without a fit of each axis, a file whose B are to be scaled but that states
// no temperature, and a Debye temperature outside (0, MOST_DEBYE_TEMPERATURE].
Outcome<StructureAtTemperature> structureAtTemperature(const Structure& structure,
                                                       const ExpansionTable& fits,
                                                       const TemperatureRequest& request);

// The work structureAtTemperature does: evaluations of alpha and of B(Theta),
// at most (the cost model weighs it before the call); none for a file's B kept
// as they are.
std::size_t temperatureWork(const Structure& structure, const ExpansionTable& fits,
                            const TemperatureRequest& request);

} // namespace xtalyx
