#pragma once

#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// One element of a chemical formula and how many of its atoms there are.
struct FormulaPart {
    std::string symbol; // as written: a capital letter and up to two small ones
    double count = 0;   // positive; fractions allowed
};

// Reads a formula such as "GaAs", "Al2O3", "SiO2", "Si0.5Ge0.5" or
// "Ga 4 As 4": element symbols, each followed by an optional count (1 when
// left out), blanks allowed between them. A symbol given twice adds up, kept
// at its first place. The failure text says what is wrong, e.g.
// "a count of 0 for As: expected a positive number".
Outcome<std::vector<FormulaPart>> parseFormula(const std::string& text);

// The formula taken `units` times, e.g. the content of a cell of Z formula units.
std::vector<FormulaPart> scaleFormula(const std::vector<FormulaPart>& formula, double units);

// How many times `formula` makes up `content` (e.g. GaAs in Ga4As4: 4); a
// failure when the two hold other elements or not in the same proportions.
Outcome<double> formulaUnits(const std::vector<FormulaPart>& formula,
                             const std::vector<FormulaPart>& content);

} // namespace xtalyx
