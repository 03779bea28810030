#pragma once

// How the crystal meets the beam, for reflect and curve rocking: the angle
// between surface and planes, Bragg or Laue case, the thickness of a plate
// and the degree of linear polarisation of the beam.

#include <string>

#include <CLI/CLI.hpp>

#include "analysis/analysis.h"
#include "commands/command.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct CutOptions {
    std::string asymmetry; // an angle, bare in degrees; empty: 0 (Bragg), 90 (Laue)
    std::string geometry = "bragg";
    std::string thickness;    // with its unit; empty: a thick crystal
    std::string polarisation; // P; empty: 0
};
void addCutOptions(CLI::App& app, CutOptions& options);

// The cut, each value read with a message of its own.
Outcome<CrystalCut, Failure> resolveCut(const CutOptions& options);

} // namespace xtalyx
