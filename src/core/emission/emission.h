#pragma once

#include <optional>
#include <string>

namespace xtalyx {

// The built-in characteristic emission lines, in display order.
// Wavelengths in Angstrom as tabulated for X-ray crystallography (J. A.
// Bearden, Rev. Mod. Phys. 39 (1967) 78; Cu, Mo and Ag K-alpha1 as in
// International Tables for Crystallography Vol. C (2004), Table 4.2.2.1).
// The plain K-alpha rows are the weighted means (K-alpha1 + r K-alpha2) / (1 + r),
// r = KALFA2_TO_KALFA1_INTENSITY.
struct WavelengthTable {
    static constexpr int ROW_COUNT = 19;
    static const char* const names[ROW_COUNT];
    static const double wavelengths[ROW_COUNT]; // Angstrom
};

// The intensity of K-alpha2 over that of K-alpha1, 1/2: the statistical weights
// 2j + 1 of the 2p1/2 and 2p3/2 holes (2 against 4), the weight of the table's
// K-alpha means and of the half-scale K-alpha2 of W. A. Rachinger, J. Sci.
// Instrum. 25 (1948) 254 (International Tables Vol. C (2004) 2.3.3.2).
constexpr double KALFA2_TO_KALFA1_INTENSITY = 0.5;

// The rows of the K-alpha1 and K-alpha2 lines of one element.
struct KalfaDoublet {
    int alpha1 = -1;
    int alpha2 = -1;
};
// The doublet a K-alpha row (Kalfa1, Kalfa or Kalfa2) belongs to; none for
// another line, or when the table lacks the element's Kalfa1 or Kalfa2.
std::optional<KalfaDoublet> kalfaDoubletOf(int row);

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
