#pragma once

namespace xtalyx {

// Small numeric helpers for angles in radians.

// An arc at least this long counts as the full circle (slightly below TWO_PI).
constexpr double FULL_ARC_THRESHOLD = 6.2831853;

// 0 when step <= 0 or x > limit (stepBelow: x >= limit), otherwise 1.
int stepWithin(double x, double limit, double step);
int stepBelow(double x, double limit, double step);

// Reduction by whole turns into [-pi, pi] and [0, TWO_PI], in extended precision.
long double wrapAngleSymmetric(double x);
long double wrapAnglePositive(double x);

// sin(x) / x, and 1 at zero of either sign.
long double sinc(double x);
long double sincFloat(float x);

// 1 when the angle, shifted by whole turns, lies on the arc from start up to end.
int angleInArc(double angle, double start, double end);
// As angleInArc, the shifted angle rounded to single precision at every step.
int angleInArcFloat(float angle, float start, float end);

} // namespace xtalyx
