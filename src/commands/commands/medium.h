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
#include "calculation/inputs.h"
#include "calculation/optics.h"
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

// A material's formula unit with its atomic data, f' f'' from `fprime`
// (withFPrime); `named` names the option and value that gave it, for messages.
Outcome<Medium, Failure> lookUpMaterial(const MaterialDefinition& material,
                                        const std::string& named, const CommandContext& context,
                                        const FPrimeChoice& fprime = {});

// The medium of --crystal, --cif or --cell (with --formula and --z; at
// --temperature), or of --material, or of --formula with --density; a mixture
// of the two kinds is refused. f' f'' from --fprime-source and --fprime-table.
Outcome<Medium, Failure> resolveMedium(const CrystalOptions& crystal, const ContentOptions& content,
                                       const MaterialOptions& material,
                                       const CommandContext& context);

// The failure of a medium whose forward optics do not hold at one of the
// radiations (decrementFailure, commands/content.h): delta not below 1.
std::optional<Failure> opticsFailure(const Medium& medium, const std::vector<Radiation>& radiation);

// The note of the medium at a radiation: its setting, what the data say of f',
// f'', and what does not exist there (no photoabsorption: no absorption
// length; delta <= 0: no critical angle); empty when there is nothing to say.
std::string mediumNote(const MediumAt& at, const Medium& medium);

// --- Total attenuation -------------------------------------------------------------

// Photoabsorption and scattering of the formula at `density` from the attenuation
// data (calculation/inputs.h); an element the data lack fails the run (status 1).
Outcome<std::optional<Attenuation>, Failure>
totalAttenuationOf(const AttenuationTable& table, const std::vector<FormulaPart>& formula,
                   double density, double energy);

// The failure of a calculation whose attenuation data lack an element (status 1).
Failure attenuationFailure(const std::string& message);

// The medium, the radiation and the attenuation data of a command of the
// forward optics, read in this order; the first failure is the command's (an
// energy beyond the f' f'' data of the medium's elements, a delta not below 1 among
// them).
Outcome<OpticsRequest, Failure> resolveMediumInputs(const CrystalOptions& crystal,
                                                    const ContentOptions& content,
                                                    const MaterialOptions& material,
                                                    const RadiationOptions& radiation,
                                                    const CommandContext& context);

// The note of a row of the forward optics: the medium's setting, f', f''
// taken as end values, edges near the energy, an energy beyond the attenuation
// data; empty when there is nothing to say.
std::string opticsNote(const OpticsRow& row, const Medium& medium);

// What a command's help says of its two kinds of mu.
inline constexpr char ATTENUATION_HELP[] =
    "mu photo = 4 pi beta / lambda is photoabsorption (from f'', as -x prints it), 1/mu photo "
    "the absorption length; mu total adds Rayleigh and Compton scattering (the attenuation "
    "data file), 1/mu total is the attenuation length, the 1/e length of the beam.";

// The note of a row whose energy lies beyond the attenuation data.
inline constexpr char BEYOND_ATTENUATION_NOTE[] =
    "mu total: the energy lies beyond the attenuation data";

} // namespace xtalyx
