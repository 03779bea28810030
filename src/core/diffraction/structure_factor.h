#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "cell/geometry.h"
#include "elements/elements.h"
#include "math/math.h"

namespace xtalyx {

// Structure factors of a cell whose atoms are all listed (the space group
// already applied). Conventions of doc/physics.md, after
// International Tables for Crystallography Vol. C (2004) 6.1 and
// Als-Nielsen & McMorrow, Elements of Modern X-ray Physics (2nd ed.) ch. 5:
//   F_h = sum_j f_j exp(+2 pi i h.x_j),
//   f_j = (f0(s) + f' + i f'') occupancy T_j(h),  s = sin(theta)/lambda = 1/(2d),
// with the Debye-Waller factor T = exp(-B s^2) of an isotropic atom and
// T = exp(-h^T beta h), beta = 2 pi^2 U*, of an anisotropic one (Trueblood
// et al., Acta Cryst. A52 (1996) 770).

// An element of the cell with its dispersion corrections at the photon energy.
// An ion's record holds the ion's nine coefficients and its neutral atom's f', f''.
struct AtomType {
    ElementRecord element;
    DispersionCorrection dispersion; // f', f'' in electrons
    int charge = 0;                  // of an ion whose coefficients the record holds
};

// The exponent of an anisotropic Debye-Waller factor, exp(-h^T beta h) with
// h = (h k l): beta11 beta22 beta33 beta12 beta13 beta23 (dimensionless).
using DebyeWallerTensor = std::array<double, 6>;

// One atom of the full cell.
struct CellAtom {
    int type = 0;               // index into CellScatterers::types
    double x = 0, y = 0, z = 0; // fractional coordinates
    double occupancy = 1;
    double bIso = 0; // isotropic displacement B = 8 pi^2 U, Angstrom^2 (B_eq when anisotropic)
    bool anisotropic = false;
    DebyeWallerTensor beta{}; // of an anisotropic atom, for its own orientation
    // Of an atom the symmetry made: its site and operation in CellScatterers; -1 for none.
    int site = -1;
    int operation = -1;
};

// A site of the asymmetric unit, whose images under the operations are atoms
// of the cell.
struct CellSite {
    int type = 0;
    double x = 0, y = 0, z = 0;
    double occupancy = 1;
    double bIso = 0;
    bool anisotropic = false;
    DebyeWallerTensor beta{}; // of the site itself; an image R x + t has R beta R^T
};

// x' = R x + t / CellScatterers::translationDenominator (fractional).
struct CellOperation {
    std::array<std::array<int, 3>, 3> rotation{};
    std::array<int, 3> translation{};
};

struct CellScatterers {
    std::vector<AtomType> types;
    std::vector<CellAtom> atoms;
    // Optional: the sites and operations that made the atoms, so that sums
    // can run over the sites and the operations' phases.
    std::vector<CellSite> sites;
    std::vector<CellOperation> operations;
    int translationDenominator = 1;
    // Optional: the reciprocal metric G* (1/Angstrom^2, without 2 pi), with
    // which an isotropic B is the tensor beta = B G* / 4 (s^2 = h^T G* h / 4).
    std::optional<Mat33> reciprocalMetric;
};

// Atoms that scatter alike: one type, one occupancy, one B; anisotropic
// atoms of one site form a group of their own. Their common factor is
// computed once a reflection.
struct ScattererGroup {
    int type = 0;
    double occupancy = 1;
    double bIso = 0;
    bool anisotropic = false;
    std::vector<int> atoms; // indices into CellScatterers::atoms
};

// Empty when every atom names an existing type and has finite coordinates,
// occupancy and B and, where it names one, an existing site and operation;
// otherwise what is wrong (the functions below assume it).
std::string checkCellContents(const CellScatterers& cell);

// Groups in the order each (type, occupancy, B) first appears.
std::vector<ScattererGroup> groupScatterers(const CellScatterers& cell);

// What one group contributes at a reflection, for a report.
struct GroupScattering {
    int type = 0;
    double occupancy = 1;
    double bIso = 0;
    bool anisotropic = false;
    int atomCount = 0;
    double f0 = 0; // f0(s) from the nine coefficients
    DispersionCorrection dispersion;
    // exp(-B s^2); of an anisotropic group the mean of its atoms' factors.
    double debyeWaller = 1;
    std::complex<double> f; // (f0 + f' + i f'') occupancy debyeWaller
};

struct StructureFactor {
    Miller hkl;
    double s = 0;               // sin(theta)/lambda, 1/Angstrom
    std::complex<double> fh;    // F at h
    std::complex<double> fhbar; // F at -h
    std::vector<GroupScattering> groups;
};

// F_h and F_-h at s = sin(theta)/lambda (1/Angstrom; the caller's 1/(2d)).
StructureFactor structureFactor(const CellScatterers& cell, const Miller& hkl, double s);

// F_0: the same sum at h = 0, with f0(0) = a1 + a2 + a3 + a4 + c as the
// coefficients give it, not rounded to Z (the refraction mode's cell sums
// round it; the two F_0 differ by those few thousandths of an electron).
StructureFactor forwardStructureFactor(const CellScatterers& cell);

// A structure factor without the rounding residue of a sum that cancels:
// parts below 1e-12 of `scale` (|F_0|) become 0.
std::complex<double> withoutResidue(std::complex<double> f, double scale);

// F_h and F_-h of many reflections at once; s[i] belongs to hkl[i]. Same sum
// as structureFactor, in one of two ways:
// - over the atoms of the cell, reflections visited row by row (h k), with
//   the phases and Debye-Waller factors from tables per atom and index, so a
//   term costs a few products and no exponential;
// - over the sites and the point group's rotations, phases from tables per
//   site: h.(R x + t) = (R^T h).x + h.t, one term for the images a centring
//   translation relates (where every reflection has an integral phase for it).
// Each holds its tables for a block of atoms (or places) at a time, whose
// tables fit the cache: a term costs the same for a few atoms or many, and
// the memory stays that of a block. `Fastest` takes the one that needs
// fewer terms.
enum class StructureFactorSum { Fastest, CellAtoms, Sites };
struct StructureFactorPair {
    std::complex<double> fh, fhbar;
};
std::vector<StructureFactorPair>
structureFactors(const CellScatterers& cell, const std::vector<Miller>& hkl,
                 const std::vector<double>& s,
                 StructureFactorSum sum = StructureFactorSum::Fastest);

} // namespace xtalyx
