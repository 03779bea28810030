#pragma once

// What the optics, mirror and filter commands take a material from: a crystal
// (its cell and atoms), or a material by formula and density without a cell
// (--material NAME from the materials library, --material or --formula with
// --density). Also the materials library and the attenuation data as the
// commands read them.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "attenuation/attenuation.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/options.h"
#include "formula/formula.h"
#include "materials/materials.h"
#include "optics/optics.h"
#include "outcome/outcome.h"

namespace xtalyx {

// --- Data files ----------------------------------------------------------------

// The files the context names; a file that cannot be read fails the run (status 1).
Outcome<MaterialLibrary, Failure> loadMaterialLibrary(const CommandContext& context);
// The attenuation data of the elements named (every element's when none).
Outcome<AttenuationTable, Failure> loadAttenuationTable(const CommandContext& context,
                                                        const std::vector<std::string>& symbols);

// --- A material by formula and density -------------------------------------------

struct MaterialDefinition {
    std::string name;                 // the library's name, or the formula as typed
    std::vector<FormulaPart> formula; // one formula unit
    double density = 0;               // g/cm^3
};

// A material word: a name or alias of the library (its density unless `density`
// is given), else a formula of element symbols, which needs `density`. The
// failure completes "<option> '<value>': ..."; `densityHint` says how the
// command takes a density ("--density, as in --density 1g/cm3").
Outcome<MaterialDefinition, std::string> materialOfWord(const MaterialLibrary* library,
                                                        const std::string& word,
                                                        std::optional<double> density,
                                                        const std::string& densityHint);

// Whether the word is a formula of element symbols as the periodic table writes
// them (H2O, not h2o or Xx2).
bool isElementFormula(const std::string& word);

// --material and --density.
struct MaterialOptions {
    std::string material; // --material NAME or FORMULA
    std::string density;  // --density with its unit
};
void addMaterialOptions(CLI::App& app, MaterialOptions& options);

// --- The medium -------------------------------------------------------------------

// The atoms of a crystal's cell, or of one formula unit of a material, in the
// volume they fill.
struct Medium {
    std::string name;                 // for titles: the crystal's, the material's or the formula
    std::vector<FormulaPart> formula; // the atoms in `volume`
    std::vector<ElementCount> atoms;  // the same with their atomic data
    double volume = 0;                // cubic Angstrom
    std::string cellNote;             // the crystal's setting, as its rows say it
};

// A material's formula unit with its atomic data; `named` names the option and
// value that gave it, for messages.
Outcome<Medium, Failure> mediumOfMaterial(const MaterialDefinition& material,
                                          const std::string& named, const CommandContext& context);

// The medium of --crystal, --cif or --cell (with --formula and --z), or of
// --material, or of --formula with --density; a mixture of the two kinds is refused.
Outcome<Medium, Failure> resolveMedium(const CrystalOptions& crystal, const ContentOptions& content,
                                       const MaterialOptions& material,
                                       const CommandContext& context);

// The forward optics of the medium at the radiation, and the note a row of it
// carries: the cell's setting, f', f'' taken as end values of an energy grid,
// absorption edges near the energy.
struct MediumAt {
    CellSums sums;
    ForwardOptics optics;
    std::string note; // empty when there is nothing to say
};
MediumAt mediumAt(const Medium& medium, const Radiation& radiation);
// The same, a failure where the forward optics do not hold (decrementFailure).
Outcome<MediumAt, Failure> checkedMediumAt(const Medium& medium, const Radiation& radiation);

// --- Total attenuation -------------------------------------------------------------

// Photoabsorption and scattering of the formula at `density` from the attenuation
// data; nothing at an energy beyond the data's range. An element the data lack fails
// the run (status 1).
Outcome<std::optional<Attenuation>, Failure>
totalAttenuation(const AttenuationTable& table, const std::vector<FormulaPart>& formula,
                 double density, double energy);

// The medium, the radiation and the attenuation data of a command of the
// forward optics, read in this order; the first failure is the command's (an
// energy beyond the f' f'' data of the medium's elements among them).
struct MediumInputs {
    Medium medium;
    std::vector<Radiation> radiation;
    AttenuationTable attenuation;
};
Outcome<MediumInputs, Failure> resolveMediumInputs(const CrystalOptions& crystal,
                                                   const ContentOptions& content,
                                                   const MaterialOptions& material,
                                                   const RadiationOptions& radiation,
                                                   const CommandContext& context);

// The total attenuation of the medium at the density of `at` and the energy;
// nothing at an energy beyond the data's range, which `at`'s note then says.
Outcome<std::optional<Attenuation>, Failure> totalAttenuationAt(const MediumInputs& inputs,
                                                                MediumAt& at, double energy);

// What a command's help says of its two kinds of mu.
inline constexpr char ATTENUATION_HELP[] =
    "mu photo = 4 pi beta / lambda is photoabsorption (from f'', as -x prints it), 1/mu photo "
    "the absorption length; mu total adds Rayleigh and Compton scattering (the attenuation "
    "data file), 1/mu total is the attenuation length, the 1/e length of the beam.";

// The note of a row whose energy lies beyond the attenuation data.
inline constexpr char BEYOND_ATTENUATION_NOTE[] =
    "mu total: the energy lies beyond the attenuation data";

} // namespace xtalyx
