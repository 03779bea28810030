#include "atomdata/atomdata.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "console/console.h"

std::string atomDataPath;

namespace {

constexpr int COEFFICIENT_COUNT = 9;

// Reference lines of the file's dispersion pairs, as rows of the wavelength
// table: Cr-Kalfa1, Fe-Kalfa1, Cu-Kalfa1, Mo-Kalfa1, Ag-Kalfa1.
constexpr int REFERENCE_ROWS[] = {1, 2, 6, 10, 14};
constexpr int REFERENCE_COUNT = 5;

// Index of the pair of the nearest reference line; a wavelength exactly at a
// midpoint takes the shorter line.
int nearestReferencePair(double wavelength) {
    for (int pair = 0; pair + 1 < REFERENCE_COUNT; ++pair) {
        const double longer = WavelengthTable::wavelengths[REFERENCE_ROWS[pair]];
        const double shorter = WavelengthTable::wavelengths[REFERENCE_ROWS[pair + 1]];
        if (wavelength > (longer + shorter) / 2) {
            return pair;
        }
    }
    return REFERENCE_COUNT - 1;
}

void discardRestOfFileLine(std::ifstream& file) {
    file.ignore(PROMPT_DISCARD_LIMIT, '\n');
}

// Moves past the header to the first entry; false when the file has none.
bool skipHeader(std::ifstream& file, std::string& word) {
    while (file >> word) {
        if (word == "H") {
            return true;
        }
    }
    return false;
}

// Searches line by line for a line that begins with the symbol.
bool findEntry(std::ifstream& file, std::string& word, const std::string& symbol) {
    while (word != symbol) {
        discardRestOfFileLine(file);
        if (!(file >> word)) {
            return false;
        }
    }
    return true;
}

struct ElementEntry {
    double atomicNumber;
    double atomicMass;
    double dispersion[2];
};

bool readNumbers(std::ifstream& file, double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(file >> values[i])) {
            return false;
        }
    }
    return true;
}

// The entry after its symbol: the mass on the symbol's line, nine
// scattering-factor coefficients, then f' and f'' for each reference line.
bool readEntry(std::ifstream& file, double wavelength, ElementEntry& entry) {
    if (!(file >> entry.atomicMass)) {
        return false;
    }
    discardRestOfFileLine(file);
    double coefficients[COEFFICIENT_COUNT];
    if (!readNumbers(file, coefficients, COEFFICIENT_COUNT)) {
        return false;
    }
    // a1 + a2 + a3 + a4 + c, the scattering factor at zero angle, made whole.
    double electrons = 0;
    for (int i = 0; i < COEFFICIENT_COUNT; i += 2) {
        electrons += coefficients[i];
    }
    const double rounded = electrons + 0.5;
    if (!(rounded > INT32_MIN && rounded < INT32_MAX)) {
        return false; // no atom has such a count; it would not fit the conversion
    }
    entry.atomicNumber = static_cast<double>(static_cast<int32_t>(rounded));
    double pairs[2 * REFERENCE_COUNT];
    const int pair = nearestReferencePair(wavelength);
    if (!readNumbers(file, pairs, 2 * pair + 2)) {
        return false;
    }
    entry.dispersion[0] = pairs[2 * pair];
    entry.dispersion[1] = pairs[2 * pair + 1];
    return true;
}

} // namespace

int readAtomicData(std::string& symbol, double& atomicNumber, double dispersion[2],
                   double wavelength, double& atomicMass) {
    std::ifstream file(atomDataPath);
    if (!file) {
        std::cout << "ERROR: cannot open " << atomDataPath << " !\n";
        std::exit(1);
    }
    std::string word;
    if (!skipHeader(file, word)) {
        std::cout << "ERROR: no element data in " << atomDataPath << " !\n";
        std::exit(1);
    }
    toUpperInPlace(symbol);
    if (!findEntry(file, word, symbol)) {
        std::cout << "ERROR: properties of your strange atom are unknown.\n";
        return 1;
    }
    ElementEntry entry{};
    if (!readEntry(file, wavelength, entry)) {
        std::cout << "ERROR: bad data for " << symbol << " in " << atomDataPath << " !\n";
        return 1;
    }
    atomicNumber = entry.atomicNumber;
    dispersion[0] = entry.dispersion[0];
    dispersion[1] = entry.dispersion[1];
    atomicMass = entry.atomicMass;
    return 0;
}
