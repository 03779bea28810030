#include "calculation/inputs.h"

#include <algorithm>

#include "units/units.h"

namespace xtalyx {

CrystalCut cutAtEnergy(const CrystalCut& cut, const std::optional<Attenuation>& total) {
    CrystalCut at = cut;
    if (at.mosaic && !at.mosaic->attenuation && total) {
        at.mosaic->attenuation = total->totalCoefficientPerCm / ANGSTROM_PER_CM;
    }
    return at;
}

Radiation radiationOfEnergy(double energy) {
    return {wavelengthFromEnergy(energy), energy};
}

Radiation radiationOfWavelength(double wavelength) {
    return {wavelength, energyFromWavelength(wavelength)};
}

Outcome<Crystal> crystalOfStructure(Structure structure) {
    Outcome<Cell> cell = makeCell(structure.system, structure.cell);
    if (!cell) {
        return Outcome<Crystal>::failure(cell.error());
    }
    Crystal crystal;
    crystal.name = structure.name;
    crystal.cell = std::move(*cell);
    for (const auto& [element, count] : cellContent(structure)) {
        crystal.content.push_back({element, count});
    }
    crystal.structure = std::move(structure);
    return crystal;
}

Medium mediumOfMaterial(const MaterialDefinition& material, std::vector<ElementCount> atoms) {
    double mass = 0;
    for (const ElementCount& a : atoms) {
        mass += a.count * a.element.mass;
    }
    const double volume = volumeOfMass(mass, material.density);
    return Medium{material.name, material.formula, std::move(atoms), volume, {}};
}

std::optional<BeyondDispersionData>
beyondDispersionData(const std::vector<const ElementRecord*>& elements,
                     const std::vector<Radiation>& radiation) {
    for (const ElementRecord* e : elements) {
        if (e->grid.empty()) {
            continue;
        }
        const double lo = e->grid.front().energy, hi = e->grid.back().energy;
        for (const Radiation& r : radiation) {
            const bool covered = e->fprime.table && coversEnergy(*e->fprime.table, r.energy);
            if (!covered && !(r.energy >= lo && r.energy <= hi)) {
                return BeyondDispersionData{elementSymbol(e->symbol), r.energy, lo, hi};
            }
        }
    }
    return std::nullopt;
}

ContentAt contentAt(const std::vector<ElementCount>& atoms, const Radiation& radiation) {
    ContentAt at;
    for (const ElementCount& a : atoms) {
        const DispersionLookup d = dispersionAt(a.element, radiation.wavelength, radiation.energy);
        at.data.outsideGrid = at.data.outsideGrid || d.outsideGrid;
        addEdgesNear(a.element, elementSymbol(a.element.symbol), radiation.energy,
                     at.data.nearEdges);
        addConstituent(at.sums, {a.element.symbol,
                                 a.count,
                                 a.element.electrons,
                                 a.element.mass,
                                 {d.value.fPrime, d.value.fDoublePrime}});
    }
    return at;
}

MediumAt mediumAt(const Medium& medium, const Radiation& radiation) {
    const ContentAt at = contentAt(medium.atoms, radiation);
    return {at.sums, forwardOptics(at.sums, medium.volume, radiation.wavelength), at.data};
}

Outcome<std::optional<Attenuation>, std::string>
totalAttenuation(const AttenuationTable& table, const std::vector<FormulaPart>& formula,
                 double density, double energy) {
    using Result = Outcome<std::optional<Attenuation>, std::string>;
    const Outcome<Attenuation, AttenuationError> a = attenuation(table, formula, density, energy);
    if (a) {
        return std::optional<Attenuation>(*a);
    }
    if (a.error().fault == AttenuationFault::OutsideGrid) {
        return std::optional<Attenuation>();
    }
    return Result::failure(a.error().message);
}

} // namespace xtalyx
