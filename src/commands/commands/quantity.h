#pragma once

// Readers of the quantities that the optics, mirror and filter commands take
// with their unit: lengths, densities and grazing angles. A length or a density
// must carry its unit, as an energy does, so that 25 is never taken for 25 um
// when 25 mm was meant.

#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

enum class QuantityProblem {
    NoUnit, // a bare number
    Bad,    // no number, an unknown unit, or a value out of range
};

// A length of zero or more with its unit: A, nm, um (or µm), mm, cm or m (any
// letter case), in Angstrom.
Outcome<double, QuantityProblem> readLength(const std::string& text);
inline constexpr char EXPECTED_LENGTH[] =
    "a length of zero or more with its unit (A, nm, um, mm, cm or m), as in 25um";

// A positive density with its unit, g/cm3 (g/cm^3) or kg/m3 (kg/m^3), in g/cm^3.
Outcome<double, QuantityProblem> readDensity(const std::string& text);
inline constexpr char EXPECTED_DENSITY[] =
    "a positive density with its unit, as in 2.7g/cm3 or 2700kg/m3";

// "<what> 'TEXT' has no unit: expected ..." or "<what> 'TEXT': expected ...".
std::string quantityMessage(const std::string& what, const std::string& text,
                            QuantityProblem problem, const std::string& expected);

// A grazing angle in mrad, or in degrees with "deg" after it (a trailing "mrad"
// is allowed), in mrad; the failure is the text.
Outcome<double, std::string> readGrazingAngle(const std::string& word);

// The small-angle Fresnel formula holds for grazing angles far below 1 rad.
constexpr double MOST_GRAZING_ANGLE_MRAD = 100;

// --angles: start:stop:step in mrad (the stop included when the steps reach it),
// or one angle, from 0 to MOST_GRAZING_ANGLE_MRAD; the message of a bad text, or
// empty when `mrad` holds the angles.
std::string readGrazingAngles(const std::string& text, std::vector<double>& mrad);

// --roughness of a single surface: Angstrom, 0 or more (a trailing A is allowed);
// the message of a bad text, or empty.
std::string readRoughness(const std::string& text, double& roughness);

} // namespace xtalyx
