#pragma once

// How the crystal meets the beam, for reflect and curve rocking: the angle
// between surface and planes, Bragg or Laue case, the thickness of a plate
// and the degree of linear polarisation of the beam; and what the crystal is
// besides perfect and flat: a mosaic crystal, or a bent or strained one.

#include <string>

#include <CLI/CLI.hpp>

#include "analysis/analysis.h"
#include "calculation/inputs.h"
#include "commands/command.h"
#include "outcome/outcome.h"

namespace xtalyx {

struct CutOptions {
    std::string asymmetry; // an angle, bare in degrees; empty: 0 (Bragg), 90 (Laue)
    std::string geometry = "bragg";
    std::string thickness;    // with its unit; empty: a thick crystal
    std::string polarisation; // P; empty: 0
    // A mosaic crystal: its spread (bare in degrees), the shape, the blocks' size.
    std::string mosaic;
    std::string mosaicShape; // empty: gaussian
    std::string blockSize;   // with its unit; empty: kinematical blocks
    // A bent or strained crystal.
    std::string bendRadius;     // meridional, with its unit
    std::string sagittalRadius; // with its unit, or inf
    std::string strainProfile;  // a file
    std::string poissonRatio;
    std::string surface;    // (h k l) of the entrance surface
    std::string meridional; // [u v w] along which the beam travels in it
};
void addCutOptions(CLI::App& app, CutOptions& options);

// The cut, each value read with a message of its own, and the mosaic or
// deformed crystal with it (a strain profile read from its file); what depends
// on the crystal comes with cutOfCrystal.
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

// The cut of the crystal: the surface and the meridional direction in the
// crystal's indices, and the elastic constants of a bent plate (--poisson-ratio,
// else the crystal's in the elastic constants' table beside the atomic data
// file, else a usage error that asks for --poisson-ratio).
Outcome<CrystalCut, Failure> cutOfCrystal(CrystalCut cut, const CutOptions& options,
                                          const Crystal& crystal, const CommandContext& context);

} // namespace xtalyx
