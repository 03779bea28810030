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

// Classical electron radius in Angstrom, CODATA 2018 (2.8179403262e-15 m). The
// classic refraction mode (-r) keeps its own older value (modes/refraction.cpp).
constexpr double ELECTRON_RADIUS = 2.8179403262e-5;

// Bohr radius in Angstrom, CODATA 2018 (5.29177210903e-11 m).
constexpr double BOHR_RADIUS = 0.529177210903;

// --- Mass, density and length ----------------------------------------------------

// The atomic mass constant (the dalton) in kg, CODATA 2018 (1.66053906660e-27 kg);
// the refraction mode keeps its own, as for the electron radius.
constexpr double DALTON_KG = 1.66053906660e-27;

// 1e3 g per kg times 1e24 cubic Angstrom per cubic centimetre.
constexpr double GRAMS_PER_CUBIC_CENTIMETRE_FACTOR = 1e27;

// Mass density in g/cm^3 of `mass` atomic mass units (of `daltonKg` each) in
// `volume` cubic Angstrom.
constexpr double massDensity(double mass, double volume, double daltonKg = DALTON_KG) {
    return mass * GRAMS_PER_CUBIC_CENTIMETRE_FACTOR * daltonKg / volume;
}

// Volume in cubic Angstrom of `mass` atomic mass units at `density` g/cm^3: the
// reverse of massDensity, the volume of one formula unit of a material.
constexpr double volumeOfMass(double mass, double density) {
    return mass * GRAMS_PER_CUBIC_CENTIMETRE_FACTOR * DALTON_KG / density;
}

// Angstrom per metre, centimetre, millimetre, micrometre, nanometre and picometre.
constexpr double ANGSTROM_PER_METRE = 1e10;
constexpr double ANGSTROM_PER_CM = 1e8;
constexpr double ANGSTROM_PER_MILLIMETRE = 1e7;
constexpr double ANGSTROM_PER_MICROMETRE = 1e4;
constexpr double ANGSTROM_PER_NANOMETRE = 10;
constexpr double ANGSTROM_PER_PICOMETRE = 0.01;

// g/cm^3 per kg/m^3 (1e3 g per kg over 1e6 cm^3 per m^3).
constexpr double GRAMS_PER_CM3_PER_KG_PER_M3 = 1e-3;

// Milli-electronvolts per electronvolt, electronvolts per kiloelectronvolt.
constexpr double MILLIELECTRONVOLT_PER_ELECTRONVOLT = 1e3;
constexpr double ELECTRONVOLT_PER_KILOELECTRONVOLT = 1e3;

// --- Temperature ---------------------------------------------------------------------

// Kelvin at 0 degrees Celsius (the SI definition of the Celsius scale).
constexpr double KELVIN_AT_ZERO_CELSIUS = 273.15;

// --- Thermal motion ------------------------------------------------------------

// Planck constant, J s, and Boltzmann constant, J/K: exact in the SI since 2019
// (CODATA 2018).
constexpr double PLANCK_CONSTANT = 6.62607015e-34;
constexpr double BOLTZMANN_CONSTANT = 1.380649e-23;

// Square Angstrom per square metre.
constexpr double SQUARE_ANGSTROM_PER_SQUARE_METRE = 1e20;

} // namespace xtalyx
