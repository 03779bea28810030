#include "lattice/lattice.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cell/cell.h"
#include "console/prompt.h"
#include "linalg/matrix3.h"

namespace xtalyx {

// Defined in this order so that they are released in the reverse order at exit.
Matrix directLattice(3, 3);
Matrix reciprocalLattice(3, 3);
Matrix reciprocalMetric(3, 3);

std::string crystalSystemLine;
std::string latticeParametersLine;

namespace {

// The menu letters, in the order of CrystalSystem.
const char MENU_KEYS[] = "ctohmri";

bool findCrystalSystem(char key, CrystalSystem& system) {
    for (int i = 0; MENU_KEYS[i] != '\0'; ++i) {
        if (MENU_KEYS[i] == key) {
            system = static_cast<CrystalSystem>(i);
            return true;
        }
    }
    return false;
}

// The menu comes again, without a message, for every character that is no key.
CrystalSystem chooseCrystalSystem() {
    for (;;) {
        std::cout << "Please choose crystal system: *\n"
                  << "  Cubic       Tetragonal  Orthorombic  Hexagonal \n"
                  << "  Monoclinic  tRigonal    trIclinic:   ";
        const char key =
            static_cast<char>(std::tolower(static_cast<unsigned char>(readMenuCharacter())));
        CrystalSystem system{};
        if (findCrystalSystem(key, system)) {
            return system;
        }
    }
}

void showCubicHint() {
    std::cout << "\tHint - some lattice parameters:\n"
              << "\tSi: " << 5.4309 << "  GaAs: " << 5.65325 << "  GaP:  5.4512  InP: 5.8688\n"
              << "\tGe: " << 5.6575 << "  AlAs: " << 5.662 << "    InAs: 6.0584\n";
}

// The dialogue's spelling of a free parameter.
std::string promptFor(const std::string& name) {
    return (name == "alpha" ? std::string("alfa") : name) + " = ";
}

bool isAngle(const char* name) {
    return std::strcmp(name, "a") != 0 && std::strcmp(name, "b") != 0 &&
           std::strcmp(name, "c") != 0;
}

// A length, asked again until it lies within the bounds of a cell.
double askCellLength() {
    double length = 0;
    for (;;) {
        readPositiveReal(length);
        const std::string wrong = checkCellLength(length);
        if (wrong.empty()) {
            return length;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: " << wrong << ". Try again: ";
    }
}

// The free parameters in the order of the system; angles that make no cell
// are refused and all of them asked again.
CellParameters askCellParameters(CrystalSystem system) {
    std::cout << "Enter lattice parameters (Angstroms, degrees):\n";
    if (system == CrystalSystem::Cubic) {
        showCubicHint();
    }
    double free[6] = {};
    bool anglesOnly = false;
    for (;;) {
        for (int i = 0; i < freeParameterCount(system); ++i) {
            const char* name = freeParameterName(system, i);
            if (anglesOnly && !isAngle(name)) {
                continue;
            }
            std::cout << promptFor(name);
            if (isAngle(name)) {
                readPositiveReal(free[i]);
            } else {
                free[i] = askCellLength();
            }
        }
        const CellParameters parameters = parametersFromFree(system, free);
        const std::string wrong = checkCellAngles(parameters);
        if (wrong.empty()) {
            return parameters;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: " << wrong << ". Try again:\n";
        anglesOnly = true;
    }
}

std::string formatParametersLine(const CellParameters& p) {
    // Six positive finite numbers of at most 12 characters each in %g form.
    char line[128];
    std::snprintf(line, sizeof line,
                  "a=%g A, b=%g A, c=%g A, alfa=%g deg, beta=%g deg, gama=%g deg", p.a, p.b, p.c,
                  p.alpha, p.beta, p.gamma);
    return line;
}

void echoParameters(const CellParameters& p) {
    std::cout << "\n"
              << crystalSystemLine << "\nLattice parameters: a=" << p.a << " A, b=" << p.b
              << " A, c=" << p.c << " A\n\t\t    alfa=" << p.alpha << " deg, beta=" << p.beta
              << " deg, gama=" << p.gamma << " deg\n";
}

} // namespace

Cell enterCell() {
    const CrystalSystem system = chooseCrystalSystem();
    crystalSystemLine = std::string("Crystal system:\t") + crystalSystemName(system);
    const CellParameters parameters = askCellParameters(system);
    latticeParametersLine = formatParametersLine(parameters);
    echoParameters(parameters);
    const Outcome<Cell> cell = makeCell(system, parameters);
    if (!cell) {
        directLattice = toMatrix(directLatticeOf(parameters));
        inverse(directLattice); // prints the singular-matrix message and ends the run
    }
    directLattice = toMatrix(cell->direct);
    reciprocalLattice = toMatrix(cell->reciprocal);
    return *cell;
}

double enterLattice() {
    return enterCell().volume;
}

double adoptCell(const Cell& cell) {
    crystalSystemLine = std::string("Crystal system:\t") + crystalSystemName(cell.system);
    latticeParametersLine = formatParametersLine(cell.parameters);
    directLattice = toMatrix(cell.direct);
    reciprocalLattice = toMatrix(cell.reciprocal);
    return cell.volume;
}

void buildReciprocalMetric() {
    // The lattice of the run is never singular: enterCell ended a singular one.
    reciprocalMetric = toMatrix(*reciprocalMetricOf(toMat33(directLattice)));
}

Matrix toMatrix(const Mat33& m) {
    Matrix out(3, 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.at(i, j) = m.at(i, j);
        }
    }
    return out;
}

Mat33 toMat33(const Matrix& m) {
    Mat33 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.at(i, j) = m.at(i, j);
        }
    }
    return out;
}

} // namespace xtalyx
