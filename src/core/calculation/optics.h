#pragma once

// The forward optics of a crystal's cell or of a material at each wavelength:
// the refraction dialogue's quantities, photoabsorption and total attenuation
// (xtalyx optics and curve optics).

#include <optional>
#include <string>
#include <vector>

#include "attenuation/attenuation.h"
#include "calculation/inputs.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct OpticsRequest {
    Medium medium;
    std::vector<Radiation> radiation;
    AttenuationTable attenuation; // of the medium's elements at least
};

struct OpticsRow {
    Radiation radiation;
    MediumAt at;                      // sums, forward optics and photoabsorption
    std::optional<Attenuation> total; // none beyond the attenuation data's energies
};

// A row for each wavelength; the failure names an element the attenuation data lack.
Outcome<std::vector<OpticsRow>, std::string> opticsAt(const OpticsRequest& request);

} // namespace xtalyx
