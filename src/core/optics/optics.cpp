#include "optics/optics.h"

#include <cmath>

#include "units/units.h"

namespace xtalyx {

double susceptibilityFactor(double volume, double wavelength, double electronRadius) {
    return -electronRadius * wavelength * wavelength / (PI * volume);
}

double criticalAngle(double delta) {
    return std::sqrt(2 * delta);
}

double absorptionCoefficient(double beta, double wavelength) {
    return 4 * PI * beta / wavelength;
}

void addConstituent(CellSums& sums, const Constituent& part) {
    sums.electrons += part.count * part.electrons;
    sums.dispersion += std::complex<double>(part.count, 0) * part.dispersion;
    sums.mass += part.count * part.mass;
}

ForwardOptics forwardOptics(const CellSums& sums, double cellVolume, double wavelength,
                            const OpticsConstants& constants) {
    ForwardOptics o;
    o.wavelength = wavelength;
    o.electronDensity = sums.electrons / cellVolume;
    o.massDensity = massDensity(sums.mass, cellVolume, constants.daltonKg);
    o.structureFactor = std::complex<double>(sums.electrons, 0) + sums.dispersion;
    // + 0.0: no absorption is 0, not the -0 of a negative factor times it.
    o.chi0 =
        o.structureFactor * susceptibilityFactor(cellVolume, wavelength, constants.electronRadius) +
        std::complex<double>(0.0, 0.0);
    o.decrement = o.chi0 * -0.5 + std::complex<double>(0.0, 0.0);
    o.criticalAngle = criticalAngle(o.decrement.real());
    o.absorptionCoefficient = absorptionCoefficient(o.decrement.imag(), wavelength);
    o.absorptionLength = 1 / o.absorptionCoefficient;
    return o;
}

} // namespace xtalyx
