#pragma once

namespace xtalyx {

// Shows the emission-line table and returns a wavelength in Angstrom: a line
// named by the user (any case), a non-negative number as typed (zero
// included), or for a negative number -E the wavelength of the photon energy
// E in eV. Adds left adjustment to standard output's format flags for the
// rest of the run.
double chooseWavelength();

// chooseWavelength until the result is greater than zero, printing `refusal`
// after every other result.
double choosePositiveWavelength(const char* refusal);

} // namespace xtalyx
