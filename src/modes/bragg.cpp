#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "console/console.h"
#include "lattice/lattice.h"
#include "linalg/constants.h"
#include "modes/modes.h"

namespace {

// This mode throws the rest of the index line away with its own limit.
constexpr int32_t BRAGG_DISCARD_LIMIT = 32765;
// Separates real angles (at most pi/2) from NO_DIFFRACTION_ANGLE, in radians.
constexpr double NO_DIFFRACTION_THRESHOLD = 100;

void showReflection(double wavelength, int32_t h, int32_t k, int32_t l) {
    // (0 0 0) has no spacing; it shows as infinite rather than as an unset value.
    double d = std::numeric_limits<double>::infinity();
    const double angle = braggAngle(wavelength, h, k, l, d);
    std::cout << "Bragg angle for wavelength ";
    writeNumber(std::cout, wavelength) << " A (energy ";
    writeNumber(std::cout, HC_EV_ANGSTROM / wavelength) << " eV): ";
    if (angle < NO_DIFFRACTION_THRESHOLD) {
        writeNumber(std::cout, angle * RAD_TO_DEG) << " deg\n";
    } else {
        std::cout << "no diffraction\n";
    }
    std::cout << "inter-planar distance Dhkl = ";
    writeNumber(std::cout, d) << " A\n";
}

} // namespace

void braggAngleMode(double wavelength) {
    std::cout << "Remark: this calculates only the Bragg angle, not the extinction rules.\n";
    for (;;) {
        std::cin.clear();
        std::cout << "H K L = ";
        int32_t h = 0, k = 0, l = 0;
        readThreeIntegers(h, k, l);
        showReflection(wavelength, h, k, l);
        std::cout << "*** type L to choose another wavelength/energy, X to exit, otherwise "
                     "continue: ";
        discardRestOfLine(BRAGG_DISCARD_LIMIT);
        // The very next character, a bare line end included; the rest of its
        // line is what the next index prompt reads first.
        const int command = std::toupper(static_cast<unsigned char>(readRawCharacter()));
        if (command == 'X') {
            std::exit(0);
        }
        if (command == 'L') {
            wavelength = choosePositiveWavelength("\nERROR: wavelength must be positive.\n");
        }
    }
}
