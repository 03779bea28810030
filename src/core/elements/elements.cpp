#include "elements/elements.h"

#include <utility>

#include "files/files.h"
#include "text/text.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace xtalyx {

namespace {

// Longest stretch of a line thrown away at once.
constexpr int32_t LINE_DISCARD_LIMIT = 32535;

void discardRestOfFileLine(std::istream& file) {
    file.ignore(LINE_DISCARD_LIMIT, '\n');
}

// Moves past the header to the first entry; false when the file has none.
bool skipHeader(std::istream& file, std::string& word) {
    while (file >> word) {
        if (word == "H") {
            return true;
        }
    }
    return false;
}

// Searches line by line for a line that begins with the symbol.
bool findEntry(std::istream& file, std::string& word, const std::string& symbol) {
    while (word != symbol) {
        discardRestOfFileLine(file);
        if (!(file >> word)) {
            return false;
        }
    }
    return true;
}

bool readNumbers(std::istream& file, double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(file >> values[i])) {
            return false;
        }
    }
    return true;
}

// The entry after its symbol: the mass on the symbol's line, nine
// scattering-factor coefficients, then f' and f'' for each reference line.
bool readEntry(std::istream& file, ElementRecord& entry) {
    if (!(file >> entry.mass) || !(entry.mass > 0) || !std::isfinite(entry.mass)) {
        return false; // no atom has a mass that is not positive
    }
    discardRestOfFileLine(file);
    if (!readNumbers(file, entry.coefficients, 9)) {
        return false;
    }
    // a1 + a2 + a3 + a4 + c, the scattering factor at zero angle, made whole.
    double electrons = 0;
    for (int i = 0; i < 9; i += 2) {
        electrons += entry.coefficients[i];
    }
    const double rounded = electrons + 0.5;
    if (!(rounded > INT32_MIN && rounded < INT32_MAX)) {
        return false; // no atom has such a count; it would not fit the conversion
    }
    entry.electrons = static_cast<double>(static_cast<int32_t>(rounded));
    for (DispersionCorrection& pair : entry.reference) {
        if (!(file >> pair.fPrime >> pair.fDoublePrime)) {
            return false;
        }
    }
    const GridRead grid = readDispersionGrid(file, entry.grid);
    if (grid != GridRead::read) {
        return grid == GridRead::absent;
    }
    return readAbsorptionEdges(file, entry.edges) != EdgesRead::damaged;
}

} // namespace

LookupError lookupErrorOf(const FileError& error) {
    return readerFault<LookupError>(error.fault);
}

Outcome<ElementRecord, LookupError> lookUpElement(const std::string& path,
                                                  const std::string& symbol) {
    using Result = Outcome<ElementRecord, LookupError>;
    const Outcome<std::unique_ptr<std::istream>, FileError> opened =
        openRegularFile(path, MOST_DATA_FILE_BYTES);
    if (!opened) {
        return Result::failure(lookupErrorOf(opened.error()));
    }
    std::istream& file = **opened;
    std::string word;
    if (!skipHeader(file, word)) {
        return Result::failure(LookupError::NoElementData);
    }
    if (!findEntry(file, word, symbol)) {
        return Result::failure(LookupError::UnknownElement);
    }
    ElementRecord entry;
    entry.symbol = symbol;
    if (!readEntry(file, entry)) {
        return Result::failure(LookupError::BadData);
    }
    return entry;
}

std::string dispersionSource(const std::string& path) {
    const Outcome<std::unique_ptr<std::istream>, FileError> opened =
        openRegularFile(path, MOST_DATA_FILE_BYTES);
    if (!opened) {
        return std::string();
    }
    const std::string tag = DISPERSION_SOURCE_TAG;
    std::string line;
    while (std::getline(**opened, line)) {
        if (line.compare(0, tag.size(), tag) == 0) {
            return trimmed(line.substr(tag.size()));
        }
        if (line == "H" || line.compare(0, 2, "H ") == 0) {
            break; // the first entry: the header is over
        }
    }
    return std::string();
}

std::string describe(LookupError error, const std::string& symbol, const std::string& path) {
    switch (error) {
    case LookupError::CannotOpen:
        return "cannot open the atomic data file " + path;
    case LookupError::NotRegularFile:
        return "the atomic data file " + path + " is not a regular file";
    case LookupError::TooLarge:
        return "the atomic data file " + path + " has more than " +
               std::to_string(MOST_DATA_FILE_BYTES) + " bytes";
    case LookupError::NoElementData:
        return "no element data in " + path;
    case LookupError::UnknownElement:
        return symbol + " is not in " + path;
    case LookupError::BadData:
        break;
    }
    return "bad data for " + symbol + " in " + path;
}

std::string fileSymbol(std::string symbol) {
    return upperCase(std::move(symbol));
}

} // namespace xtalyx
