#pragma once

// The reflections of a crystal down to a spacing, merged into families of
// equivalent ones, and families of one spacing into powder lines: a powder
// stick pattern (xtalyx list).

#include <optional>
#include <vector>

#include "analysis/analysis.h"
#include "cell/cell.h"
#include "diffraction/reflections.h"

namespace xtalyx {

struct PowderRequest {
    Cell cell;
    // The structure prepared at `wavelength`, for |F|^2 and the intensities;
    // none for a bare cell, whose reflections are all allowed and carry none.
    std::optional<ScatteringCrystal> crystal;
    double wavelength = 0; // Angstrom (K-alpha1 of a doublet)
    double dMin = 0;       // Angstrom
};

struct PowderPattern {
    // The families the wavelength reaches by 2theta; those forbidden by the
    // space group left out, intensities 0 for a bare cell.
    std::vector<PowderReflection> reflections;
    std::vector<CoincidentLine> lines; // the families of one spacing summed
};

PowderPattern powderPattern(const PowderRequest& request);

} // namespace xtalyx
