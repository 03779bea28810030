#pragma once

#include <string>

#include "cell/cell.h"
#include "linalg/matrix.h"

namespace xtalyx {

// The crystal of a classic dialogue run. Rows of directLattice are a, b, c in
// Angstrom (a along +x, b in the xy plane); rows of reciprocalLattice are a*,
// b*, c* with the factor 2 pi (1/Angstrom); reciprocalMetric is the transposed
// inverse of directLattice times its inverse, filled by buildReciprocalMetric.
// All three are 3 x 3 from before main runs until the process ends.
extern Matrix directLattice;
extern Matrix reciprocalLattice;
extern Matrix reciprocalMetric;

// "Crystal system:\t<name>" and the six parameters in degrees, for the results file.
extern std::string crystalSystemLine;
extern std::string latticeParametersLine;

// Asks for the crystal system and lattice parameters, echoes them, fills the
// direct and reciprocal lattice and both describing texts, and returns the
// cell volume in cubic Angstrom. A singular cell ends the program with the
// singular-matrix message.
double enterLattice();

// The same dialogue; returns the whole cell (a singular one ends the program
// as above).
Cell enterCell();

// Makes a cell that came from elsewhere (a crystal structure) the crystal of
// the run: fills the lattices and both describing texts; returns the volume.
double adoptCell(const Cell& cell);

// Fills reciprocalMetric from directLattice (the interplanar-angle mode needs it).
void buildReciprocalMetric();

// The dialogue's matrices and the core's value type, entry for entry.
Matrix toMatrix(const Mat33& m);
Mat33 toMat33(const Matrix& m);

} // namespace xtalyx
