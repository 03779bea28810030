#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "console/console.h"

const char* const WavelengthTable::names[ROW_COUNT] = {
    "Ti-Kalfa1", "Cr-Kalfa1", "Fe-Kalfa1", "Co-Kalfa1", "Cu-Kalfa2", "Cu-Kalfa",  "Cu-Kalfa1",
    "Cu-Kbeta1", "Mo-Kalfa2", "Mo-Kalfa",  "Mo-Kalfa1", "Mo-Kbeta1", "Ag-Kalfa2", "Ag-Kalfa",
    "Ag-Kalfa1", "Ag-Kbeta2", "Ta-Kalfa1", "W-Kalfa1",  "Au-Kalfa1"};

const double WavelengthTable::wavelengths[ROW_COUNT] = {
    /*Ti-Kalfa1*/ 2.74851,  /*Cr-Kalfa1*/ 2.28962,  /*Fe-Kalfa1*/ 1.93597,
    /*Co-Kalfa1*/ 1.788965, /*Cu-Kalfa2*/ 1.54439,  /*Cu-Kalfa*/ 1.541838,
    /*Cu-Kalfa1*/ 1.540562, /*Cu-Kbeta1*/ 1.392218, /*Mo-Kalfa2*/ 0.71359,
    /*Mo-Kalfa*/ 0.711445,  /*Mo-Kalfa1*/ 0.7093,   /*Mo-Kbeta1*/ 0.632288,
    /*Ag-Kalfa2*/ 0.563798, /*Ag-Kalfa*/ 0.561603,  /*Ag-Kalfa1*/ 0.559408,
    /*Ag-Kbeta2*/ 0.497069, /*Ta-Kalfa1*/ 0.215947, /*W-Kalfa1*/ 0.20901,
    /*Au-Kalfa1*/ 0.180195};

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

// A word that is a number as a whole (strtod rules); false for anything else.
bool parseWholeNumber(const std::string& word, double& value) {
    const char* begin = word.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && end == begin + word.size();
}

bool findLine(std::string word, double& wavelength) {
    toLowerInPlace(word);
    for (int i = 0; i < WavelengthTable::ROW_COUNT; ++i) {
        std::string name = WavelengthTable::names[i];
        if (toLowerInPlace(name) == word) {
            wavelength = WavelengthTable::wavelengths[i];
            return true;
        }
    }
    return false;
}

} // namespace

double chooseWavelength() {
    showWavelengthTable();
    for (;;) {
        std::cout << "Choose wavelength (string from the above list or positive value [A]) or\n"
                     "       energy (negative value [eV]): ";
        const std::string word = readWord();
        double value = 0;
        if (parseWholeNumber(word, value)) {
            // A negative number is a photon energy in eV.
            return value < 0 ? -HC_EV_ANGSTROM / value : value;
        }
        if (findLine(word, value)) {
            return value;
        }
        std::cout << "Unknown. Try again.\n";
    }
}

double choosePositiveWavelength(const char* refusal) {
    double wavelength = chooseWavelength();
    while (!(wavelength > 0)) {
        std::cout << refusal;
        wavelength = chooseWavelength();
    }
    return wavelength;
}
