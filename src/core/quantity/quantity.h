#pragma once

// Quantities as they are typed, a number and its unit ("8keV", "1.54A",
// "0.5mrad", "80K"), read into the program's one unit a dimension: Angstrom,
// radians, eV, kelvin and g/cm^3. One reader serves every option of the
// commands, their lists and ranges (range.h), and the Python module.
//
// Units, in any letter case, a blank before them allowed:
//   length       A (Å), pm, nm, um (µm), mm, cm, m
//   angle        deg (°), rad, mrad, urad (µrad), arcsec
//   energy       eV, keV
//   temperature  K, C (°C)
//   density      g/cm3 (g/cm^3), kg/m3 (kg/m^3)
//
// A bare number keeps its field's unit where one convention rules (a
// wavelength, a spacing, a cell length or a roughness in Angstrom, a crystal's
// angles in degrees); where two units are in common use (energies,
// thicknesses, grazing angles, densities, temperatures) it is refused with the
// units the field takes.

#include <limits>
#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "units/units.h"

namespace xtalyx {

enum class Dimension { Length, Angle, Energy, Temperature, Density };

struct Unit {
    const char* symbol; // as typed (letter case is ignored), UTF-8
    double scale;       // base units per this unit
    double offset = 0;  // base units added after the scale: degrees Celsius to kelvin
};

// The units of a dimension; where one symbol ends another ("m" of "mm"), the
// longer comes first.
const std::vector<Unit>& unitsOf(Dimension dimension);

// The unit `text` ends with (letter case ignored), or null.
const Unit* unitAtEnd(const std::string& text, Dimension dimension);

// "A, pm, nm, um, mm, cm or m": a dimension's units for messages, spelt in ASCII.
std::string unitNames(Dimension dimension);

// A whole decimal number, finite (a leading plus sign allowed); false otherwise.
bool readNumber(const std::string& text, double& x);

// What a field takes: its dimension, the unit of a bare number, its bounds in
// the base unit and what a message says it expects.
struct QuantityField {
    Dimension dimension;
    // The unit of a bare number, where one convention rules; null where a bare
    // number is refused.
    const char* bareUnit;
    double lowest;
    double highest;
    bool aboveLowest;     // the lowest itself excluded: a positive value
    const char* expected; // completes "expected ...", the field's units and an example
};

// The fields of the program's options. Base units: Angstrom, radians, eV, K, g/cm^3.
namespace fields {

inline constexpr double INF = std::numeric_limits<double>::infinity();
inline constexpr double DEGREE = DEG_TO_RAD;
// The small-angle Fresnel formula holds for grazing angles far below 1 rad.
inline constexpr double MOST_GRAZING_ANGLE = 0.1;

inline constexpr QuantityField WAVELENGTH{
    Dimension::Length,
    "A",
    0,
    INF,
    true,
    "a positive wavelength in A, or with its unit (pm, nm, um, mm, cm or m), as in 1.5406 or "
    "0.15406nm"};
inline constexpr QuantityField ENERGY{Dimension::Energy,
                                      nullptr,
                                      0,
                                      INF,
                                      true,
                                      "a positive energy with its unit, as in 8048eV or 8.048keV"};
inline constexpr QuantityField SPACING{
    Dimension::Length,
    "A",
    0,
    INF,
    true,
    "a positive spacing in A, or with its unit (pm, nm, um, mm, cm or m), as in 1.5 or 0.15nm"};
// A cell's lengths and angles: any number here, the cell's own checks follow.
inline constexpr QuantityField CELL_LENGTH{
    Dimension::Length, "A", -INF, INF, false, "a cell length in A, or with its unit"};
inline constexpr QuantityField CELL_ANGLE{
    Dimension::Angle, "deg", -INF, INF, false, "a cell angle in degrees, or with its unit"};
inline constexpr QuantityField ROUGHNESS{
    Dimension::Length,
    "A",
    0,
    INF,
    false,
    "an rms roughness of 0 or more in A, or with its unit (pm, nm, um, mm, cm or m), as in 5 or "
    "0.5nm"};
// The angle between a crystal's surface and its planes.
inline constexpr QuantityField ASYMMETRY{
    Dimension::Angle,
    "deg",
    -90 * DEGREE,
    90 * DEGREE,
    false,
    "an angle between -90 and 90 degrees, in degrees or with its unit (rad, mrad, urad or "
    "arcsec), as in 5 or 0.1rad"};
inline constexpr QuantityField BRAGG_ANGLE_LIMIT{
    Dimension::Angle,
    "deg",
    0,
    90 * DEGREE,
    true,
    "a Bragg angle above 0 and up to 90 degrees, in degrees or with its unit (rad, mrad, urad or "
    "arcsec), as in 80"};
inline constexpr QuantityField SCATTERING_ANGLE_LIMIT{
    Dimension::Angle,
    "deg",
    0,
    180 * DEGREE,
    true,
    "an angle above 0 and up to 180 degrees, in degrees or with its unit (rad, mrad, urad or "
    "arcsec), as in 90"};
// A plate's thickness.
inline constexpr QuantityField THICKNESS{
    Dimension::Length,
    nullptr,
    0,
    INF,
    true,
    "a positive thickness with its unit (A, pm, nm, um, mm, cm or m), as in 100um, 0.5mm or "
    "200nm"};
// The mosaic spread of a crystal (the FWHM of its blocks' tilts), from
// LEAST_MOSAIC_SPREAD (mosaic/mosaic.h) to 90 degrees; bare in degrees, as
// mosaic spreads are quoted.
inline constexpr QuantityField MOSAIC_SPREAD{
    Dimension::Angle,
    "deg",
    1e-9,
    90 * DEGREE,
    false,
    "a mosaic spread from 1e-9 rad to 90 degrees, in degrees or with its unit (rad, mrad, urad "
    "or arcsec), as in 0.4 or 2mrad"};
// The thickness of a mosaic crystal's blocks.
inline constexpr QuantityField BLOCK_SIZE{
    Dimension::Length,
    nullptr,
    0,
    INF,
    true,
    "a positive block thickness with its unit (A, pm, nm, um, mm, cm or m), as in 5um"};
// A bending radius: its sign says which way the plate is bent, zero is none.
inline constexpr QuantityField BEND_RADIUS{
    Dimension::Length,
    nullptr,
    -INF,
    INF,
    false,
    "a radius other than 0 with its unit (A, pm, nm, um, mm, cm or m), negative for a convex "
    "entrance surface, as in 1m or 50cm"};
// A foil's or a layer's thickness.
inline constexpr QuantityField LAYER_THICKNESS{
    Dimension::Length,
    nullptr,
    0,
    INF,
    false,
    "a length of zero or more with its unit (A, pm, nm, um, mm, cm or m), as in 25um"};
inline constexpr QuantityField PATH_LENGTH{
    Dimension::Length,
    nullptr,
    0,
    INF,
    false,
    "a path length of zero or more with its unit (A, pm, nm, um, mm, cm or m), as in 1m or 50cm"};
// The grazing angle of a mirror's energy scan, and the angles of its angle scan.
inline constexpr QuantityField GRAZING_ANGLE{
    Dimension::Angle,
    nullptr,
    0,
    MOST_GRAZING_ANGLE,
    true,
    "a grazing angle above 0 and up to 100 mrad with its unit (mrad, urad, deg, rad or arcsec), "
    "as in 5mrad or 0.3deg"};
inline constexpr QuantityField GRAZING_ANGLES{
    Dimension::Angle,
    nullptr,
    0,
    MOST_GRAZING_ANGLE,
    false,
    "grazing angles from 0 to 100 mrad with their unit (mrad, urad, deg, rad or arcsec), as in "
    "0:10:0.02mrad"};
// A source's divergence (a Gaussian's FWHM) and a monochromator's detuning:
// small angles, where microradians and arcseconds are both in use.
inline constexpr QuantityField DIVERGENCE{
    Dimension::Angle,
    nullptr,
    0,
    INF,
    false,
    "a divergence of 0 or more with its unit (urad, mrad, arcsec, deg or rad), as in 20urad or "
    "4arcsec"};
inline constexpr QuantityField DETUNING{
    Dimension::Angle,
    nullptr,
    -INF,
    INF,
    false,
    "an angle with its unit (urad, mrad, arcsec, deg or rad), as in 5urad or -2arcsec, or the "
    "percentage of the peak the fundamental keeps, as in 50%"};
// The full width of a flat band of photon energies.
inline constexpr QuantityField BANDWIDTH{Dimension::Energy,
                                         nullptr,
                                         0,
                                         INF,
                                         true,
                                         "a positive energy width with its unit, as in 2eV or "
                                         "0.1keV"};
inline constexpr QuantityField DENSITY{
    Dimension::Density,
    nullptr,
    0,
    INF,
    true,
    "a positive density with its unit, as in 2.7g/cm3 or 2700kg/m3"};
inline constexpr QuantityField TEMPERATURE{
    Dimension::Temperature,
    nullptr,
    0,
    INF,
    true,
    "a temperature above 0 K with its unit, K or C (°C), as in 80K or 25C"};

} // namespace fields

enum class QuantityProblem {
    NoUnit,    // a bare number where the field wants its unit
    Dimension, // a quantity of another dimension: 8keV for a length
    Bad,       // no number, an unknown unit, or a value beyond the field's bounds
    Range,     // a list or range that is no list or range (range.h)
};

struct QuantityFailure {
    QuantityProblem problem = QuantityProblem::Bad;
    // Completes "<what> ...": "'8048' has no unit: expected a positive energy ...".
    std::string message;
};

// One quantity of the field, in its base unit.
Outcome<double, QuantityFailure> readQuantity(const std::string& text, const QuantityField& field);

// A quantity of `dimension` with its unit (or a bare number in `bareUnit`, a
// symbol of unitsOf, when not null), in the base unit or in `inUnit` (a symbol
// of unitsOf: a cell's angles stay in degrees, exactly as typed in them); no
// bounds. The failure says only what went wrong.
Outcome<double, QuantityProblem> readQuantityValue(const std::string& text, Dimension dimension,
                                                   const char* bareUnit = nullptr,
                                                   const char* inUnit = nullptr);

} // namespace xtalyx
