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

// Why a reflection gives no curve, in the words of the options (status 1):
// `reflection` names it ("Si (1 1 1)"); it cannot be reached at the wavelength,
// the cut cannot have its Bragg angle (its geometryProblem), the space group
// forbids it or its atoms cancel.
Failure unreachableReflection(const std::string& reflection, double wavelength,
                              const ReflectionReport& report);
Failure cutWithoutReflection(const std::string& reflection, const ReflectionReport& report,
                             const CrystalCut& cut);
Failure forbiddenReflection(const std::string& reflection, const std::string& spaceGroup);
Failure weakReflection(const std::string& reflection);

} // namespace xtalyx
