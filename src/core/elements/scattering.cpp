#include "elements/scattering.h"

#include <cmath>
#include <cstdio>

#include "units/units.h"

namespace xtalyx {

double scatteringFactor(const ElementRecord& element, double s) {
    const double* c = element.coefficients;
    const double s2 = s * s;
    double f = c[8];
    for (int i = 0; i < 8; i += 2) {
        f += c[i] * std::exp(-c[i + 1] * s2);
    }
    return f;
}

int nearestReferencePair(double wavelength) {
    for (int pair = 0; pair + 1 < REFERENCE_LINE_COUNT; ++pair) {
        const double longer = referenceLineWavelength(pair);
        const double shorter = referenceLineWavelength(pair + 1);
        if (wavelength > (longer + shorter) / 2) {
            return pair;
        }
    }
    return REFERENCE_LINE_COUNT - 1;
}

DispersionLookup dispersionAt(const ElementRecord& element, double wavelength, double energy) {
    DispersionLookup d;
    if (element.grid.empty()) {
        d.value = element.reference[nearestReferencePair(wavelength)];
        return d;
    }
    return interpolateDispersion(element.grid, energy);
}

void addEdgesNear(const ElementRecord& element, const std::string& symbol, double energy,
                  std::vector<NearEdge>& near) {
    for (const AbsorptionEdge& edge : element.edges) {
        if (std::fabs(energy - edge.energy) <= NEAR_EDGE_FRACTION * edge.energy) {
            near.push_back({symbol, edge});
        }
    }
}

std::string nearEdgeNote(const std::vector<NearEdge>& near) {
    std::string note = nearEdgeText(near);
    if (!note.empty()) {
        note += ": f' and f'' there depend on the chemical state (tabulated for free atoms)";
    }
    return note;
}

std::string nearEdgeText(const std::vector<NearEdge>& near) {
    std::string note;
    for (std::size_t i = 0; i < near.size(); ++i) {
        char energy[32];
        std::snprintf(energy, sizeof energy, "%g", near[i].edge.energy);
        note += (i == 0                 ? "near the "
                 : i + 1 == near.size() ? " and the "
                                        : ", the ") +
                near[i].element + " " + near[i].edge.shell + " edge (" + energy + " eV)";
    }
    return note;
}

} // namespace xtalyx
