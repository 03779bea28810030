// The crystal library: an index of names and one CIF a crystal.
#include <cctype>
#include <fstream>
#include <sstream>

#include "structure/cif.h"
#include "structure/library.h"

namespace xtalyx {

namespace {

std::string lowered(const std::string& text) {
    std::string s = text;
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return std::string();
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

} // namespace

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
    const std::string wanted = lowered(trimmed(name));
    for (const LibraryEntry& entry : *library) {
        bool match = lowered(entry.name) == wanted;
        for (const std::string& alias : entry.aliases) {
            match = match || lowered(alias) == wanted;
        }
        if (match) {
            Outcome<Structure> structure = readCifFile(directory + "/" + entry.name + ".cif");
            if (structure) {
                structure->name = entry.name;
            }
            return structure;
        }
    }
    return Outcome<Structure>::failure("the crystal library has no '" + trimmed(name) + "'");
}

std::string libraryBesideDataFile(const std::string& atomDataPath) {
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           "crystals";
}

} // namespace xtalyx
