#pragma once

// The atoms of one cell for the commands that need its forward scattering
// (optics, curve mirror): a structure's atoms, or --formula (times --z, or as
// many times as a structure's cell holds it), looked up in the atomic data file.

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

} // namespace xtalyx
