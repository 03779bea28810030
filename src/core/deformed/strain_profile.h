#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// A strain that depends on depth alone: the relative change Delta d / d of
// the lattice spacing along the surface normal, the lattice held laterally (a
// layer on its substrate, an implanted or heated surface), against the depth
// below the entrance surface. Between the given depths it is linear; above
// the first it is the first value, below the last the last value.
//
// Its text: a depth and a value a line, blanks between them; '#' begins a
// comment, blank lines are skipped. A first line of column names says the
// units:
//   depth/um strain          (the default, without such a line)
//   depth/nm displacement/A  (the displacement along the normal)
// depth/A, depth/nm, depth/um; strain (Delta d / d), or displacement/A,
// displacement/nm, displacement/um. Depths never decrease; a strain may step
// where a depth is given twice. A displacement needs two depths at least,
// increasing: the strain is its slope between them, and none beyond them.

struct StrainNode {
    double depth = 0;  // Angstrom
    double strain = 0; // Delta d / d
};

struct StrainProfile {
    std::vector<StrainNode> nodes; // depths never decreasing, at most two at one depth
    bool empty() const { return nodes.empty(); }
    // Delta d / d at a depth (Angstrom); below a step, the deeper value.
    double strainAt(double depth) const;
    // Whether the strain is zero everywhere.
    bool zero() const;
};

// The most rows of a profile, and the largest |Delta d / d| (far beyond what a
// crystal bears elastically: silicon breaks near 1 %).
constexpr std::size_t MOST_PROFILE_ROWS = 100000;
constexpr double MOST_STRAIN = 0.05;

enum class ProfileFault {
    CannotOpen,     // missing or unreadable
    NotRegularFile, // a directory, a device, ...
    TooLarge,       // larger than MOST_PROFILE_BYTES (files/files.h), or too many rows
    BadLine,        // a line that is no row, or a header that names no unit known
    BadOrder,       // depths that decrease, three at one depth, a displacement's repeated depth
    BadValue,       // a negative depth, a strain beyond MOST_STRAIN, too few rows
};

struct ProfileError {
    ProfileFault fault = ProfileFault::BadLine;
    std::string message; // begins with the name (the path) and names the line
};

// The profile of a text; `name` begins each message.
Outcome<StrainProfile, ProfileError> parseStrainProfile(const std::string& text,
                                                        const std::string& name);

// The profile of a file, read through files/files.h.
Outcome<StrainProfile, ProfileError> readStrainProfile(const std::string& path);

} // namespace xtalyx
