#include "calculation/filter.h"

#include <algorithm>
#include <cmath>

namespace xtalyx {

namespace {

// The energies the attenuation data hold for every element of the foils, eV.
void commonSpan(const AttenuationTable& table, const std::vector<Foil>& foils, double& low,
                double& high) {
    low = 0;
    high = INFINITY;
    for (const Foil& f : foils) {
        for (const FormulaPart& part : f.formula) {
            if (const ElementCrossSections* e = findElement(table, part.symbol)) {
                low = std::max(low, e->rows.front().energy);
                high = std::min(high, e->rows.back().energy);
            }
        }
    }
}

} // namespace

Outcome<std::vector<FilterRow>, FilterFailure> transmissionAt(const FilterRequest& request) {
    using Result = Outcome<std::vector<FilterRow>, FilterFailure>;
    std::vector<FilterRow> rows;
    for (const Radiation& r : request.radiation) {
        const Outcome<StackTransmission, AttenuationError> t =
            stackTransmission(request.attenuation, request.foils, r.energy);
        if (!t && t.error().fault == AttenuationFault::OutsideGrid) {
            FilterFailure beyond{true, r.energy, 0, 0, t.error().message};
            commonSpan(request.attenuation, request.foils, beyond.low, beyond.high);
            return Result::failure(beyond);
        }
        if (!t) {
            return Result::failure({false, r.energy, 0, 0, t.error().message});
        }
        rows.push_back({r, *t, std::max(0.0, t->attenuated - t->photoabsorbed)});
    }
    return rows;
}

} // namespace xtalyx
