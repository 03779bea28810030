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
    for (const OrbitalTerm& term : element.charge) {
        f += term.electrons * orbitalScatteringFactor(term.effectiveN, term.alpha, s);
    }
    return f;
}

double forwardScatteringFactor(const ElementRecord& element) {
    const double* c = element.coefficients;
    double f = c[0] + c[2] + c[4] + c[6] + c[8];
    for (const OrbitalTerm& term : element.charge) {
        f += term.electrons;
    }
    return f;
}

double orbitalScatteringFactor(double effectiveN, double alpha, double s) {
    const double k = 4 * PI * s;
    if (k < 1e-8 * alpha) {
        return 1;
    }
    const double twoN = 2 * effectiveN;
    return std::pow(alpha, twoN + 1) * std::pow(alpha * alpha + k * k, -effectiveN) *
           std::sin(twoN * std::atan(k / alpha)) / (twoN * k);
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
    std::string note;
    for (std::size_t i = 0; i < near.size(); ++i) {
        char energy[32];
        std::snprintf(energy, sizeof energy, "%g", near[i].edge.energy);
        note += (i == 0                 ? "near the "
                 : i + 1 == near.size() ? " and the "
                                        : ", the ") +
                near[i].element + " " + near[i].edge.shell + " edge (" + energy + " eV)";
    }
    if (!note.empty()) {
        note += ": f' and f'' there depend on the chemical state (tabulated for free atoms)";
    }
    return note;
}

} // namespace xtalyx
