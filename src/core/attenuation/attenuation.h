#pragma once

#include <string>
#include <vector>

#include "formula/formula.h"
#include "outcome/outcome.h"

namespace xtalyx {

// Total attenuation of X-rays by matter: photoabsorption plus coherent
// (Rayleigh) and incoherent (Compton) scattering, from the cross sections of
// the attenuation data file (data/attenuation.dat, generated from xraylib by
// data/make_attenuation.py). Energies in eV, cross sections and mass
// attenuation coefficients in cm^2/g, densities in g/cm^3, lengths in cm.

// Cross sections of an element, or mass attenuation coefficients mu/rho of a
// compound, cm^2/g.
struct CrossSections {
    double photo = 0;      // photoionisation
    double coherent = 0;   // Rayleigh scattering
    double incoherent = 0; // Compton scattering
    double total() const { return photo + coherent + incoherent; }
};

struct CrossSectionRow {
    double energy = 0; // eV
    CrossSections sigma;
};

// One element of the file. Its rows ascend in energy; an energy given twice is
// an absorption edge, the first row the limit from below, the second the value
// at the edge and above.
struct ElementCrossSections {
    int z = 0;
    std::string symbol; // as in the periodic table: "Pb"
    // Relative atomic mass; the file's cm^2/g are per gram of this element, and
    // the mass fractions of a compound are taken with these masses.
    double atomicWeight = 0;
    std::vector<CrossSectionRow> rows;
};

struct AttenuationTable {
    std::string path;                           // as given to readAttenuationTable
    std::vector<ElementCrossSections> elements; // by atomic number from 1, without gaps
};

enum class AttenuationFault {
    CannotOpen,     // missing or unreadable
    NotRegularFile, // a directory, a device, ...
    TooLarge,       // larger than MOST_DATA_FILE_BYTES (files/files.h)
    BadData,        // damaged: the message names the line and the element
    UnknownElement, // no entry for a symbol
    OutsideGrid,    // an energy outside the element's tabulated range
    BadValue,       // a density, thickness or energy that is no positive number; an empty formula
};

struct AttenuationError {
    AttenuationFault fault = AttenuationFault::BadData;
    std::string message; // begins with the file's path where a file is concerned
};

// Reads and checks the whole file: its element lines "element Z SYMBOL WEIGHT ROWS" in
// order of Z from 1, each followed by ROWS lines "ENERGY PHOTO COHERENT INCOHERENT" of
// positive numbers with ascending energies (two equal at most: an edge). Lines from # on
// are comments.
// With `only` (symbols as the periodic table writes them), the rows of the other
// elements are counted but not read, and they stay empty: a command needs a
// few of the file's 98 elements.
Outcome<AttenuationTable, AttenuationError>
readAttenuationTable(const std::string& path, const std::vector<std::string>& only = {});

// The symbols of a formula, each once.
std::vector<std::string> symbolsOf(const std::vector<FormulaPart>& formula);

// The entry of a symbol (exact spelling: "Pb", not "PB"); nullptr when there is none or
// its rows were not read.
const ElementCrossSections* findElement(const AttenuationTable& table, const std::string& symbol);

// Cross sections of an element at `energy`, interpolated linearly in log(sigma) against
// log(E) between the neighbouring rows; at an edge's energy, the value above it. Outside
// the element's rows (the file spans 1-200 keV) a failure OutsideGrid: the tabulation is
// not extrapolated.
Outcome<CrossSections, AttenuationError>
elementCrossSections(const AttenuationTable& table, const std::string& symbol, double energy);

struct MassFraction {
    std::string symbol;
    double fraction = 0; // of the compound's mass
};

// w_i = n_i A_i / sum_j n_j A_j with the file's atomic weights A, in the formula's order.
Outcome<std::vector<MassFraction>, AttenuationError>
massFractions(const AttenuationTable& table, const std::vector<FormulaPart>& formula);

// mu/rho = sum_i w_i sigma_i(E) of a compound, each part separately, cm^2/g.
Outcome<CrossSections, AttenuationError> massAttenuation(const AttenuationTable& table,
                                                         const std::vector<FormulaPart>& formula,
                                                         double energy);

// Attenuation by a material of known density at one energy.
struct Attenuation {
    CrossSections massAttenuation; // mu/rho, cm^2/g
    double density = 0;            // g/cm^3
    // In centimetres, as the cross sections are per gram and the densities per cm^3.
    double photoCoefficientPerCm = 0; // mu_pe = rho (mu/rho)_pe, 1/cm
    double totalCoefficientPerCm = 0; // mu_tot = rho (mu/rho)_tot, 1/cm
    double photoLengthCm = 0;         // 1 / mu_pe, cm
    double attenuationLengthCm = 0;   // 1 / mu_tot, cm
};

Outcome<Attenuation, AttenuationError> attenuation(const AttenuationTable& table,
                                                   const std::vector<FormulaPart>& formula,
                                                   double density, double energy);

// A foil of a filter stack. An air path is a foil too: air's formula and density and
// the path's length.
struct Foil {
    std::vector<FormulaPart> formula;
    double density = 0;   // g/cm^3, positive
    double thickness = 0; // Angstrom, zero or positive
};

struct FoilTransmission {
    Attenuation attenuation;
    double transmission = 0; // exp(-mu_tot t) of this foil alone
    double incident = 0;     // fraction of the beam on the stack that reaches this foil
    // Fraction of the beam on the stack photoabsorbed in this foil:
    // incident (mu_pe / mu_tot) (1 - exp(-mu_tot t)). Photons scattered in an earlier
    // foil count as lost, not as absorbed further on.
    double photoabsorbed = 0;
};

struct StackTransmission {
    std::vector<FoilTransmission> foils; // in the beam's order
    double transmission = 1;             // T = exp(-sum_i mu_tot,i t_i)
    double attenuated = 0;               // 1 - T: absorbed and scattered out of the beam
    double photoabsorbed = 0;            // sum over the foils of their photoabsorbed fractions
};

// The foils at one energy, in the order the beam meets them (T does not depend on it,
// the photoabsorbed fraction of each foil does). No foils: T = 1.
Outcome<StackTransmission, AttenuationError>
stackTransmission(const AttenuationTable& table, const std::vector<Foil>& foils, double energy);

} // namespace xtalyx
