#pragma once

// What the calculations take, already typed: the radiation, a crystal, the
// atoms of a medium in the volume they fill; and what the data say beside a
// number (f', f'' taken as end values, absorption edges near the energy).

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "attenuation/attenuation.h"
#include "cell/cell.h"
#include "elements/elements.h"
#include "elements/scattering.h"
#include "formula/formula.h"
#include "optics/optics.h"
#include "outcome/outcome.h"
#include "structure/structure.h"
#include "thermal/thermal.h"

namespace xtalyx {

// Why a calculation has no results: the data lack something (an element's
// attenuation), the crystal cannot be as asked (a mosaic or deformed crystal
// the model does not hold: a command's failure, status 1), or the request lies
// beyond a limit of the work it would take, weighed before that work began (a
// command's usage error, status 2): then the message is the cost model's
// Refusal text, its parameters in braces for refusalMessage to spell.
enum class FailureCause { Data, Crystal, Refused };
struct CalculationFailure {
    FailureCause cause = FailureCause::Data;
    std::string message;
};

// The cut at one energy: a mosaic crystal without an attenuation of its own
// takes the total attenuation `total` there (1/cm), where known.
CrystalCut cutAtEnergy(const CrystalCut& cut, const std::optional<Attenuation>& total);

// One wavelength and its photon energy: the energy as given when an energy
// was given, from the wavelength otherwise (hc of units.h).
struct Radiation {
    double wavelength = 0; // Angstrom
    double energy = 0;     // eV
};
Radiation radiationOfEnergy(double energy);
Radiation radiationOfWavelength(double wavelength);

struct Crystal {
    std::string name; // the library's name, the CIF's data block, or "cell"
    Cell cell;
    // The atoms of one cell, when the crystal's source knows them (a
    // structure); empty for a bare cell.
    std::vector<FormulaPart> content;
    std::optional<Structure> structure;
    // Where its atoms take f' f'' from (prepareCrystal's choice).
    FPrimeChoice fprime;
    // What the results say of the cell: how a monoclinic cell was read
    // ("monoclinic, b unique: beta = 100 deg"), the temperature it was taken
    // at; empty for nothing.
    std::string cellNote;
};

// A crystal of a structure: its cell and the atoms of its cell as a formula,
// in the order of its sites (also where the atoms were only counted). The
// structure is moved in where the caller lets it go: a cell of 500,000 atoms
// is not copied. Fails when the cell is not a real one.
Outcome<Crystal> crystalOfStructure(Structure structure);

// The crystal at a temperature (thermal/thermal.h, structureAtTemperature): a
// structure's cell by the library's expansion fits and its B by the Debye
// model, the note of its cell added to cellNote and every note of the
// temperature to the structure's notes (which its rows give); a bare cell,
// which no fit is known for, as given with a note. Fails with
// structureAtTemperature's sentence, and for a Debye temperature or scaling
// asked of a bare cell, which has no atoms.
// The crystal is taken by value: a caller that lets it go moves it in.
Outcome<Crystal> crystalAtTemperature(Crystal crystal, const ExpansionTable& fits,
                                      const TemperatureRequest& request);
inline constexpr char BARE_CELL_TEMPERATURE_NOTE[] =
    "cell as given: a bare cell has no expansion fit";

// An element and how many of its atoms a cell (or a formula unit) holds.
struct ElementCount {
    ElementRecord element;
    double count = 0;
};

// A material by formula and density, as the materials library or a user gives it.
struct MaterialDefinition {
    std::string name;                 // the library's name, or the formula as typed
    std::vector<FormulaPart> formula; // one formula unit
    double density = 0;               // g/cm^3
};

// The atoms of a crystal's cell, or of one formula unit of a material, in the
// volume they fill.
struct Medium {
    std::string name;                 // the crystal's, the material's or the formula
    std::vector<FormulaPart> formula; // the atoms in `volume`
    std::vector<ElementCount> atoms;  // the same with their atomic data
    double volume = 0;                // cubic Angstrom
    std::string cellNote;             // the crystal's setting, as its results say it
};

// A material's formula unit with its atoms' records, in the volume its mass
// takes at its density.
Medium mediumOfMaterial(const MaterialDefinition& material, std::vector<ElementCount> atoms);

// The atoms with their f' f'' taken from `choice` (elements/scattering.h,
// takeFPrime): the chosen source's grid and edges, a user's table for its
// element. The failure names the data file or table at fault.
Outcome<std::vector<ElementCount>, FPrimeError> atomsWithFPrime(std::vector<ElementCount> atoms,
                                                                const FPrimeChoice& choice,
                                                                const std::string& atomDataPath);

// What the data say of f', f'' at an energy.
struct DataConditions {
    bool outsideGrid = false;        // some f', f'' are end values of an energy grid
    std::vector<NearEdge> nearEdges; // absorption edges within 1 % of the energy
    // Where they come from when not from Cromer-Liberman (addFPrimeNotes):
    // "f' f'' from Chantler", "f' f'' of Cu from FILE".
    std::vector<std::string> fPrimeNotes;
};

// An energy of the radiation beyond the f' f'' data of an element in play:
// outside the energy grid of its source, where no user's table covers it.
// The dialogue takes the grid's end values there; a calculation refuses it.
// Elements without a grid (the classic layout's reference lines) serve every
// energy.
struct BeyondDispersionData {
    std::string element;            // as the periodic table writes it: "Ga"
    double energy = 0;              // eV
    double lowest = 0, highest = 0; // the grid's span, eV
};
std::optional<BeyondDispersionData>
beyondDispersionData(const std::vector<const ElementRecord*>& elements,
                     const std::vector<Radiation>& radiation);

// The sums over the atoms at the radiation's wavelength.
struct ContentAt {
    CellSums sums;
    DataConditions data;
};
ContentAt contentAt(const std::vector<ElementCount>& atoms, const Radiation& radiation);

// Why f' f'' of the atoms are missing at one of the radiation's energies
// (DispersionLookup::noData: Henke above 30 keV), the first one found
// (noDataText); none when every energy has them.
std::optional<std::string> missingFPrime(const std::vector<ElementCount>& atoms,
                                         const std::vector<Radiation>& radiation);

// The forward optics of the medium at the radiation.
struct MediumAt {
    CellSums sums;
    ForwardOptics optics;
    DataConditions data;
};
MediumAt mediumAt(const Medium& medium, const Radiation& radiation);

// Photoabsorption and scattering of the formula at `density` (g/cm^3) from the
// attenuation data; nothing at an energy beyond the data's range. The failure
// (an element the data lack) names what is missing.
Outcome<std::optional<Attenuation>, std::string>
totalAttenuation(const AttenuationTable& table, const std::vector<FormulaPart>& formula,
                 double density, double energy);

} // namespace xtalyx
