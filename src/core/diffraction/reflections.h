#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "cost/cost.h" // reflectionWork, MOST_INDEX_REACH

namespace xtalyx {

// Reflections of a cell and their families of symmetry-equivalent members.

// A rotation of the point group acting on Miller indices as a column:
// (h' k' l') = M (h k l). For a real-space rotation R of fractional
// coordinates (x' = R x), M = R^T: the reflection h R is equivalent to h
// (the group holds R^-1 too, so the transposed inverses give the same set).
using IndexRotation = std::array<std::array<int, 3>, 3>;

struct ReflectionEntry {
    Miller hkl;
    double d = 0; // Angstrom
    double s = 0; // sin(theta) / lambda = 1 / (2d), 1/Angstrom
};

// The order of the Laue group the rotations and the inversion make: a
// family's largest multiplicity.
int laueOrder(const std::vector<IndexRotation>& rotations);

// Every (h k l) other than (0 0 0) with s <= maxS (1/Angstrom), ordered by
// s, then h, k, l. Bounds from the metric: |h| <= 2 maxS a, with a the
// length of the first axis (the square root of the inverse reciprocal
// metric's first entry), and so on; nothing beyond MOST_INDEX_REACH.
std::vector<ReflectionEntry> reflectionsWithin(const Cell& cell, double maxS);

// A family: the orbit of a reflection under the rotations and, Friedel pairs
// merged, their negatives.
struct ReflectionFamily {
    // The member with the fewest negative indices, then the largest by
    // (h, k, l): (1 1 1), not (-1 -1 -1); (1 1 0), not (2 -1 0).
    Miller representative;
    // Of the member with the smallest s as computed (members differ in the last bits).
    double d = 0, s = 0;
    int multiplicity = 0; // members counted
};

// Families of the reflections with s <= maxS, ordered by s, those of one
// spacing by their representatives (as `representative` prefers). `rotations` is
// the point group's (it need not hold the inversion; the identity is implied).
// Each family is found once, at its representative, so the memory grows with
// the families, not with the reflections.
std::vector<ReflectionFamily> reflectionFamilies(const Cell& cell, double maxS,
                                                 const std::vector<IndexRotation>& rotations);

// The members of the family of `hkl`, ordered by (h, k, l), descending.
std::vector<Miller> familyMembers(const Miller& hkl, const std::vector<IndexRotation>& rotations);

// One line of a powder pattern: I = m |F|^2 (1 + cos^2 2 theta) /
// (sin^2 theta cos theta) (unpolarised beam, no monochromator, absorption
// or preferred orientation; Als-Nielsen & McMorrow ch. 6, doc/physics.md
// "Powder pattern"), scaled so the strongest line is 100.
struct PowderLine {
    int family = 0;       // index into the families given
    double twoTheta = 0;  // radians
    double intensity = 0; // 0 to 100
    double absolute = 0;  // before scaling, electrons^2
};

// squaredModulus[i] = |F|^2 of families[i] (one member serves: equivalent
// reflections share it). Families the wavelength cannot reach (lambda > 2d)
// and back-reflections at exactly 180 degrees are left out; all intensities 0 leave the scale at 0.
std::vector<PowderLine> powderPattern(const std::vector<ReflectionFamily>& families,
                                      const std::vector<double>& squaredModulus, double wavelength);

// Families whose spacings agree to this fraction of d are one line of a powder
// pattern: those equal by the metric, (5 1 1) and (3 3 3) of a cubic cell or
// (1 0 -1 1) and (0 1 -1 1) of a hexagonal one, which rounding leaves some
// 1e-16 of d apart. 1e-9 of d moves 2 theta by 2e-9 tan(theta) radians,
// far less than any diffractometer resolves; lines that merely lie close stay
// apart.
constexpr double COINCIDENT_SPACING = 1e-9;

// A line of a powder pattern as measured: consecutive families of one spacing
// (to COINCIDENT_SPACING of the d of the first), summed.
struct CoincidentLine {
    std::size_t first = 0; // the families first .. first + count - 1
    std::size_t count = 0;
    int multiplicity = 0; // summed
    double intensity = 0; // summed, scaled so the strongest line is 100; 0 when all are 0
};

// The lines of `families` ordered by s (as reflectionFamilies and
// powderPattern give them); intensity[i] is that of families[i] on any scale,
// none (an empty list) for all 0.
std::vector<CoincidentLine> coincidentLines(const std::vector<ReflectionFamily>& families,
                                            const std::vector<double>& intensity);

// A line of spacing d seen at the second wavelength of a doublet, as K-alpha2
// beside the K-alpha1 of a pattern: 2 theta (radians) by Bragg's law at
// `wavelength`, the intensity times `ratio` (the Lorentz-polarisation factor
// and f', f'' stay those of the first line). None where the wavelength reaches
// no further (lambda >= 2d, as powderPattern leaves out 180 degrees).
struct DoubletComponent {
    double twoTheta = 0;
    double intensity = 0;
};
std::optional<DoubletComponent> secondComponent(double d, double intensity, double wavelength,
                                                double ratio);

} // namespace xtalyx
