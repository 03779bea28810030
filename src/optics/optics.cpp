#include "optics/optics.h"

#include <cmath>

#include "linalg/constants.h"
#include "units/units.h"

namespace xtalyx {

void addConstituent(CellContent& content, const Constituent& part) {
    content.electrons += part.count * part.electrons;
    content.dispersion += std::complex<double>(part.count, 0) * part.dispersion;
    content.mass += part.count * part.mass;
}

ForwardOptics forwardOptics(const CellContent& content, double cellVolume, double wavelength) {
    ForwardOptics o;
    o.wavelength = wavelength;
    o.energy = HC_EV_ANGSTROM / wavelength;
    o.electronDensity = content.electrons / cellVolume;
    o.massDensity =
        content.mass * GRAMS_PER_CUBIC_CENTIMETRE_FACTOR * ATOMIC_MASS_UNIT_KG / cellVolume;
    o.structureFactor = std::complex<double>(content.electrons, 0) + content.dispersion;
    const double k = -CLASSICAL_ELECTRON_RADIUS * wavelength * wavelength / (PI * cellVolume);
    o.susceptibility = o.structureFactor * k;
    o.decrement = o.susceptibility * -0.5;
    o.criticalAngle = std::sqrt(2 * o.decrement.real());
    o.absorptionCoefficient = 4 * PI * o.decrement.imag() / wavelength;
    o.attenuationLength = 1 / o.absorptionCoefficient;
    return o;
}

} // namespace xtalyx
