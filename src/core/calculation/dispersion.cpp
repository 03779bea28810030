#include "calculation/dispersion.h"

#include <algorithm>
#include <cmath>

#include "elements/scattering.h"

namespace xtalyx {

std::vector<DispersionEnergy> gridEnergies(const ElementRecord& element, double from, double to) {
    std::vector<DispersionEnergy> energies;
    for (const DispersionPoint& p : element.grid) {
        if (p.energy >= from && p.energy <= to) {
            energies.push_back({p.energy, true});
        }
    }
    return energies;
}

std::vector<DispersionEnergy> gridEnergies(const std::vector<ElementRecord>& elements, double from,
                                           double to) {
    std::vector<DispersionEnergy> energies;
    for (const ElementRecord& element : elements) {
        const std::vector<DispersionEnergy> more = gridEnergies(element, from, to);
        energies.insert(energies.end(), more.begin(), more.end());
    }
    std::stable_sort(
        energies.begin(), energies.end(),
        [](const DispersionEnergy& a, const DispersionEnergy& b) { return a.energy < b.energy; });
    energies.erase(std::unique(energies.begin(), energies.end(),
                               [](const DispersionEnergy& a, const DispersionEnergy& b) {
                                   return a.energy == b.energy;
                               }),
                   energies.end());
    return energies;
}

std::vector<DispersionRow> dispersionTable(const ElementRecord& element,
                                           const std::vector<DispersionEnergy>& energies) {
    std::vector<DispersionRow> rows;
    for (const DispersionEnergy& e : energies) {
        DispersionRow row;
        row.energy = e.energy;
        const DispersionLookup d = interpolateDispersion(element.grid, e.energy);
        row.f = d.value;
        row.outsideGrid = d.outsideGrid;
        row.noData = element.fprime.noDataAbove && !element.grid.empty() &&
                     e.energy > element.grid.back().energy;
        if (e.onGrid) {
            // The grid's own values, not those interpolated between neighbours.
            for (const DispersionPoint& p : element.grid) {
                if (p.energy == e.energy) {
                    row.f = {p.fPrime, p.fDoublePrime};
                    row.outsideGrid = false;
                    break;
                }
            }
        }
        for (const AbsorptionEdge& edge : element.edges) {
            if (std::fabs(e.energy - edge.energy) <= NEAR_EDGE_FRACTION * edge.energy) {
                row.near.push_back(edge);
            }
        }
        rows.push_back(std::move(row));
    }
    // Each edge marks the last row below it and the first row above it.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        for (const AbsorptionEdge& edge : element.edges) {
            if (rows[i].energy < edge.energy && rows[i + 1].energy >= edge.energy) {
                rows[i].marks.push_back({edge, false});
                rows[i + 1].marks.push_back({edge, true});
            }
        }
    }
    return rows;
}

} // namespace xtalyx
