#pragma once

#include <array>
#include <string>
#include <vector>

#include "elements/elements.h"
#include "outcome/outcome.h"

namespace xtalyx {

// Scattering-factor coefficients of ions, from the file ions.dat that lies
// beside the atomic data file (data/make_ions.py: International Tables for
// Crystallography Vol. C, Table 6.1.1.4). A line is the ion's symbol, as
// "LA3+" or "O1-", then a1 b1 a2 b2 a3 b3 a4 b4 c; lines from # on are
// comments.
constexpr const char* ION_DATA_FILE = "ions.dat";

// "LA3+" for La with charge +3, "O2-" for O with -2, "CL1-" for Cl with -1.
std::string ionSymbol(const std::string& element, int charge);

// The ion data file beside the atomic data file at `atomDataPath`.
std::string ionDataBeside(const std::string& atomDataPath);

// An ion the table lacks keeps its charge (f0 at s = 0 is Z - q): its f0 is
// the neutral atom's with the electrons it lost taken away, or those it
// gained added, each as a Slater-type orbital (J. C. Slater, Phys. Rev. 36
// (1930) 57: effective quantum number n* 1, 2, 3, 3.7, 4.0, 4.2 for n = 1 to
// 6 and beyond, exponent (Z - S) / n* bohr^-1 with Slater's screening S), the
// form of the kappa formalism with kappa = 1 (P. Coppens et al., Acta Cryst.
// A35 (1979) 63: f = f_atom - q f_valence). The neutral configuration fills
// the subshells in Madelung's order (n + l, then n); a cation loses the
// electrons of the highest n first, and within it of the highest l (4s before
// 3d), and an anion fills the next subshell of that order. The terms to add
// to the neutral atom's f0; none for charge 0 and for a cation of more than
// its z electrons.
std::vector<OrbitalTerm> ionChargeTerms(int z, int charge);

// The nine coefficients of the ion `symbol` (as ionSymbol writes it).
// UnknownElement when the file has no such ion, NoElementData when it has
// no entry at all.
Outcome<std::array<double, 9>, LookupError> lookUpIon(const std::string& path,
                                                      const std::string& symbol);

} // namespace xtalyx
