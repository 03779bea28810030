#pragma once

namespace xtalyx {

// The three interactive calculations. The first two never return: they end
// the program with status 0 when the user types X (or input ends), with
// status 1 when standard output failed.

// Bragg angles and interplanar distances of (H K L) at a wavelength (Angstrom, > 0).
[[noreturn]] void braggAngleMode(double wavelength);

// Angles between a first plane and every sign variant of a second one.
[[noreturn]] void interplanarAngleMode();

// Optical constants of a compound whose cell content is typed element by
// element, each report also appended to the results file xtalyx.dat; returns
// when the user enters a wavelength that is not positive, true when every
// report was saved.
bool runRefractionMode(double wavelength, double cellVolume);

} // namespace xtalyx
