#include "calculation/powder.h"

namespace xtalyx {

PowderPattern powderPattern(const PowderRequest& request) {
    PowderPattern pattern;
    if (request.crystal) {
        pattern.reflections = powderLines(*request.crystal, request.dMin);
    } else {
        // The lattice's reflections, every one allowed.
        for (const ReflectionFamily& family :
             reflectionFamilies(request.cell, sinThetaOverLambda(request.dMin), {})) {
            if (const std::optional<double> theta = braggAngleAt(request.wavelength, family.d)) {
                pattern.reflections.push_back({family, 2 * *theta, 0, 0});
            }
        }
    }
    pattern.lines = coincidentLines(pattern.reflections);
    return pattern;
}

} // namespace xtalyx
