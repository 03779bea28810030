// libFuzzer target for the CIF path: arbitrary bytes as the text of a CIF.
// A structure that comes back must hold together: atoms in the cell, each
// coordinate in [0, 1), a finite density; a failure must say why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "structure/cif.h"

using namespace xtalyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Outcome<Structure> structure = readCifText(text, "fuzz.cif");
    if (!structure) {
        if (structure.error().rfind("fuzz.cif: ", 0) != 0) {
            std::abort(); // every message names the file
        }
        return 0;
    }
    if (structure->cellAtoms.size() < structure->sites.size()) {
        std::abort();
    }
    for (const Site& atom : structure->cellAtoms) {
        for (double x : {atom.x, atom.y, atom.z}) {
            if (!(x >= 0 && x < 1)) {
                std::abort();
            }
        }
    }
    if (!std::isfinite(density(*structure))) {
        std::abort();
    }
    chemicalFormula(structure->cellAtoms);
    for (int h = -2; h <= 2; ++h) {
        systematicallyAbsent(structure->spaceGroup, h, 1 - h, 2 * h);
    }
    return 0;
}
