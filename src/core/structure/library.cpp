// The crystal library: an index of names and one CIF a crystal.
#include <cctype>
#include <charconv>
#include <cmath>

#include "files/files.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// A whole decimal number, finite.
bool readDecimal(const std::string& text, double& x) {
    const char* first = text.data();
    const char* last = first + text.size();
    const std::from_chars_result read = std::from_chars(first, last, x);
    return first != last && read.ec == std::errc() && read.ptr == last && std::isfinite(x);
}

} // namespace

std::optional<LibraryListing> listingOf(const LibraryEntry& entry) {
    LibraryListing listing;
    // " | content | group | number | cell | temperature": an empty field first,
    // before the bar; an index without the cell's temperature still lists.
    const std::vector<std::string> fields = split(entry.listing, '|');
    if ((fields.size() != 5 && fields.size() != 6) || !trimmed(fields[0]).empty()) {
        return std::nullopt;
    }
    if (fields.size() == 6) {
        double t = 0;
        if (!readDecimal(trimmed(fields[5]), t) || !(t > 0)) {
            return std::nullopt;
        }
        listing.cellTemperature = t;
    }
    listing.formula = trimmed(fields[1]);
    listing.spaceGroup = trimmed(fields[2]);
    double number = 0;
    const std::vector<std::string_view> cell = wordsBeforeComment(fields[4]);
    double values[6] = {};
    if (listing.formula.empty() || listing.spaceGroup.empty() || cell.size() != 6 ||
        !readDecimal(trimmed(fields[3]), number) || number != std::floor(number) || number < 1 ||
        number > 230) {
        return std::nullopt;
    }
    for (int i = 0; i < 6; ++i) {
        if (!readDecimal(std::string(cell[static_cast<std::size_t>(i)]), values[i])) {
            return std::nullopt;
        }
    }
    listing.spaceGroupNumber = static_cast<int>(number);
    listing.cell = {values[0], values[1], values[2], values[3], values[4], values[5]};
    if (!checkCell(listing.cell).empty()) {
        return std::nullopt;
    }
    return listing;
}

std::optional<double> listingDensity(const LibraryListing& listing) {
    double mass = 0;
    for (std::string_view word : wordsBeforeComment(listing.formula)) {
        std::size_t letters = 0;
        while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters]))) {
            ++letters;
        }
        const double weight = atomicWeight(std::string(word.substr(0, letters)));
        double count = 1;
        if (letters < word.size() && !readDecimal(std::string(word.substr(letters)), count)) {
            return std::nullopt;
        }
        if (!(weight > 0 && count > 0)) {
            return std::nullopt;
        }
        mass += count * weight;
    }
    return massDensity(mass, cellVolume(CrystalSystem::Triclinic, listing.cell));
}

Outcome<std::vector<LibraryEntry>> crystalLibrary(const std::string& directory) {
    const std::string path = directory + "/" + CRYSTAL_INDEX;
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_LIBRARY_FILE_BYTES);
    if (!text) {
        return Outcome<std::vector<LibraryEntry>>::failure(text.error().message);
    }
    std::vector<LibraryEntry> entries;
    for (const std::string& line : split(*text, '\n')) {
        const std::string text = line.substr(0, line.find('#'));
        const std::size_t bar = text.find('|');
        const std::vector<std::string_view> words =
            wordsBeforeComment(std::string_view(text).substr(0, bar));
        if (words.empty()) {
            continue;
        }
        LibraryEntry entry;
        entry.name = std::string(words.front());
        entry.aliases.assign(words.begin() + 1, words.end());
        if (bar != std::string::npos) {
            entry.listing = text.substr(bar);
        }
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
