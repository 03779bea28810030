#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>

#include "console/chooser.h"
#include "console/prompt.h"
#include "emission/emission.h"

namespace xtalyx {

namespace {

// Four entries a line, each padded to its field but the last of a line. The
// left adjustment set here is never removed: later output inherits it.
void showWavelengthTable() {
    std::cout << "Known wavelengths [A]:";
    std::cout.setf(std::ios::left);
    for (int i = 0; i < WavelengthTable::ROW_COUNT; ++i) {
        if (i % 4 == 0) {
            std::cout << '\n';
        }
        std::cout << std::setw(9) << WavelengthTable::names[i] << "=";
        if (i % 4 != 3) {
            std::cout << std::setw(10);
        }
        std::cout << WavelengthTable::wavelengths[i];
    }
    std::cout << '\n';
}

// A word that is a decimal number as a whole (strtod rules, without the
// hexadecimal, infinity and not-a-number forms strtod also takes); false for
// anything else.
bool parseWholeNumber(const std::string& word, double& value) {
    if (word.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return false;
    }
    const char* begin = word.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && end == begin + word.size();
}

// A wavelength (Angstrom) whose photon energy is finite too, and within what
// the refraction mode can square without overflow.
bool usableWavelength(double wavelength, double hc) {
    return wavelength >= 0 && wavelength <= LONGEST_WAVELENGTH && std::isfinite(hc / wavelength);
}

} // namespace

double chooseWavelength(double hc) {
    showWavelengthTable();
    for (;;) {
        std::cout << "Choose wavelength (string from the above list or positive value [A]) or\n"
                     "       energy (negative value [eV]): ";
        const std::string word = readWord();
        double value = 0;
        if (parseWholeNumber(word, value)) {
            // A negative number is a photon energy in eV.
            const double wavelength = value < 0 ? hc / -value : value;
            if (usableWavelength(wavelength, hc) || wavelength == 0) {
                return wavelength;
            }
        }
        const int row = findEmissionLine(word);
        if (row >= 0) {
            return WavelengthTable::wavelengths[row];
        }
        std::cout << "Unknown. Try again.\n";
    }
}

double choosePositiveWavelength(const char* refusal, double hc) {
    double wavelength = chooseWavelength(hc);
    while (!(wavelength > 0)) {
        std::cout << refusal;
        wavelength = chooseWavelength(hc);
    }
    return wavelength;
}

} // namespace xtalyx
