#pragma once

#include <string>
#include <vector>

#include "dispersion/dispersion.h"
#include "emission/emission.h"
#include "fprime/fprime.h"
#include "outcome/outcome.h"

namespace xtalyx {

// Electrons of one Slater-type orbital in a scattering factor: `electrons`
// (negative: taken away) of the density r^(2n-2) exp(-alpha r), n the
// effective principal quantum number (elements/ions.h).
struct OrbitalTerm {
    double electrons = 0;
    double effectiveN = 1;
    double alpha = 1; // 1/Angstrom
};

// One element of the atomic data file.
struct ElementRecord {
    std::string symbol; // as in the file: upper case
    double mass = 0;    // relative atomic mass
    // a1 b1 a2 b2 a3 b3 a4 b4 c: f0(s) = sum ai exp(-bi s^2) + c, s in 1/Angstrom
    // (International Tables for Crystallography Vol. C, 6.1.1.4).
    double coefficients[9] = {};
    double electrons = 0; // a1 + a2 + a3 + a4 + c made whole: f0 at s = 0
    // Added to f0(s): the charge of an ion the table of ions lacks, kept in
    // the orbitals it leaves or fills (elements/ions.h); none for an atom.
    std::vector<OrbitalTerm> charge;
    // f', f'' at the reference lines, in the order of REFERENCE_LINE_NAMES.
    DispersionCorrection reference[REFERENCE_LINE_COUNT];
    // f', f'' on a grid of photon energies, where the entry has one.
    std::vector<DispersionPoint> grid;
    // The absorption edges inside the grid's span, when the entry names them.
    std::vector<AbsorptionEdge> edges;
    // Where grid and edges come from: the file's own (Cromer-Liberman), or
    // another source's with a user's table (elements/scattering.h, takeFPrime).
    FPrimeOrigin fprime;
};

enum class LookupError {
    CannotOpen,     // the file cannot be opened
    NotRegularFile, // a directory, a device or a pipe
    TooLarge,       // more than MOST_DATA_FILE_BYTES (files/files.h)
    NoElementData,  // the file holds no lone word H that starts the data
    UnknownElement, // no line begins with the symbol
    BadData,        // the entry ends early, has a word that is no number, a damaged grid
                    // or a damaged edge line
};

struct FileError; // files/files.h

// Why a data file could not be read, as a look-up's error.
LookupError lookupErrorOf(const FileError& error);

// What went wrong, as a phrase for a message: "cannot open the atomic data
// file PATH", "no element data in PATH", "SYMBOL is not in PATH", "bad data
// for SYMBOL in PATH" (`symbol` as the message should show it).
std::string describe(LookupError error, const std::string& symbol, const std::string& path);

// Looks one element up by its symbol (compared exactly: give it in upper
// case). An entry is its symbol first on a line, the mass on that line, then
// nine coefficients and ten dispersion numbers in any arrangement over lines,
// then optionally the energy grid, begun by its marker line, and the line of
// its edges (dispersion/dispersion.h). Whatever else follows the tenth number
// is passed over, as readers of the classic layout do.
Outcome<ElementRecord, LookupError> lookUpElement(const std::string& path,
                                                  const std::string& symbol);

// What the file's header says its f' and f'' come from: the rest of the line
// that begins with DISPERSION_SOURCE_TAG before the first entry, trimmed;
// empty when there is none or the file cannot be read.
inline constexpr char DISPERSION_SOURCE_TAG[] = "# f' f'' source:";
std::string dispersionSource(const std::string& path);

// A symbol as the data file spells it, upper case: Ga -> GA.
std::string fileSymbol(std::string symbol);

} // namespace xtalyx
