#pragma once

#include <string>

#include "structure/structure.h"

namespace xtalyx {

// The interactive calculations. The first two never return: they end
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

// The crystal structure of a reflection run: from the crystal library in
// `libraryDirectory`, from a CIF file, or typed in (the lattice dialogue, the
// space group, then the atoms of the asymmetric unit). A typed cell is the
// crystal of the run (enterCell); the others are not yet.
Structure enterStructure(const std::string& libraryDirectory);
// Space group, atoms of the asymmetric unit and of the cell, formula, density.
void printStructureReport(const Structure& structure);
// Structure factors, susceptibilities and the two-beam quantities of (H K L)
// one after another at a wavelength (Angstrom, > 0), each report also
// appended to xtalyx.dat; never returns (X or the end of input end the run).
[[noreturn]] void reflectionMode(const Structure& structure, double wavelength);

} // namespace xtalyx
