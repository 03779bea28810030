#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "atomdata/atomdata.h"
#include "console/prompt.h"
#include "console/text_case.h"
#include "elements/elements.h"
#include "lattice/lattice.h"
#include "modes/modes.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "structure/structure.h"

namespace xtalyx {

namespace {

// Library names, wrapped before this column.
constexpr std::string::size_type LIBRARY_LINE_WIDTH = 76;

void showLibrary(const std::vector<LibraryEntry>& entries) {
    std::cout << "Crystals in the library:\n";
    std::string line = " ";
    for (const LibraryEntry& entry : entries) {
        if (line.size() + 1 + entry.name.size() > LIBRARY_LINE_WIDTH) {
            std::cout << line << "\n";
            line = " ";
        }
        line += " " + entry.name;
    }
    std::cout << line << "\n";
}

// False when the library cannot be read: the source menu comes again.
bool structureFromLibrary(const std::string& libraryDirectory, Structure& structure) {
    const Outcome<std::vector<LibraryEntry>> entries = crystalLibrary(libraryDirectory);
    if (!entries) {
        std::cout << "ERROR: " << entries.error() << " !\n";
        return false;
    }
    showLibrary(*entries);
    std::cout << "Crystal: ";
    for (;;) {
        const std::string name = readWord();
        const Outcome<Structure> loaded = loadCrystal(libraryDirectory, name);
        if (loaded) {
            structure = *loaded;
            return true;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: " << loaded.error() << ". Try again: ";
    }
}

Structure structureFromCif() {
    std::cout << "CIF file: ";
    for (;;) {
        const std::string path = readAnswerLine();
        const Outcome<Structure> read = readCifFile(path);
        if (read) {
            return *read;
        }
        std::cout << "ERROR: " << read.error() << ". Try again: ";
    }
}

SpaceGroup askSpaceGroup(const CellParameters& cell) {
    std::cout << "Space group (number, Hermann-Mauguin or Hall symbol): ";
    for (;;) {
        const std::string text = readAnswerLine();
        Outcome<SpaceGroup> group = lookUpSpaceGroup(text);
        if (group && !group->hermannMauguin.empty() && group->hermannMauguin[0] == 'R') {
            // A bare rhombohedral symbol takes the axes the cell has.
            const Outcome<SpaceGroup> fitted = spaceGroupByName(text, cell);
            if (fitted) {
                group = fitted;
            }
        }
        if (group && cellFitsGroup(cell, *group)) {
            return *group;
        }
        if (group) {
            std::cout << "ERROR: the cell does not have the symmetry of " << group->hermannMauguin
                      << ". Try again: ";
        } else {
            std::cout << "ERROR: " << group.error() << ". Try again: ";
        }
    }
}

// An element the periodic table and the atomic data file both know; the
// classic reader's rules for the data file (a file that cannot be read ends
// the run).
std::string askElement(bool first) {
    for (;;) {
        std::cout << "\nAtom (element)" << (first ? "" : " [type . to end]") << ": ";
        std::string word = readWord();
        if (word == ".") {
            if (!first) {
                return word;
            }
            continue;
        }
        const std::string symbol = elementSymbol(word);
        double electrons = 0, mass = 0, dispersion[2] = {0, 0};
        std::string fileSymbol = symbol;
        if (symbol.empty()) {
            std::cout << "ERROR: properties of your strange atom are unknown.\n";
        } else if (readAtomicData(fileSymbol, electrons, dispersion, 1.0, mass) == 0) {
            return symbol;
        }
    }
}

double askCoordinate(const char* name) {
    std::cout << "  " << name << " = ";
    double value = 0;
    readReal(value);
    return value;
}

Site askSite(const std::string& element, int number) {
    Site site;
    site.element = element;
    site.label = element + std::to_string(number);
    site.x = askCoordinate("x");
    site.y = askCoordinate("y");
    site.z = askCoordinate("z");
    std::cout << "  occupancy = ";
    for (;;) {
        readPositiveReal(site.occupancy);
        if (site.occupancy <= 1) {
            break;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: occupancy must not exceed 1. Try again: ";
    }
    std::cout << "  B [A^2] = ";
    readNonNegativeReal(site.bIso);
    return site;
}

// The cell, the space group and the atoms; when they make no structure, the
// whole entry again, from the crystal system on.
Structure typedStructure() {
    for (;;) {
        const Cell cell = enterCell();
        const SpaceGroup group = askSpaceGroup(cell.parameters);
        std::vector<Site> sites;
        for (;;) {
            const std::string element = askElement(sites.empty());
            if (element == ".") {
                break;
            }
            sites.push_back(askSite(element, static_cast<int>(sites.size()) + 1));
        }
        const Outcome<Structure> made = makeStructure("typed", cell.parameters, group, sites);
        if (made) {
            Structure structure = *made;
            // The cell as typed: its system is the one of the dialogue.
            structure.system = cell.system;
            return structure;
        }
        std::cout << "ERROR: " << made.error() << " !\n";
    }
}

} // namespace

Structure enterStructure(const std::string& libraryDirectory) {
    for (;;) {
        std::cout << "Crystal structure from the Library, a Cif file, or Typed in: *\n"
                  << "  Library     Cif         Typed:       ";
        const char key =
            static_cast<char>(std::tolower(static_cast<unsigned char>(readMenuCharacter())));
        Structure structure;
        if (key == 'l' && structureFromLibrary(libraryDirectory, structure)) {
            return structure;
        }
        if (key == 'c') {
            return structureFromCif();
        }
        if (key == 't') {
            return typedStructure();
        }
    }
}

} // namespace xtalyx
