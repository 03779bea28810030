#include <cctype>
#include <cstdint>
#include <iostream>
#include <string>

#include "console/chooser.h"
#include "console/number_text.h"
#include "console/output.h"
#include "console/prompt.h"
#include "lattice/geometry.h"
#include "modes/dialogue.h"
#include "modes/modes.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// This mode throws the rest of the index line away with its own limit.
constexpr int32_t BRAGG_DISCARD_LIMIT = 32765;
// Separates real angles (at most pi/2) from NO_DIFFRACTION_ANGLE, in radians.
constexpr double NO_DIFFRACTION_THRESHOLD = 100;

// "Bragg angle for wavelength ... eV): ", the same for every plane at one wavelength.
std::string wavelengthPart(double wavelength) {
    return "Bragg angle for wavelength " + formatNumber(std::cout, wavelength) + " A (energy " +
           formatNumber(std::cout, classicEnergyFromWavelength(wavelength)) + " eV): ";
}

// The result lines, written in one piece; `text` is the caller's, so that
// its room is made once for all requests.
void showReflection(std::string& text, const std::string& wavelengthText, double wavelength,
                    int32_t h, int32_t k, int32_t l) {
    double d = 0; // (0 0 0), the one plane without a spacing, never comes here
    const double angle = braggAngle(wavelength, h, k, l, d);
    text.assign(wavelengthText);
    if (angle < NO_DIFFRACTION_THRESHOLD) {
        appendNumber(text, std::cout, angle * RAD_TO_DEG);
        text += " deg\n";
    } else {
        text += "no diffraction\n";
    }
    text += "inter-planar distance Dhkl = ";
    appendNumber(text, std::cout, d);
    text += " A\n*** type L to choose another wavelength/energy, X to exit, otherwise continue: ";
    std::cout << text;
}

} // namespace

void braggAngleMode(double wavelength) {
    std::cout << "Remark: this calculates only the Bragg angle, not the extinction rules.\n";
    // Nothing in this mode changes the stream's number format, so the
    // wavelength's text changes only with the wavelength.
    std::string wavelengthText = wavelengthPart(wavelength);
    std::string text;
    text.reserve(256);
    for (;;) {
        std::cin.clear();
        std::cout << "H K L = ";
        int32_t h = 0, k = 0, l = 0;
        readPlaneIndices(h, k, l);
        showReflection(text, wavelengthText, wavelength, h, k, l);
        discardRestOfLine(BRAGG_DISCARD_LIMIT);
        // The very next character, a bare line end included; the rest of its
        // line is what the next index prompt reads first.
        const int command = readAnswerAfterResult();
        if (command == 'L') {
            wavelength = choosePositiveWavelength("\nERROR: wavelength must be positive.\n");
            wavelengthText = wavelengthPart(wavelength);
        }
    }
}

} // namespace xtalyx
