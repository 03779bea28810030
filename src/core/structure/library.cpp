// The crystal library: an index of names and one CIF a crystal.
#include <cctype>

#include "files/files.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "text/text.h"

namespace xtalyx {

Outcome<std::vector<LibraryEntry>> crystalLibrary(const std::string& directory) {
    const std::string path = directory + "/" + CRYSTAL_INDEX;
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_LIBRARY_FILE_BYTES);
    if (!text) {
        return Outcome<std::vector<LibraryEntry>>::failure(text.error().message);
    }
    std::vector<LibraryEntry> entries;
    for (const std::string& line : split(*text, '\n')) {
        const std::vector<std::string_view> words = wordsBeforeComment(line);
        if (words.empty()) {
            continue;
        }
        LibraryEntry entry;
        entry.name = std::string(words.front());
        entry.aliases.assign(words.begin() + 1, words.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

Outcome<LibraryEntry> findEntry(const std::vector<LibraryEntry>& library, const std::string& name) {
    const std::string wanted = lowerCase(trimmed(name));
    for (const LibraryEntry& entry : library) {
        bool match = lowerCase(entry.name) == wanted;
        for (const std::string& alias : entry.aliases) {
            match = match || lowerCase(alias) == wanted;
        }
        if (match) {
            return entry;
        }
    }
    std::vector<std::string> names;
    for (const LibraryEntry& entry : library) {
        names.push_back(entry.name);
        names.insert(names.end(), entry.aliases.begin(), entry.aliases.end());
    }
    return Outcome<LibraryEntry>::failure("the crystal library has no '" + trimmed(name) + "'" +
                                          didYouMean(trimmed(name), names));
}

Outcome<Structure> loadCrystal(const std::string& directory, const std::string& name) {
    const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(directory);
    if (!library) {
        return Outcome<Structure>::failure(library.error());
    }
    const Outcome<LibraryEntry> entry = findEntry(*library, name);
    if (!entry) {
        return Outcome<Structure>::failure(entry.error());
    }
    return loadEntry(directory, *entry);
}

Outcome<Structure> loadEntry(const std::string& directory, const LibraryEntry& entry) {
    Outcome<Structure> structure = readCifFile(directory + "/" + entry.name + ".cif");
    if (structure) {
        structure->name = entry.name;
        structure->libraryEntry = entry.name;
    }
    return structure;
}

} // namespace xtalyx
