#include <complex>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "atomdata/atomdata.h"
#include "console/chooser.h"
#include "console/output.h"
#include "console/prompt.h"
#include "lattice/lattice.h"
#include "modes/dialogue.h"
#include "modes/modes.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using Complex = std::complex<double>;

// The refraction mode's constants, as it has always computed its reports and
// records (CODATA 1973); everything else takes CODATA 2018 (units.h).
constexpr double CLASSICAL_ELECTRON_RADIUS = 2.817938e-5; // Angstrom (2.8179380e-15 m)
constexpr double ATOMIC_MASS_UNIT_KG = 1.6605655e-27;

struct FormulaPart {
    std::string symbol; // upper case, as the atomic data reader left it
    double count;
};

// The cell content and its sums over the cell.
struct Compound {
    std::vector<FormulaPart> parts;
    std::string formulaText;
    CellSums sums;                   // the dispersion at the wavelength in force
    bool outsideGrid = false;        // some f', f'' are end values of an energy grid
    std::vector<NearEdge> nearEdges; // absorption edges near the energy
};

struct ElementData {
    double atomicNumber = 0;
    double atomicMass = 0;
    Complex dispersion;
    AtomicDataNotes notes;
};

bool readElement(std::string& symbol, double wavelength, ElementData& data) {
    double atomicNumber = 0, atomicMass = 0;
    double dispersion[2] = {0, 0};
    if (readAtomicData(symbol, atomicNumber, dispersion, wavelength, atomicMass, data.notes) != 0) {
        return false;
    }
    data.atomicNumber = atomicNumber;
    data.atomicMass = atomicMass;
    data.dispersion = Complex(dispersion[0], dispersion[1]);
    return true;
}

void showElement(const ElementData& data) {
    std::cout << "     look: atomic scatt. factor = Z = " << data.atomicNumber
              << "\n           atomic mass              = " << data.atomicMass
              << "\n           dispersion correction    = " << data.dispersion
              << "\nNumber of this atom in the cell: ";
}

void addToCompound(Compound& compound, const std::string& symbol, double count,
                   const ElementData& data) {
    addConstituent(compound.sums,
                   {symbol, count, data.atomicNumber, data.atomicMass, data.dispersion});
    compound.parts.push_back({symbol, count});
    compound.outsideGrid = compound.outsideGrid || data.notes.outsideGrid;
    compound.nearEdges.insert(compound.nearEdges.end(), data.notes.nearEdges.begin(),
                              data.notes.nearEdges.end());
    char countText[64];
    std::snprintf(countText, sizeof countText, "%g", count);
    compound.formulaText += symbol + " " + countText + " ";
}

// More atoms of one element than any cell holds (the message says it); the
// sums over the cell stay finite below it.
constexpr double MOST_ATOMS_OF_AN_ELEMENT = 1000000;

