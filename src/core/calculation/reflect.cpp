#include "calculation/reflect.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cost/cost.h"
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

Outcome<std::vector<ReflectRow>, CalculationFailure> reflectionsAt(const ReflectRequest& request) {
    using Result = Outcome<std::vector<ReflectRow>, CalculationFailure>;
    const auto failed = [](const std::string& message) {
        return Result::failure(CalculationFailure{FailureCause::Data, message});
    };
    // A crystal that cannot be, named with its reflection and energy.
    const auto cannot = [&request](const Miller& m, const Radiation& r,
                                   const std::string& message) {
        return Result::failure(CalculationFailure{FailureCause::Crystal,
                                                  fmt::format("{} ({} {} {}) at {:.7g} eV: {}",
                                                              request.crystal.structure.name, m.h,
                                                              m.k, m.l, r.energy, message)});
    };
    std::vector<ReflectRow> rows;
    for (const Radiation& r : request.radiation) {
        const Outcome<ScatteringCrystal> atEnergy = atWavelength(request.crystal, r.wavelength);
        if (!atEnergy) {
            return failed(atEnergy.error());
        }
        const ScatteringCrystal& crystal = *atEnergy;
        const Outcome<std::optional<Attenuation>, std::string> total =
            totalAttenuation(request.attenuation, request.content, request.density, r.energy);
        if (!total) {
            return failed(total.error());
        }
        const CrystalCut cut = cutAtEnergy(request.cut, *total);
        const std::vector<Miller> planes =
            request.all ? reachableReflections(crystal, request.thetaMax) : request.planes;
        for (const Miller& m : planes) {
            Outcome<ReflectionReport> report = analyseReflection(crystal, m, cut);
            if (!report) {
                return cannot(m, r, report.error());
            }
            rows.push_back({r,
                            std::move(*report),
                            *total,
                            {crystal.outsideGrid, crystal.nearEdges, crystal.fPrimeNotes},
                            std::nullopt});
        }
    }
    // The deformed rows' measures, weighed as a whole before the first is solved.
    double steps = 0;
    for (const ReflectRow& row : rows) {
        if (row.report.deformed) {
            steps += deformedMeasuresWork(row.report.deformed->crystal);
        }
    }
    if (const std::optional<Refusal> refused =
            weighTakagiTaupin(steps, "fewer {samples}, a thinner plate, a larger radius, fewer "
                                     "reflections or energies")) {
        return Result::failure(CalculationFailure{FailureCause::Refused, refused->text});
    }
    for (ReflectRow& row : rows) {
        if (row.report.deformed) {
            Outcome<DeformedMeasures> measures = deformedMeasures(row.report.deformed->crystal);
            if (!measures) {
                return cannot(row.report.hkl, row.radiation, measures.error());
            }
            row.deformed = std::move(*measures);
        }
    }
    return rows;
}

} // namespace xtalyx
