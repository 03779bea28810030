// The crystal library: an index of names and one CIF a crystal.
#include <cctype>
#include <fstream>
#include <sstream>

#include "structure/cif.h"
#include "structure/library.h"
#include "text/text.h"

namespace xtalyx {

Outcome<std::vector<LibraryEntry>> crystalLibrary(const std::string& directory) {
    const std::string path = directory + "/" + CRYSTAL_INDEX;
    std::ifstream in(path);
    if (!in) {
        return Outcome<std::vector<LibraryEntry>>::failure(path + ": cannot open the file");
    }
    std::vector<LibraryEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        std::istringstream words(line.substr(0, hash));
        LibraryEntry entry;
        if (!(words >> entry.name)) {
            continue;
        }
        std::string alias;
        while (words >> alias) {
            entry.aliases.push_back(alias);
        }
        entries.push_back(entry);
    }
    if (in.bad()) {
        return Outcome<std::vector<LibraryEntry>>::failure(path + ": cannot read the file");
    }
    return entries;
}

Outcome<Structure> loadCrystal(const std::string& directory, const std::string& name) {
    Outcome<std::vector<LibraryEntry>> library = crystalLibrary(directory);
    if (!library) {
        return Outcome<Structure>::failure(library.error());
    }
    const std::string wanted = lowerCase(trimmed(name));
    for (const LibraryEntry& entry : *library) {
        bool match = lowerCase(entry.name) == wanted;
        for (const std::string& alias : entry.aliases) {
            match = match || lowerCase(alias) == wanted;
        }
        if (match) {
            return loadEntry(directory, entry);
        }
    }
    return Outcome<Structure>::failure("the crystal library has no '" + trimmed(name) + "'");
}

Outcome<Structure> loadEntry(const std::string& directory, const LibraryEntry& entry) {
    Outcome<Structure> structure = readCifFile(directory + "/" + entry.name + ".cif");
    if (structure) {
        structure->name = entry.name;
    }
    return structure;
}

std::string libraryBesideDataFile(const std::string& atomDataPath) {
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           "crystals";
}

} // namespace xtalyx
