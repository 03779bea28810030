#pragma once

namespace xtalyx {

// Numeric constants shared by the geometry code (all IEEE 754 doubles).

// The double nearest pi.
constexpr double PI = 3.141592653589793;
// The double nearest 2 pi, one full turn.
constexpr double TWO_PI = 6.283185307179586;
// pi / 180 and 180 / pi.
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
// Relative tolerance under which matrix entries are set to zero (zeroSmallEntries).
constexpr double SNAP_TOLERANCE = 1e-06;

} // namespace xtalyx
