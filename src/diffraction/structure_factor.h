#pragma once

#include <complex>
#include <string>
#include <vector>

#include "cell/geometry.h"
#include "elements/elements.h"

namespace xtalyx {

// Structure factors of a cell whose atoms are all listed (the space group
// already applied). Conventions of doc/physics.md, after
// International Tables for Crystallography Vol. C (2004) 6.1 and
// Als-Nielsen & McMorrow, Elements of Modern X-ray Physics (2nd ed.) ch. 5:
//   F_h = sum_j f_j exp(+2 pi i h.x_j),
//   f_j = (f0(s) + f' + i f'') occupancy exp(-B s^2),  s = sin(theta)/lambda = 1/(2d).

// An element of the cell with its dispersion corrections at the photon energy.
// An ion's record holds the ion's nine coefficients and its neutral atom's f', f''.
struct AtomType {
    ElementRecord element;
    DispersionCorrection dispersion; // f', f'' in electrons
    int charge = 0;                  // of an ion whose coefficients the record holds
};

// One atom of the full cell.
struct CellAtom {
    int type = 0;               // index into CellScatterers::types
    double x = 0, y = 0, z = 0; // fractional coordinates
    double occupancy = 1;
    double bIso = 0; // isotropic displacement B = 8 pi^2 U, Angstrom^2
};

struct CellScatterers {
    std::vector<AtomType> types;
    std::vector<CellAtom> atoms;
};

// Atoms that scatter alike: one type, one occupancy, one B. Their common
// factor is computed once a reflection.
struct ScattererGroup {
    int type = 0;
    double occupancy = 1;
    double bIso = 0;
    std::vector<int> atoms; // indices into CellScatterers::atoms
};

// Empty when every atom names an existing type and has finite coordinates,
// occupancy and B; otherwise what is wrong (the functions below assume it).
std::string checkCellContents(const CellScatterers& cell);

// Groups in the order each (type, occupancy, B) first appears.
std::vector<ScattererGroup> groupScatterers(const CellScatterers& cell);

// What one group contributes at a reflection, for a report.
struct GroupScattering {
    int type = 0;
    double occupancy = 1;
    double bIso = 0;
    int atomCount = 0;
    double f0 = 0; // f0(s) from the nine coefficients
    DispersionCorrection dispersion;
    double debyeWaller = 1; // exp(-B s^2)
    std::complex<double> f; // (f0 + f' + i f'') occupancy exp(-B s^2)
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
// as structureFactor, with the phases from tables of exp(2 pi i n x) per
// atom and axis, so a term costs two complex products instead of a sine and
// a cosine.
struct StructureFactorPair {
    std::complex<double> fh, fhbar;
};
std::vector<StructureFactorPair> structureFactors(const CellScatterers& cell,
                                                  const std::vector<Miller>& hkl,
                                                  const std::vector<double>& s);

} // namespace xtalyx
