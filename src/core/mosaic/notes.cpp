#include "mosaic/notes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "units/units.h"

namespace xtalyx {

std::vector<std::string> mosaicNotes(const MosaicReflection& r, const char* attenuationSource) {
    const MosaicCrystal& m = r.mosaic;
    std::string model = fmt::format("mosaic crystal: {} spread {:.3g} deg (FWHM), ",
                                    m.shape == MosaicShape::Gaussian ? "Gaussian" : "Lorentzian",
                                    m.spread * RAD_TO_DEG);
    if (m.blockSize > 0) {
        model += fmt::format("perfect blocks of {:.3g} um (primary extinction E_p {:.2g} sigma, "
                             "{:.2g} pi)",
                             m.blockSize / ANGSTROM_PER_MICROMETRE, r.sigma.primaryExtinction,
                             r.pi.primaryExtinction);
    } else {
        model += "kinematical blocks";
    }
    model += fmt::format("; mu {:.3g} 1/cm ({})", r.attenuation * ANGSTROM_PER_CM,
                         !r.conditions.attenuationGiven ? "photoabsorption"
                         : attenuationSource != nullptr ? attenuationSource
                                                        : "given");
    std::vector<std::string> notes{model};
    const MosaicConditions& k = r.conditions;
    if (k.narrowSpread) {
        notes.push_back(fmt::format(
            "the spread is less than {:g} times the blocks' own width ({:.3g} urad): the model "
            "takes the blocks' curves as far narrower than the spread",
            NARROW_SPREAD_RATIO, r.blockWidth * MICRORADIAN_PER_RADIAN));
    }
    if (k.wideSpread) {
        const double angle = std::asin(std::min({1.0, r.gamma0, std::abs(r.gammaH)}));
        notes.push_back(fmt::format("the spread is not small against the beams' angles to the "
                                    "surface ({:.4g} deg): the model holds the direction cosines "
                                    "at theta_B",
                                    angle * RAD_TO_DEG));
    }
    if (k.needsThickness) {
        notes.push_back("Laue case without a thickness: no curve");
    }
    return notes;
}

} // namespace xtalyx
