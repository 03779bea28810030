#pragma once

#include <string>
#include <vector>

#include "elements/scattering.h"

namespace xtalyx {

// Path of the atomic data file, set once by the driver (beside the program).
extern std::string atomDataPath;

// Looks one element up in the atomic data file, which is opened and read anew
// on every call. `symbol` is turned to upper case in place. On success stores
// the number of electrons (a whole number), f' and f'' of the reference line
// serving `wavelength` (Angstrom) and the relative atomic mass, and returns 0.
// Returns 1, writing no out-parameter, when the element is not in the file or
// its entry is damaged (after printing why). A file that cannot be opened or
// holds no element data ends the program with status 1.
int readAtomicData(std::string& symbol, double& atomicNumber, double dispersion[2],
                   double wavelength, double& atomicMass);
// What the data say of the f' and f'' found: whether the wavelength's energy
// lies beyond the entry's energy grid, so that they are its end values, and
// the absorption edges near it.
struct AtomicDataNotes {
    bool outsideGrid = false;
    std::vector<NearEdge> nearEdges;
};
// The same, with the notes.
int readAtomicData(std::string& symbol, double& atomicNumber, double dispersion[2],
                   double wavelength, double& atomicMass, AtomicDataNotes& notes);

} // namespace xtalyx
