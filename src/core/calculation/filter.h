#pragma once

// The transmission of a stack of foils, windows and air paths at each energy
// from total attenuation (xtalyx filter and curve transmission).

#include <string>
#include <vector>

#include "attenuation/attenuation.h"
#include "calculation/inputs.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct FilterRequest {
    std::vector<Foil> foils; // in the beam's order
    std::vector<Radiation> radiation;
    AttenuationTable attenuation; // of the foils' elements at least
};

struct FilterRow {
    Radiation radiation;
    StackTransmission stack;
    // What neither passes nor is photoabsorbed: scattered out of the beam.
    double scattered = 0;
};

struct FilterFailure {
    // An energy beyond the attenuation data of some foil's element: the
    // energies the data hold for every element are `low` to `high` (eV).
    bool beyondData = false;
    double energy = 0, low = 0, high = 0;
    std::string message; // otherwise: what the data lack
};

Outcome<std::vector<FilterRow>, FilterFailure> transmissionAt(const FilterRequest& request);

} // namespace xtalyx
