#include "calculation/optics.h"

namespace xtalyx {

Outcome<std::vector<OpticsRow>, std::string> opticsAt(const OpticsRequest& request) {
    using Result = Outcome<std::vector<OpticsRow>, std::string>;
    std::vector<OpticsRow> rows;
    for (const Radiation& r : request.radiation) {
        const MediumAt at = mediumAt(request.medium, r);
        const Outcome<std::optional<Attenuation>, std::string> total = totalAttenuation(
            request.attenuation, request.medium.formula, at.optics.massDensity, r.energy);
        if (!total) {
            return Result::failure(total.error());
        }
        rows.push_back({r, at, *total});
    }
    return rows;
}

} // namespace xtalyx
