#pragma once

#include <string>

#include "cell/cell.h"
#include "structure/structure.h"

namespace xtalyx {

// The direct and reciprocal lattice vectors with their lengths and the angles
// between the other two vectors of each set, then both cell volumes: what
// every dialogue shows once its crystal is known.
void printLatticeReport(const Cell& cell);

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
// one after another at a wavelength (Angstrom, > 0), the elements read from
// the atomic data file at `atomDataPath`, each report also appended to
// xtalyx.dat; never returns (X or the end of input end the run).
[[noreturn]] void reflectionMode(const Structure& structure, double wavelength,
                                 const std::string& atomDataPath);
// The whole reflection dialogue: the structure (from the crystal library in
// `libraryDirectory`, a CIF or typed in), the lattice report, the structure
// report, the first wavelength, then reflectionMode.
[[noreturn]] void runReflectionDialogue(const std::string& atomDataPath,
                                        const std::string& libraryDirectory);

} // namespace xtalyx
