#pragma once

// Physical constants and unit conversions of the program, each with its source.

namespace xtalyx {

// Photon energy in eV times wavelength in Angstrom. The program's fixed value,
// older than CODATA 2018 (hc = 12398.419843 eV A, 7.9 ppm lower); it is kept
// because every stored report and reference text depends on it.
constexpr double HC_EV_ANGSTROM = 12398.518264025246;

// Classical electron radius in Angstrom, CODATA 1973 (2.8179380e-15 m).
constexpr double CLASSICAL_ELECTRON_RADIUS = 2.817938e-5;

// Atomic mass unit in kg, CODATA 1973 (1.6605655e-27 kg).
constexpr double ATOMIC_MASS_UNIT_KG = 1.6605655e-27;

// 1e3 g per kg times 1e24 cubic Angstrom per cubic centimetre.
constexpr double GRAMS_PER_CUBIC_CENTIMETRE_FACTOR = 1e27;

// Angstrom per centimetre and per micrometre.
constexpr double ANGSTROM_PER_CM = 1e8;
constexpr double ANGSTROM_PER_MICROMETRE = 1e4;

// Arc seconds per radian (648000 / pi), milli- and micro-radians per radian.
constexpr double ARCSEC_PER_RADIAN = 206264.80624709636;
constexpr double MILLIRADIAN_PER_RADIAN = 1e3;
constexpr double MICRORADIAN_PER_RADIAN = 1e6;

// Energy in eV of a wavelength in Angstrom, and the reverse.
constexpr double energyFromWavelength(double wavelength) {
    return HC_EV_ANGSTROM / wavelength;
}
constexpr double wavelengthFromEnergy(double energy) {
    return HC_EV_ANGSTROM / energy;
}

} // namespace xtalyx
