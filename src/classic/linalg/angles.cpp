#include "linalg/angles.h"

#include <cmath>

#include "linalg/constants.h"

namespace xtalyx {

int stepWithin(double x, double limit, double step) {
    return (step <= 0 || x > limit) ? 0 : 1;
}

int stepBelow(double x, double limit, double step) {
    return (step <= 0 || x >= limit) ? 0 : 1;
}

long double wrapAngleSymmetric(double x) {
    long double angle = x;
    while (angle < -PI) {
        angle += TWO_PI;
    }
    while (angle > PI) {
        angle -= TWO_PI;
    }
    return angle;
}

long double wrapAnglePositive(double x) {
    long double angle = x;
    while (angle < 0) {
        angle += TWO_PI;
    }
    while (angle > TWO_PI) {
        angle -= TWO_PI;
    }
    return angle;
}

long double sinc(double x) {
    if (x == 0) {
        return 1;
    }
    return std::sin(x) / static_cast<long double>(x);
}

long double sincFloat(float x) {
    return sinc(static_cast<double>(x));
}

namespace {

// Shared steps of the arc test; Angle is the type the shifted angle is held in.
template <typename Angle> int angleInArcAs(Angle angle, double start, double end) {
    if (static_cast<long double>(end) - start >= FULL_ARC_THRESHOLD) {
        return 1;
    }
    if (start > angle) {
        while (start > angle) {
            angle = static_cast<Angle>(angle + static_cast<long double>(TWO_PI));
        }
        return end >= angle ? 1 : 0;
    }
    if (angle > end) {
        while (angle > end) {
            angle = static_cast<Angle>(angle - static_cast<long double>(TWO_PI));
        }
        return angle >= start ? 1 : 0;
    }
    return 1;
}

} // namespace

int angleInArc(double angle, double start, double end) {
    return angleInArcAs<long double>(angle, start, end);
}

int angleInArcFloat(float angle, float start, float end) {
    return angleInArcAs<float>(angle, start, end);
}

} // namespace xtalyx
