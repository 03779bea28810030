#pragma once

#include "elements/elements.h"

namespace xtalyx {

// Atomic scattering factor f0 at s = sin(theta) / lambda (1/Angstrom) from the
// nine coefficients (International Tables for Crystallography Vol. C,
// 6.1.1.4): sum ai exp(-bi s^2) + c.
double scatteringFactor(const ElementRecord& element, double s);

// The reference line whose pair serves a wavelength (Angstrom): the nearest
// one, the midpoints between neighbouring lines deciding; a wavelength exactly
// at a midpoint takes the shorter line.
int nearestReferencePair(double wavelength);

// f' and f'' of a photon: interpolated on the entry's energy grid at
// `energy` (eV; the end values beyond it), or without a grid the pair of the
// reference line nearest to `wavelength` (Angstrom). The caller gives both,
// converted with its own hc.
DispersionLookup dispersionAt(const ElementRecord& element, double wavelength, double energy);

} // namespace xtalyx
