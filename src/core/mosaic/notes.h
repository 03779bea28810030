#pragma once

// The sentences front ends show beside a mosaic reflection's numbers, so that
// every front end says the same: the model's inputs, and where it does not hold.

#include <string>
#include <vector>

#include "mosaic/mosaic.h"

namespace xtalyx {

// First the model: "mosaic crystal: Gaussian spread 0.4 deg (FWHM), kinematical
// blocks; mu 9.59 1/cm (photoabsorption)"; then one sentence for each condition
// that holds (a narrow or wide spread, a Laue case without a thickness). An
// attenuation given is "given" unless `attenuationSource` names it ("total
// attenuation").
std::vector<std::string> mosaicNotes(const MosaicReflection& r,
                                     const char* attenuationSource = nullptr);

} // namespace xtalyx
