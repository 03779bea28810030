#include "lattice/lattice.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "console/console.h"
#include "linalg/linalg.h"

// Defined in this order so that they are released in the reverse order at exit.
Matrix directLattice(3, 3);
Matrix reciprocalLattice(3, 3);
Matrix reciprocalMetric(3, 3);

std::string crystalSystemLine;
std::string latticeParametersLine;

namespace {

struct CrystalSystem {
    char key;
    const char* name;
};

const CrystalSystem CRYSTAL_SYSTEMS[] = {
    {'c', "Cubic"},      {'t', "Tetragonal"}, {'o', "Orthorombic"}, {'h', "Hexagonal"},
    {'m', "Monoclinic"}, {'r', "Trigonal"},   {'i', "Triclinic"},
};

const CrystalSystem* findCrystalSystem(char key) {
    for (const CrystalSystem& system : CRYSTAL_SYSTEMS) {
        if (system.key == key) {
            return &system;
        }
    }
    return nullptr;
}

// The menu comes again, without a message, for every character that is no key.
const CrystalSystem& chooseCrystalSystem() {
    for (;;) {
        std::cout << "Please choose crystal system: *\n"
                  << "  Cubic       Tetragonal  Orthorombic  Hexagonal \n"
                  << "  Monoclinic  tRigonal    trIclinic:   ";
        const char key =
            static_cast<char>(std::tolower(static_cast<unsigned char>(readMenuCharacter())));
        if (const CrystalSystem* system = findCrystalSystem(key)) {
            return *system;
        }
    }
}

bool keyIn(char key, const char* keys) {
    return std::strchr(keys, key) != nullptr;
}

struct CellParameters {
    double a, b, c;
    double alfa, beta, gamma; // degrees
};

void showCubicHint() {
    std::cout << "\tHint - some lattice parameters:\n"
              << "\tSi: " << 5.4309 << "  GaAs: " << 5.65325 << "  GaP:  5.4512  InP: 5.8688\n"
              << "\tGe: " << 5.6575 << "  AlAs: " << 5.662 << "    InAs: 6.0584\n";
}

double askParameter(const char* question) {
    std::cout << question;
    double value = 0;
    readPositiveReal(value);
    return value;
}

CellParameters askCellParameters(char key) {
    std::cout << "Enter lattice parameters (Angstroms, degrees):\n";
    if (key == 'c') {
        showCubicHint();
    }
    CellParameters p{};
    p.a = askParameter("a = ");
    p.alfa = p.beta = p.gamma = 90;
    p.b = p.c = p.a;
    if (keyIn(key, "imo")) {
        p.b = askParameter("b = ");
    }
    if (keyIn(key, "itmoh")) {
        p.c = askParameter("c = ");
    }
    if (keyIn(key, "ir")) {
        p.alfa = askParameter("alfa = ");
    }
    p.beta = p.gamma = p.alfa;
    if (key == 'i') {
        p.beta = askParameter("beta = ");
    }
    if (keyIn(key, "mi")) {
        p.gamma = askParameter("gamma = ");
    }
    if (key == 'h') {
        p.gamma = 120;
    }
    return p;
}

std::string formatParametersLine(const CellParameters& p) {
    // Six positive finite numbers of at most 12 characters each in %g form.
    char line[128];
    std::snprintf(line, sizeof line,
                  "a=%g A, b=%g A, c=%g A, alfa=%g deg, beta=%g deg, gama=%g deg", p.a, p.b, p.c,
                  p.alfa, p.beta, p.gamma);
    return line;
}

void echoParameters(const CellParameters& p) {
    std::cout << "\n"
              << crystalSystemLine << "\nLattice parameters: a=" << p.a << " A, b=" << p.b
              << " A, c=" << p.c << " A\n\t\t    alfa=" << p.alfa << " deg, beta=" << p.beta
              << " deg, gama=" << p.gamma << " deg\n";
}

// a along +x, b in the xy plane, c completing a right-handed frame. Impossible
// angles make the square root not-a-number, which flows through unreported.
void buildDirectLattice(const CellParameters& p) {
    const double alfa = p.alfa * DEG_TO_RAD;
    const double beta = p.beta * DEG_TO_RAD;
    const double gamma = p.gamma * DEG_TO_RAD;
    const double t = (std::cos(alfa) - std::cos(beta) * std::cos(gamma)) / std::sin(gamma);
    const double w = std::sqrt(1 - std::cos(beta) * std::cos(beta) - t * t);
    *directLattice.rows[0] = Vector(p.a, 0, 0);
    *directLattice.rows[1] = Vector(p.b * std::cos(gamma), p.b * std::sin(gamma), 0);
    *directLattice.rows[2] = Vector(p.c * std::cos(beta), p.c * t, p.c * w);
    // Removes the rounding residue of cos 90 deg so orthogonal cells stay orthogonal.
    zeroSmallEntries(directLattice, SNAP_TOLERANCE);
}

double productOfLengths(char key, const CellParameters& p) {
    switch (key) {
    case 'c':
        return p.a * p.a * p.a;
    case 't':
        return p.a * p.a * p.c;
    case 'o':
        return p.a * p.b * p.c;
    default:
        return 0;
    }
}

// Orthogonal cells take the product of the entered lengths; the others (and a
// product that underflowed to zero) the triple product of the built rows.
double cellVolume(char key, const CellParameters& p) {
    const double volume = productOfLengths(key, p);
    if (volume != 0) {
        return volume;
    }
    return static_cast<double>(
        dot(cross(*directLattice.rows[0], *directLattice.rows[1]), *directLattice.rows[2]));
}

void buildReciprocalLattice() {
    reciprocalLattice = inverse(directLattice);
    reciprocalLattice = transpose(reciprocalLattice);
    reciprocalLattice *= TWO_PI;
    zeroSmallEntries(reciprocalLattice, SNAP_TOLERANCE);
}

} // namespace

double enterLattice() {
    const CrystalSystem& system = chooseCrystalSystem();
    crystalSystemLine = std::string("Crystal system:\t") + system.name;
    const CellParameters parameters = askCellParameters(system.key);
    latticeParametersLine = formatParametersLine(parameters);
    echoParameters(parameters);
    buildDirectLattice(parameters);
    const double volume = cellVolume(system.key, parameters);
    buildReciprocalLattice();
    return volume;
}