double askAtomCount() {
    double count = 0;
    for (;;) {
        readNonNegativeReal(count);
        if (count <= MOST_ATOMS_OF_AN_ELEMENT) {
            return count;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: at most 1000000 atoms of an element in the cell. Try again: ";
    }
}

// "." ends the entry once something was added; an unknown element or a zero
// count adds nothing.
Compound enterFormula(double wavelength) {
    Compound compound;
    for (;;) {
        std::cout << "\nAtom (element)";
        if (compound.sums.electrons != 0) {
            std::cout << " [type . to end]";
        }
        std::cout << ": ";
        std::string symbol = readWord();
        if (symbol == ".") {
            if (compound.sums.electrons != 0) {
                return compound;
            }
            continue;
        }
        ElementData data;
        if (!readElement(symbol, wavelength, data)) {
            continue;
        }
        showElement(data);
        const double count = askAtomCount();
        if (count > 0) {
            addToCompound(compound, symbol, count, data);
        }
    }
}

// The dispersion corrections belong to the wavelength: read them again for a
// new one. False when the data file no longer gives an element.
bool updateDispersion(Compound& compound, double wavelength) {
    Complex sum;
    bool outside = false;
    std::vector<NearEdge> near;
    for (FormulaPart& part : compound.parts) {
        ElementData data;
        if (!readElement(part.symbol, wavelength, data)) {
            return false;
        }
        sum += Complex(part.count, 0) * data.dispersion;
        outside = outside || data.notes.outsideGrid;
        near.insert(near.end(), data.notes.nearEdges.begin(), data.notes.nearEdges.end());
    }
    compound.sums.dispersion = sum;
    compound.outsideGrid = outside;
    compound.nearEdges = near;
    return true;
}

// Each stream keeps the formats of its previous report; only the first report
// on a stream shows the susceptibility in scientific notation.
void writeReport(std::ostream& s, bool firstOnStream, const Compound& compound, double wavelength,
                 double cellVolume) {
    const ForwardOptics o = forwardOptics(compound.sums, cellVolume, wavelength,
                                          {CLASSICAL_ELECTRON_RADIUS, ATOMIC_MASS_UNIT_KG});
    s << "\nWavelength:\t";
    s.precision(7);
    s << o.wavelength << " A"
      << "\tEnergy: " << classicEnergyFromWavelength(o.wavelength) << " eV\n";
    if (compound.outsideGrid) {
        s << "Note: this energy lies outside the tabulated range of f' and f''; the values "
             "at its end are used.\n";
    }
    if (!compound.nearEdges.empty()) {
        s << "Note: " << nearEdgeNote(compound.nearEdges) << ".\n";
    }
    s << "\nElementary cell:"
      << "\n       sum of atomic scatt. factors  = " << compound.sums.electrons
      << "\n       sum of dispersion corrections = " << compound.sums.dispersion
      << "\n       electron density [1/A^3]      = " << o.electronDensity
      << "\n       total relative mass           = " << compound.sums.mass
      << "\n       mass density [g/cm^3]         = " << o.massDensity << "\n";
    s.precision(8);
    s << " => structure factor     = " << o.structureFactor << "\n";
    if (firstOnStream) {
        s << std::scientific;
    } else {
        s << std::defaultfloat;
    }
    s.precision(6);
    s << " => susceptibility 0     = " << o.chi0 << "\n";
    s << " => 1 - refractive_index = " << o.decrement << "\n";
    s << std::defaultfloat;
    s.precision(4);
    s << " => critical angle       = " << o.criticalAngle * RAD_TO_DEG << " deg"
      << "\n"
      << std::flush;
}

void writeRecordHeader(std::ostream& s, const Compound& compound) {
    s << "\n==========================================================\n"
      << "\nFormula:\t" << compound.formulaText << "\n"
      << crystalSystemLine << "\nLattice parameters:\n  " << latticeParametersLine << "\n";
}

// Appends one record to the results file and says how that went. The record
// is made whole in `fileFormat`, which keeps the number formats of the
// previous record as a file stream would; the first record attempted counts as
// the first on the file, saved or not. True when the record was saved.
bool saveRecord(std::ostringstream& fileFormat, bool& firstOnFile, const Compound& compound,
                double wavelength, double cellVolume) {
    fileFormat.str("");
    writeRecordHeader(fileFormat, compound);
    writeReport(fileFormat, firstOnFile, compound, wavelength, cellVolume);
    firstOnFile = false;
    return saveResult(fileFormat.str());
}

double askNewWavelength() {
    std::cout << "\n** New wavelength or energy? Enter zero for exiting from xtalyx **\n";
    return chooseWavelength();
}

} // namespace

bool runRefractionMode(double wavelength, double cellVolume) {
    Compound compound = enterFormula(wavelength);
    std::ostringstream fileFormat;
    bool firstOnScreen = true;
    bool firstOnFile = true;
    bool allSaved = true;
    for (;;) {
        writeReport(std::cout, firstOnScreen, compound, wavelength, cellVolume);
        firstOnScreen = false;
        if (!saveRecord(fileFormat, firstOnFile, compound, wavelength, cellVolume)) {
            allSaved = false;
        }
        do {
            wavelength = askNewWavelength();
            if (!(wavelength > 0)) {
                return allSaved;
            }
        } while (!updateDispersion(compound, wavelength));
    }
}

} // namespace xtalyx
