#pragma once

namespace xtalyx {

// The longest wavelength the dialogue takes, Angstrom (1.2 meV): beyond it the
// susceptibilities, which grow with its square, would lose all meaning.
constexpr double LONGEST_WAVELENGTH = 1e7;

// Shows the emission-line table and returns a wavelength in Angstrom: a line
// named by the user (any case), a non-negative decimal number as typed (zero
// included), or for a negative number -E the wavelength of the photon energy
// E in eV. A wavelength above LONGEST_WAVELENGTH, or one whose energy is not
// finite, is unknown like a word that names no line. Adds left adjustment to
// standard output's format flags for the rest of the run.
double chooseWavelength();

// chooseWavelength until the result is greater than zero, printing `refusal`
// after every other result.
double choosePositiveWavelength(const char* refusal);

} // namespace xtalyx
