#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "cell/geometry.h"
#include "console/output.h"
#include "console/prompt.h"
#include "lattice/geometry.h"
#include "lattice/lattice.h"
#include "modes/dialogue.h"
#include "modes/modes.h"
#include "units/units.h"

namespace xtalyx {

namespace {

const char* const RULE = "===================================================";

// Beyond this precision no double shows another digit: its exact decimal
// expansion has at most 1074 digits after the point and 767 significant ones.
// The C library takes minutes over a precision near 2^31, so the stream gets
// at most this much; the output is the same.
constexpr int32_t LARGEST_USEFUL_PRECISION = 1500;

void setAnglePrecision(int32_t precision) {
    std::cout.precision(std::min(precision, LARGEST_USEFUL_PRECISION));
}

struct Plane {
    int32_t h, k, l;
};

struct AngleModeState {
    Plane first{0, 0, 1};
    Plane second{1, 0, 0};
    int32_t precision = 5;
};

// The acute angle between the planes, in degrees.
double foldedAngleDegrees(const Plane& p, const Miller& q) {
    return foldedToAcute(angleBetweenPlanes(p.h, p.k, p.l, q.h, q.k, q.l) * RAD_TO_DEG, 180);
}

// 64 bits hold the negation of every 32-bit index.
Miller widened(const Plane& p) {
    return {p.h, p.k, p.l};
}

std::ostream& operator<<(std::ostream& out, const Miller& p) {
    return out << p.h << ' ' << p.k << ' ' << p.l;
}

int64_t magnitude(int32_t index) {
    return index < 0 ? -static_cast<int64_t>(index) : index;
}

void showHeader(const AngleModeState& state) {
    std::cout << "\n" << RULE << "\n" << RULE << "\n";
    std::cout << "All angles between (" << widened(state.first) << ") "
              << "and (+-" << magnitude(state.second.h) << " +-" << magnitude(state.second.k)
              << " +-" << magnitude(state.second.l) << ")\n";
}

// Signs -1 then +1, H outermost; a zero index has only the + variant.
void showSignVariants(const AngleModeState& state) {
    for (const Miller& variant : signVariants(widened(state.second))) {
        // Cut, not rounded, after the ninth decimal place.
        const double angle = std::floor(foldedAngleDegrees(state.first, variant) * 1e9) * 1e-9;
        std::cout << "\t angle with (" << variant << "):\t";
        setAnglePrecision(state.precision);
        std::cout << angle << " deg\n";
    }
}

void showMenu(const AngleModeState& state, double angleBetween) {
    std::cout << RULE << "\n1 ... change plane (H1 K1 L1) = (" << widened(state.first) << ")"
              << "\n2 ... change plane (H2 K2 L2) = (" << widened(state.second) << ")"
              << "\n        => angle between them = ";
    setAnglePrecision(state.precision);
    std::cout << angleBetween << " deg"
              << "\nP ... set precision: " << state.precision << "\nX ... exit\n"
              << "\n  Your choice, please: ";
}

void askPlane(Plane& plane) {
    std::cout << "New indices: ";
    readPlaneIndices(plane.h, plane.k, plane.l);
}

} // namespace

void interplanarAngleMode() {
    buildReciprocalMetric();
    AngleModeState state;
    for (;;) {
        std::cin.clear();
        showHeader(state);
        showSignVariants(state);
        showMenu(state, foldedAngleDegrees(state.first, widened(state.second)));
        switch (std::toupper(static_cast<unsigned char>(readMenuCharacter()))) {
        case '1':
            askPlane(state.first);
            break;
        case '2':
            askPlane(state.second);
            break;
        case 'P':
            std::cout << "Precision: ";
            readNonNegativeInteger(state.precision);
            break;
        case 'X':
            endRun(0);
        default:
            break; // any other character shows the screen again
        }
    }
}

} // namespace xtalyx
