#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "structure/structure.h"

namespace xtalyx {

// The crystal library: a directory of CIF files, one a crystal, and a file
// `index` naming them, a line each: the name (the file is <name>.cif), then
// other names it goes by ("Al2O3 sapphire corundum"), then optionally its
// listing (LibraryListing). Blank lines and lines from # on are ignored.
constexpr const char* CRYSTAL_INDEX = "index";

// What the index says of a crystal after its names, " | Al12 O18 | R -3 c:H |
// 167 | 4.7588 4.7588 12.992 90 90 120": its cell content (as chemicalFormula
// writes it), space group and number, and cell, as its CIF gives them; so
// that a listing of the library reads no CIF.
struct LibraryListing {
    std::string formula;
    std::string spaceGroup; // Hermann-Mauguin with its setting
    int spaceGroupNumber = 0;
    CellParameters cell;
    std::optional<double> cellTemperature; // K, where the index gives it
};

struct LibraryEntry {
    std::string name;                 // "Al2O3"
    std::vector<std::string> aliases; // "sapphire", "corundum"
    std::string listing;              // the index's text after the names, from the first '|'
};

// The entry's listing; none where the index has none, or one that cannot be read.
std::optional<LibraryListing> listingOf(const LibraryEntry& entry);

// The density of a listing's cell content in its cell, g/cm^3; none where
// its formula names no element or no count.
std::optional<double> listingDensity(const LibraryListing& listing);

// The entries of the library in `directory`, in the order of its index.
Outcome<std::vector<LibraryEntry>> crystalLibrary(const std::string& directory);
// The entry a name or alias (case-insensitive) stands for; the failure says
// that the library has no such name.
Outcome<LibraryEntry> findEntry(const std::vector<LibraryEntry>& library, const std::string& name);
// The entry a name or alias (case-insensitive) stands for, read from its CIF.
Outcome<Structure> loadCrystal(const std::string& directory, const std::string& name);
// An entry of the library's index, read from its CIF.
Outcome<Structure> loadEntry(const std::string& directory, const LibraryEntry& entry);

} // namespace xtalyx
