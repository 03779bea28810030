#include "atomdata/atomdata.h"

#include <cstdlib>
#include <iostream>

#include "console/chooser.h"
#include "console/text_case.h"
#include "elements/elements.h"
#include "elements/scattering.h"
#include "text/text.h"

namespace xtalyx {

std::string atomDataPath;

int readAtomicData(std::string& symbol, double& atomicNumber, double dispersion[2],
                   double wavelength, double& atomicMass) {
    AtomicDataNotes notes;
    return readAtomicData(symbol, atomicNumber, dispersion, wavelength, atomicMass, notes);
}

int readAtomicData(std::string& symbol, double& atomicNumber, double dispersion[2],
                   double wavelength, double& atomicMass, AtomicDataNotes& notes) {
    toUpperInPlace(symbol);
    const Outcome<ElementRecord, LookupError> entry = lookUpElement(atomDataPath, symbol);
    if (!entry) {
        switch (entry.error()) {
        case LookupError::CannotOpen:
        case LookupError::NotRegularFile:
        case LookupError::TooLarge:
            std::cout << "ERROR: cannot open " << atomDataPath << " !\n";
            std::exit(1);
        case LookupError::NoElementData:
            std::cout << "ERROR: no element data in " << atomDataPath << " !\n";
            std::exit(1);
        case LookupError::UnknownElement:
            std::cout << "ERROR: properties of your strange atom are unknown.\n";
            return 1;
        case LookupError::BadData:
            std::cout << "ERROR: bad data for " << symbol << " in " << atomDataPath << " !\n";
            return 1;
        }
    }
    // The dialogue's photon energy, with its hc.
    const double energy = classicEnergyFromWavelength(wavelength);
    const DispersionLookup d = dispersionAt(*entry, wavelength, energy);
    atomicNumber = entry->electrons;
    dispersion[0] = d.value.fPrime;
    dispersion[1] = d.value.fDoublePrime;
    atomicMass = entry->mass;
    notes.outsideGrid = d.outsideGrid;
    notes.nearEdges.clear();
    // The symbol as the periodic table writes it: SI is Si.
    addEdgesNear(*entry, symbol.substr(0, 1) + lowerCase(symbol.substr(1)), energy,
                 notes.nearEdges);
    return 0;
}

} // namespace xtalyx
