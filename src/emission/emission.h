#pragma once

#include <string>

namespace xtalyx {

// The built-in characteristic emission lines, in display order.
// Wavelengths in Angstrom as tabulated for X-ray crystallography (J. A.
// Bearden, Rev. Mod. Phys. 39 (1967) 78; Cu, Mo and Ag K-alpha1 as in
// International Tables for Crystallography Vol. C (2004), Table 4.2.2.1).
// The plain K-alpha rows are the weighted means (2 K-alpha1 + K-alpha2) / 3.
struct WavelengthTable {
    static constexpr int ROW_COUNT = 19;
    static const char* const names[ROW_COUNT];
    static const double wavelengths[ROW_COUNT]; // Angstrom
};

// The row of a line by its name, letter case ignored; -1 when there is none.
int findEmissionLine(const std::string& name);
// The same, also by the other spellings in use: Cu-Kalpha1, Cu-Ka1, CuKa1,
// Cu-Kα1 for Cu-Kalfa1, Kb or Kβ for Kbeta; hyphens and blanks optional.
int findEmissionLineByAnySpelling(const std::string& name);

// The five lines at which the atomic data file gives its dispersion pairs, in
// the order of the pairs.
constexpr int REFERENCE_LINE_COUNT = 5;
extern const char* const REFERENCE_LINE_NAMES[REFERENCE_LINE_COUNT];
// Their rows in WavelengthTable, looked up by name.
int referenceLineRow(int pair);
// Their wavelengths in Angstrom.
double referenceLineWavelength(int pair);

} // namespace xtalyx
