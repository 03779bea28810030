#include "calculation/reflect.h"

#include <algorithm>
#include <cmath>

#include "diffraction/reflections.h"

namespace xtalyx {

std::vector<Miller> reachableReflections(const Cell& cell, const SpaceGroup& group,
                                         double wavelength, double thetaMax) {
    const double dMin = wavelength / (2 * std::sin(thetaMax));
    std::vector<ReflectionFamily> families =
        reflectionFamilies(cell, sinThetaOverLambda(dMin), indexRotations(group));
    std::stable_sort(
        families.begin(), families.end(),
        [](const ReflectionFamily& a, const ReflectionFamily& b) { return a.d > b.d; });
    std::vector<Miller> planes;
    for (const ReflectionFamily& family : families) {
        const Miller& m = family.representative;
        if (!systematicallyAbsent(group, m.h, m.k, m.l) && braggAngleAt(wavelength, family.d)) {
            planes.push_back(m);
        }
    }
    return planes;
}

std::vector<Miller> reachableReflections(const ScatteringCrystal& crystal, double thetaMax) {
    return reachableReflections(crystal.cell, crystal.structure.spaceGroup, crystal.wavelength,
                                thetaMax);
}

Outcome<std::vector<ReflectRow>, std::string> reflectionsAt(const ReflectRequest& request) {
    using Result = Outcome<std::vector<ReflectRow>, std::string>;
    std::vector<ReflectRow> rows;
    for (const Radiation& r : request.radiation) {
        const Outcome<ScatteringCrystal> atEnergy = atWavelength(request.crystal, r.wavelength);
        if (!atEnergy) {
            return Result::failure(atEnergy.error());
        }
        const ScatteringCrystal& crystal = *atEnergy;
        const Outcome<std::optional<Attenuation>, std::string> total =
            totalAttenuation(request.attenuation, request.content, request.density, r.energy);
        if (!total) {
            return Result::failure(total.error());
        }
        const std::vector<Miller> planes =
            request.all ? reachableReflections(crystal, request.thetaMax) : request.planes;
        for (const Miller& m : planes) {
            const Outcome<ReflectionReport> report = analyseReflection(crystal, m, request.cut);
            if (!report) {
                return Result::failure(report.error());
            }
            rows.push_back({r,
                            *report,
                            *total,
                            {crystal.outsideGrid, crystal.nearEdges, crystal.fPrimeNotes}});
        }
    }
    return rows;
}

} // namespace xtalyx
