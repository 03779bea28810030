#pragma once

#include <string>

#include "math/math.h"
#include "outcome/outcome.h"

namespace xtalyx {

// The seven crystal systems, in the order of the classic menu.
enum class CrystalSystem {
    Cubic,
    Tetragonal,
    Orthorhombic,
    Hexagonal,
    Monoclinic,
    Trigonal,
    Triclinic
};

// Lengths in Angstrom, angles in degrees.
struct CellParameters {
    double a = 0, b = 0, c = 0;
    double alpha = 90, beta = 90, gamma = 90;
};

// The name of a system as the classic menu spells it ("Orthorombic").
const char* crystalSystemName(CrystalSystem system);
// Case-insensitive look-up of a system by its English name ("hexagonal",
// "orthorhombic", "trigonal", ...); false when there is none.
bool crystalSystemFromName(const std::string& name, CrystalSystem& system);

// How many parameters a system leaves free, and what they are called, in the
// order the lattice dialogue asks for them (cubic: a; tetragonal: a c;
// orthorhombic: a b c; hexagonal: a c; monoclinic: a b c gamma; trigonal:
// a alpha; triclinic: a b c alpha beta gamma).
int freeParameterCount(CrystalSystem system);
const char* freeParameterName(CrystalSystem system, int index);
// The six parameters from the free ones, in that order.
CellParameters parametersFromFree(CrystalSystem system, const double* free);

// Entries of the lattice matrices below this fraction of their row's length
// (of a metric: of sqrt(G_ii G_jj)) are the rounding residue of right angles
// and become exact zeros.
constexpr double SNAP_TOLERANCE = 1e-06;

// Direct and reciprocal lattice of a cell. Rows of `direct` are a, b, c in
// Cartesian Angstrom (a along +x, b in the xy plane, c completing a
// right-handed frame); rows of `reciprocal` are a*, b*, c* with the factor
// 2 pi (1/Angstrom). `directMetric` is A A^T (Angstrom^2) and
// `reciprocalMetric` the transposed inverse of A times the inverse, without
// 2 pi (1/Angstrom^2). Entries below SNAP_TOLERANCE times their row's scale
// are exact zeros, so orthogonal cells stay orthogonal.
struct Cell {
    CrystalSystem system = CrystalSystem::Triclinic;
    CellParameters parameters;
    Mat33 direct;
    Mat33 reciprocal;
    Mat33 directMetric;
    Mat33 reciprocalMetric;
    double volume = 0; // cubic Angstrom
    // (a* x b*) . c* of the rows of `reciprocal`: (2 pi)^3 / V up to rounding,
    // 1/Angstrom^3.
    double reciprocalVolume = 0;
};

// Builds the cell. Fails only when the direct vectors are linearly dependent
// (a determinant of exactly zero); impossible angles give not-a-number
// entries, which callers that need a physical cell reject with checkCell.
Outcome<Cell> makeCell(CrystalSystem system, const CellParameters& parameters);
// The direct lattice rows alone, as makeCell builds them.
Mat33 directLatticeOf(const CellParameters& parameters);
// The reciprocal metric of a non-singular direct lattice, as makeCell builds
// it; a singular lattice has none.
Outcome<Mat33> reciprocalMetricOf(const Mat33& direct);
// The direct metric A A^T of directLatticeOf's rows, as makeCell builds it
// (Angstrom^2): |d|^2 = d^T G d for a fractional d.
Mat33 directMetricOf(const CellParameters& parameters);
// The volume of a cell in cubic Angstrom, as makeCell finds it: the product of
// the lengths for the orthogonal systems, else the triple product of the rows
// directLatticeOf builds.
double cellVolume(CrystalSystem system, const CellParameters& parameters);

// The cell lengths the program takes, Angstrom: beyond them no crystal lies,
// and sums over such a cell would lose their meaning (or overflow).
constexpr double SHORTEST_CELL_LENGTH = 1e-3;
constexpr double LONGEST_CELL_LENGTH = 1e4;

// An empty text for a cell whose lengths lie between the two above and whose
// angles make a real cell; otherwise what is wrong with it.
std::string checkCell(const CellParameters& parameters);
// The same for the lengths alone, and for the angles alone.
std::string checkCellLength(double length);
std::string checkCellAngles(const CellParameters& parameters);

} // namespace xtalyx
