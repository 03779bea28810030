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

Outcome<Crystal> crystalAtTemperature(Crystal crystal, const ExpansionTable& fits,
                                      const TemperatureRequest& request) {
    using Result = Outcome<Crystal>;
    const auto withNote = [](std::string note, const std::string& more) {
        return note + (note.empty() ? "" : "; ") + more;
    };
    if (!crystal.structure) {
        if (const std::optional<std::string> fault = temperatureRequestFault(request)) {
            return Result::failure(*fault);
        }
        if (request.debyeTemperature || request.scaleFileDisplacements) {
            return Result::failure("a bare cell has no atoms whose displacements could follow "
                                   "the temperature");
        }
        crystal.cellNote = withNote(crystal.cellNote, BARE_CELL_TEMPERATURE_NOTE);
        return crystal;
    }
    Outcome<StructureAtTemperature> s = structureAtTemperature(*crystal.structure, fits, request);
    if (!s) {
        return Result::failure(s.error());
    }
    // The structure moved, not copied: a cell of 500,000 atoms is held once beside the
    // crystal's own.
    Structure& structure = s->structure;
    structure.notes.insert(structure.notes.end(), s->notes.begin(), s->notes.end());
    Outcome<Crystal> moved = crystalOfStructure(std::move(structure));
    if (!moved) {
        return moved;
    }
    // The cell and structure at the temperature; the rest as it was (its f' f'' choice,
    // name and notes).
    crystal.cell = std::move(moved->cell);
    crystal.structure = std::move(moved->structure);
    // The first note is the cell's.
    crystal.cellNote = withNote(crystal.cellNote, s->notes.front());
    return crystal;
}

Outcome<std::vector<ElementCount>, FPrimeError> atomsWithFPrime(std::vector<ElementCount> atoms,
                                                                const FPrimeChoice& choice,
                                                                const std::string& atomDataPath) {
    for (ElementCount& a : atoms) {
        Outcome<ElementRecord, FPrimeError> record = takeFPrime(a.element, choice, atomDataPath);
        if (!record) {
            return Outcome<std::vector<ElementCount>, FPrimeError>::failure(record.error());
        }
        a.element = std::move(*record);
    }
    return atoms;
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
        addFPrimeNotes(a.element, elementSymbol(a.element.symbol), radiation.energy,
                       at.data.fPrimeNotes);
        addConstituent(at.sums, {a.element.symbol,
                                 a.count,
                                 a.element.electrons,
                                 a.element.mass,
                                 {d.value.fPrime, d.value.fDoublePrime}});
    }
    return at;
}

std::optional<std::string> missingFPrime(const std::vector<ElementCount>& atoms,
                                         const std::vector<Radiation>& radiation) {
    for (const Radiation& r : radiation) {
        for (const ElementCount& a : atoms) {
            if (dispersionAt(a.element, r.wavelength, r.energy).noData) {
                return noDataText(a.element, elementSymbol(a.element.symbol), r.energy);
            }
        }
    }
    return std::nullopt;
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
