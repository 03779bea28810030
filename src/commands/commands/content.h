#pragma once

// The atoms of one cell for the commands that need its forward scattering
// (optics, curve mirror): a structure's atoms, or --formula (times --z, or as
// many times as a structure's cell holds it), looked up in the atomic data file.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/command.h"
#include "commands/options.h"
#include "elements/elements.h"
#include "elements/scattering.h"
#include "optics/optics.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct ContentOptions {
    std::string formula;     // --formula
    std::string units = "1"; // --z
};
void addContentOptions(CLI::App& app, ContentOptions& options);

// Why an element could not be taken from the atomic data file at `path`: a
// usage error "<named>: <symbol> is not in <path>: expected <expected>" for
// an element the file lacks (`named` the option and value that named it),
// a failed calculation for a missing or damaged file.
Failure elementFailure(LookupError error, const std::string& symbol, const std::string& path,
                       const std::string& named, const std::string& expected);

// The atoms of a formula with their records from the atomic data file at
// `path`; `named` is the option and value that gave them, for messages.
Outcome<std::vector<ElementCount>, Failure> lookUpContent(const std::vector<FormulaPart>& content,
                                                          const std::string& named,
                                                          const std::string& path);

// The cell's atoms with their records from the atomic data file.
Outcome<std::vector<ElementCount>, Failure> resolveContent(const ContentOptions& options,
                                                           const Crystal& crystal,
                                                           const std::string& atomDataPath);

// An energy of the radiation beyond the f' f'' data of an element in play
// (calculation/inputs.h, beyondDispersionData), refused as a usage error with
// the range: "a photon energy of 10 eV lies outside the f' f'' data of Ga,
// 1000 to 100000 eV: expected energies within them (...)".
std::optional<Failure> outsideDispersionData(const std::vector<const ElementRecord*>& elements,
                                             const std::vector<Radiation>& radiation);
std::optional<Failure> outsideDispersionData(const std::vector<ElementCount>& atoms,
                                             const std::vector<Radiation>& radiation);
struct ScatteringCrystal; // analysis/analysis.h
std::optional<Failure> outsideDispersionData(const ScatteringCrystal& crystal,
                                             const std::vector<Radiation>& radiation);

// A medium whose forward optics does not hold at a radiation: delta, the decrement of
// the refractive index 1 - delta, at or above 1 (a critical angle beyond sqrt 2 rad): the
// optics of X-rays rest on delta << 1. `name` says whose.
std::optional<Failure> decrementFailure(const ForwardOptics& optics, const std::string& name,
                                        double energy);

// --- f' f'' from the choice ----------------------------------------------------

// The atoms' records with their f' f'' from `choice` (atomsWithFPrime): each
// user's table of an element among them read first (status 1, naming
// --fprime-table, for a file that cannot be read or is malformed), then the
// source's entries (a usage error naming --fprime-source for an element the
// source lacks; status 1 for a missing or damaged data file).
Outcome<std::vector<ElementCount>, Failure> withFPrime(std::vector<ElementCount> atoms,
                                                       const FPrimeChoice& choice,
                                                       const std::string& atomDataPath);

// Why a user's table could not be read (status 1), naming --fprime-table.
Failure fPrimeTableFailure(const UserTableRequest& table, const FPrimeError& error);

// A usage error for a user's table whose element is none of `symbols` (the
// elements in play, as the periodic table writes them), which would go unused.
std::optional<Failure> checkFPrimeTables(const FPrimeChoice& choice,
                                         const std::vector<std::string>& symbols);

// A usage error where the source has no f' f'' of the atoms at an energy of
// the radiation (missingFPrime: Henke above 30 keV).
std::optional<Failure> checkFPrimeEnergies(const std::vector<ElementCount>& atoms,
                                           const std::vector<Radiation>& radiation);

// The crystal's structure made ready at the radiation's first wavelength
// (prepareCrystal), its f' f'' from the crystal's choice, checked as above at
// every energy of the radiation.
Outcome<ScatteringCrystal, Failure> prepareScattering(const Crystal& crystal,
                                                      const std::vector<Radiation>& radiation,
                                                      const CommandContext& context);

} // namespace xtalyx
