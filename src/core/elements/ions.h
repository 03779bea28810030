#pragma once

#include <array>
#include <string>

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

// The nine coefficients of the ion `symbol` (as ionSymbol writes it).
// UnknownElement when the file has no such ion, NoElementData when it has
// no entry at all.
Outcome<std::array<double, 9>, LookupError> lookUpIon(const std::string& path,
                                                      const std::string& symbol);

} // namespace xtalyx
