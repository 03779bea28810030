#pragma once

#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "structure/structure.h"

namespace xtalyx {

// The crystal library: a directory of CIF files, one a crystal, and a file
// `index` naming them, a line each: the name (the file is <name>.cif), then
// other names it goes by ("Al2O3 sapphire corundum"). Blank lines and lines
// from # on are ignored.
constexpr const char* CRYSTAL_INDEX = "index";

struct LibraryEntry {
    std::string name;                 // "Al2O3"
    std::vector<std::string> aliases; // "sapphire", "corundum"
};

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
