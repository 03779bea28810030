#include "elements/scattering.h"

#include <cmath>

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

} // namespace xtalyx
