#pragma once

namespace xtalyx {

// Photon energy in eV times wavelength in Angstrom as the classic dialogue
// (-b, -a, -r) has always converted, 7.9 ppm above CODATA 2018 (units.h): its
// reports and the records of xtalyx.dat stay as they were.
constexpr double HC_EV_ANGSTROM = 12398.518264025246;

// The dialogue's energy in eV of a wavelength in Angstrom, and the reverse.
constexpr double classicEnergyFromWavelength(double wavelength) {
    return HC_EV_ANGSTROM / wavelength;
}
constexpr double classicWavelengthFromEnergy(double energy) {
    return HC_EV_ANGSTROM / energy;
}

// The longest wavelength the dialogue takes, Angstrom (1.2 meV): beyond it the
// susceptibilities, which grow with its square, would lose all meaning.
constexpr double LONGEST_WAVELENGTH = 1e7;

// Shows the emission-line table and returns a wavelength in Angstrom: a line
// named by the user (any case), a non-negative decimal number as typed (zero
// included), or for a negative number -E the wavelength of the photon energy
// E in eV. A wavelength above LONGEST_WAVELENGTH, or one whose energy is not
// finite, is unknown like a word that names no line. Adds left adjustment to
// standard output's format flags for the rest of the run.
// `hc` converts a typed energy (the reflection mode takes the program's CODATA
// value).
double chooseWavelength(double hc = HC_EV_ANGSTROM);

// chooseWavelength until the result is greater than zero, printing `refusal`
// after every other result.
double choosePositiveWavelength(const char* refusal, double hc = HC_EV_ANGSTROM);

} // namespace xtalyx
