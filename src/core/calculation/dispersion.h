#pragma once

// f' and f'' of one element against the photon energy, from the energy grid of
// a source of f' f'' (xtalyx curve dispersion); several sources side by side
// take the same energies.

#include <limits>
#include <vector>

#include "dispersion/dispersion.h"
#include "elements/elements.h"

namespace xtalyx {

// An energy of the curve: a point of the grid (its values as the file holds
// them), or any energy (values interpolated on the grid).
struct DispersionEnergy {
    double energy = 0; // eV
    bool onGrid = false;
};

// The grid's points from `from` to `to` (eV), all of them by default.
std::vector<DispersionEnergy> gridEnergies(const ElementRecord& element, double from = 0,
                                           double to = std::numeric_limits<double>::infinity());
// The points of the grids of several records of one element (one a source),
// each energy once, ascending.
std::vector<DispersionEnergy> gridEnergies(const std::vector<ElementRecord>& elements,
                                           double from = 0,
                                           double to = std::numeric_limits<double>::infinity());

struct DispersionRow {
    double energy = 0; // eV
    DispersionCorrection f;
    bool outsideGrid = false; // beyond the grid: its end values
    bool noData = false;      // above the grid of a source that has no data there: none
    // The edges between this row and the next (the row lies just below them)
    // or the one before (just above them), in the order of the edges.
    struct EdgeMark {
        AbsorptionEdge edge;
        bool above = false;
    };
    std::vector<EdgeMark> marks;
    std::vector<AbsorptionEdge> near; // edges within 1 % of the energy
};

// The rows at the energies; one on a grid point takes the point's own values
// where the element's grid has it (of several sources, the grid of one).
std::vector<DispersionRow> dispersionTable(const ElementRecord& element,
                                           const std::vector<DispersionEnergy>& energies);

} // namespace xtalyx
