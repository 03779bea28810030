#pragma once

// Physical constants, angle constants and unit conversions of the program,
// each with its source and unit.

namespace xtalyx {

// --- Angles -------------------------------------------------------------------

// The doubles nearest pi and 2 pi, and pi / 180, 180 / pi (IEEE 754 doubles).
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;

// Arc seconds per radian (648000 / pi), milli- and micro-radians per radian.
constexpr double ARCSEC_PER_RADIAN = 206264.80624709636;
constexpr double MILLIRADIAN_PER_RADIAN = 1e3;
constexpr double MICRORADIAN_PER_RADIAN = 1e6;

// --- Photon energy and wavelength ----------------------------------------------

// Photon energy in eV times wavelength in Angstrom, hc from the exact SI
// values of h and c and e (CODATA 2018): 1.23984198406e-6 eV m. The classic
// dialogue (-b, -a, -r) keeps its own older value (console/chooser.h).
constexpr double HC = 12398.419843320026;

// Energy in eV of a wavelength in Angstrom, and the reverse.
constexpr double energyFromWavelength(double wavelength) {
    return HC / wavelength;
}
constexpr double wavelengthFromEnergy(double energy) {
    return HC / energy;
}

// --- Scattering ------------------------------------------------------------------

// Classical electron radius in Angstrom, CODATA 1973 (2.8179380e-15 m).
constexpr double CLASSICAL_ELECTRON_RADIUS = 2.817938e-5;

// Bohr radius in Angstrom, CODATA 2018 (5.29177210903e-11 m).
constexpr double BOHR_RADIUS = 0.529177210903;

// --- Mass, density and length ----------------------------------------------------

// Atomic mass unit in kg, CODATA 1973 (1.6605655e-27 kg).
constexpr double ATOMIC_MASS_UNIT_KG = 1.6605655e-27;

// 1e3 g per kg times 1e24 cubic Angstrom per cubic centimetre.
constexpr double GRAMS_PER_CUBIC_CENTIMETRE_FACTOR = 1e27;

// Mass density in g/cm^3 of `mass` atomic mass units in `volume` cubic Angstrom.
constexpr double massDensity(double mass, double volume) {
    return mass * GRAMS_PER_CUBIC_CENTIMETRE_FACTOR * ATOMIC_MASS_UNIT_KG / volume;
}

// Volume in cubic Angstrom of `mass` atomic mass units at `density` g/cm^3: the
// reverse of massDensity, the volume of one formula unit of a material.
constexpr double volumeOfMass(double mass, double density) {
    return mass * GRAMS_PER_CUBIC_CENTIMETRE_FACTOR * ATOMIC_MASS_UNIT_KG / density;
}

// Angstrom per metre, centimetre, millimetre, micrometre and nanometre.
constexpr double ANGSTROM_PER_METRE = 1e10;
constexpr double ANGSTROM_PER_CM = 1e8;
constexpr double ANGSTROM_PER_MILLIMETRE = 1e7;
constexpr double ANGSTROM_PER_MICROMETRE = 1e4;
constexpr double ANGSTROM_PER_NANOMETRE = 10;

// g/cm^3 per kg/m^3 (1e3 g per kg over 1e6 cm^3 per m^3).
constexpr double GRAMS_PER_CM3_PER_KG_PER_M3 = 1e-3;

// Milli-electronvolts per electronvolt.
constexpr double MILLIELECTRONVOLT_PER_ELECTRONVOLT = 1e3;

} // namespace xtalyx
