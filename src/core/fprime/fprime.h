#pragma once

// Where f' and f'' come from: the tabulations the program carries, each on an
// energy grid in a data file beside the atomic data file, and a user's table
// of one element (a measured absorption spectrum and its Kramers-Kronig
// transform, say). Energies in eV, f' and f'' in electrons, f'' > 0 absorbing
// (Im chi0 < 0), as everywhere in the program. Sources and conventions:
// doc/physics.md, "Sources of f' and f''".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dispersion/dispersion.h"
#include "outcome/outcome.h"

namespace xtalyx {

enum class FPrimeSource {
    CromerLiberman, // the atomic data file's own grid (gemmi; Kissel's where gemmi is at fault)
    Chantler,       // Chantler 1995/2000 (xraydb), H-U
    Kissel,         // Kissel et al. 1995 (xraylib), H-Cf
    Henke,          // Henke et al. 1993 (periodictable), H-U, up to 30 keV
};

inline constexpr FPrimeSource FPRIME_SOURCES[] = {FPrimeSource::CromerLiberman,
                                                  FPrimeSource::Chantler, FPrimeSource::Kissel,
                                                  FPrimeSource::Henke};

// "cl", "chantler", "kissel", "henke": the words a user names a source by.
const char* fPrimeSourceWord(FPrimeSource source);
// The source a word names, letter case ignored; none for another word.
std::optional<FPrimeSource> fPrimeSourceOfWord(const std::string& word);
// "Cromer-Liberman", "Chantler", "Kissel", "Henke".
const char* fPrimeSourceName(FPrimeSource source);

// The data file of a source: the atomic data file itself for Cromer-Liberman,
// else fprime_chantler.dat, fprime_kissel.dat, fprime_henke.dat (made by
// data/make_fprime.py), which lie beside it.
const char* fPrimeDataFile(FPrimeSource source);
// The path of a source's data file beside the atomic data file at `atomDataPath`.
std::string fPrimeDataBeside(const std::string& atomDataPath, FPrimeSource source);

// f' f'' of one element from one tabulation's data file.
struct FPrimeTable {
    std::string symbol; // as the file writes it: upper case
    std::vector<DispersionPoint> grid;
    std::vector<AbsorptionEdge> edges;
    // The header's tag "# f' f'' above the grid: none": beyond the grid's
    // last energy the source has no data (Henke above 30 keV), and a value
    // there is refused. Otherwise the end values are taken, as below the grid.
    bool noDataAbove = false;
};

enum class FPrimeFault {
    CannotOpen,     // missing or unreadable
    NotRegularFile, // a directory, a device, a pipe
    TooLarge,       // larger than its limit (files/files.h)
    BadData,        // a source's data file is damaged
    UnknownElement, // a source's data file has no entry for the element
    BadTable,       // a user's table is malformed: the message names the line
};

struct FPrimeError {
    FPrimeFault fault = FPrimeFault::BadData;
    std::string message; // begins with the file's path
};

// The tag of a data file's header whose rest says what its values come from
// ("Chantler (xraydb 4.4.7)"): the atomic data file's tag (elements.h).
inline constexpr char FPRIME_ABOVE_GRID_TAG[] = "# f' f'' above the grid:";

// The entries of `symbols` (any letter case: "Cu", "CU") in the data file of
// a source at `path`, in the order asked, read in one pass. An entry is a
// line "SYMBOL Z" followed by a grid and its edges in the layout of the
// atomic data file (dispersion/dispersion.h); lines of other entries are
// passed over unparsed, and the reading stops once every symbol is found.
// An entry without a whole grid is BadData; a symbol without an entry
// UnknownElement (Chantler and Henke end at uranium).
Outcome<std::vector<FPrimeTable>, FPrimeError>
readFPrimeTables(const std::string& path, const std::vector<std::string>& symbols);

// --- A user's table ---------------------------------------------------------------

// f' f'' of one element as a user measured or computed them.
struct UserFPrimeTable {
    std::string symbol; // the element, as the user named it
    std::string path;
    std::vector<DispersionPoint> points; // two or more, energies ascending
};

// A user's table, read through files/files.h (a regular file of at most
// MOST_FPRIME_TABLE_BYTES): one row a line, energy [eV], f', f'' separated by blanks
// or commas; from '#' on a line is a comment; blank lines, and one line of
// column names (no word a number) before the first row, are passed over.
// Refused (BadTable, the message naming the line): a row of other than three
// numbers, a number that is not finite, an energy not positive or not above
// the one before, f'' < 0 (absorbing atoms have f'' > 0 in this program's
// sign), fewer than two rows.
Outcome<UserFPrimeTable, FPrimeError> readUserFPrimeTable(const std::string& path,
                                                          const std::string& symbol);

// A user's table is used within its energies, first to last inclusive; the
// chosen source elsewhere.
bool coversEnergy(const UserFPrimeTable& table, double energy);

// --- The choice of a command ----------------------------------------------------

// A user's table as a command names it (--fprime-table EL=FILE).
struct UserTableRequest {
    std::string symbol; // "Cu"
    std::string path;
};

// What f' f'' are taken from: one source for every element, and a user's
// table for some of them (one an element) within its energies.
struct FPrimeChoice {
    FPrimeSource source = FPrimeSource::CromerLiberman;
    std::vector<UserTableRequest> tables;
};

// The work of taking f' f'' for a calculation, for a command to weigh before
// it reads anything: each entry is a pass over at most its source's data file
// (some 0.3-0.7 MB, passed over unparsed up to the entry) and each user's table a
// read of at most MOST_FPRIME_TABLE_BYTES; each value a binary search on a grid.
struct FPrimeWork {
    std::size_t entries = 0;    // elements x sources other than Cromer-Liberman
    std::size_t userTables = 0; // tables read
    double values = 0;          // elements x sources x energies
};
FPrimeWork fPrimeWork(std::size_t elements, const std::vector<FPrimeSource>& sources,
                      std::size_t userTables, double energies);

// Where the f' f'' of an element in use come from (elements/elements.h keeps
// it with the grid and edges of the source).
struct FPrimeOrigin {
    FPrimeSource source = FPrimeSource::CromerLiberman;
    bool noDataAbove = false; // above its grid the source has no data
    std::optional<UserFPrimeTable> table;
};

} // namespace xtalyx
