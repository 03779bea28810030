#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

void expectElements(const Vector& v, std::initializer_list<double> expected) {
    ASSERT_EQ(v.count, static_cast<int32_t>(expected.size()));
    int i = 0;
    for (double e : expected) {
        EXPECT_EQ(v.elements[i++], e) << "element " << i - 1;
    }
}

TEST(VectorConstruction, NonPositiveLengthGivesEmptyVector) {
    for (int32_t n : {0, -5}) {
        Vector v(n);
        EXPECT_EQ(v.count, 0);
        Vector copy(v);
        EXPECT_EQ(copy.count, 0);
        EXPECT_EQ(dot(v, Vector(1, 2, 3)), 0);
        EXPECT_EQ(norm(v), 0);
    }
}

TEST(VectorConstruction, FromValuesAndCopy) {
    expectElements(Vector(1.5, -2), {1.5, -2});
    Vector v(1, 2, 3);
    Vector copy(v);
    copy.elements[0] = 9;
    expectElements(v, {1, 2, 3});
    expectElements(copy, {9, 2, 3});
}

TEST(VectorAssignment, CopiesOnlyBetweenEqualLengths) {
    Vector target(1, 2, 3);
    target = Vector(7, 8);
    expectElements(target, {1, 2, 3});
    target = Vector(4, 5, 6);
    expectElements(target, {4, 5, 6});
}

TEST(VectorProducts, DotKeepsExtendedPrecisionSum) {
    // 1e16 + 1 is not representable as a double but is held exactly in 64 bits.
    EXPECT_EQ(static_cast<double>(dot(Vector(1e16, 1, -1e16), Vector(1, 1, 1))), 1.0);
}

TEST(VectorProducts, NormTakesRootOfUnroundedSum) {
    EXPECT_EQ(static_cast<double>(norm(Vector(3, 4, 12))), 13.0);
    EXPECT_EQ(static_cast<double>(normSquared(Vector(1, 2, 2))), 9.0);
}

TEST(VectorProducts, CrossOfUnitVectors) {
    expectElements(cross(Vector(1, 0, 0), Vector(0, 1, 0)), {0, 0, 1});
    expectElements(cross(Vector(0, 1, 0), Vector(1, 0, 0)), {0, 0, -1});
    // Products and difference in extended precision: (1+2^-30)^2 - 1 keeps its 2^-60 term.
    const double e = 1 + std::ldexp(1.0, -30);
    const Vector c = cross(Vector(e, 1, 0), Vector(1, e, 0));
    EXPECT_EQ(c.elements[2], std::ldexp(1.0, -29) + std::ldexp(1.0, -60));
}

TEST(VectorProducts, Polar) {
    const Vector up = polar(Vector(0, 1));
    EXPECT_EQ(up.elements[0], 1);
    EXPECT_EQ(up.elements[1], PI / 2);
    const Vector left = polar(Vector(-1, 0));
    EXPECT_EQ(left.elements[0], 1);
    EXPECT_EQ(left.elements[1], PI);
    // The length runs over all elements, the angle uses the first two.
    EXPECT_EQ(polar(Vector(0, 3, 4)).elements[0], 5);
}

TEST(VectorArithmetic, ElementWiseOperations) {
    const Vector v(1, 2, 3), w(4, 5, 6);
    expectElements(v + w, {5, 7, 9});
    expectElements(v - w, {-3, -3, -3});
    expectElements(v * 2, {2, 4, 6});
    expectElements(2 * v, {2, 4, 6});
    expectElements(v / 2, {0.5, 1, 1.5});
    expectElements(Vector(0) + w, {});
}

TEST(VectorArithmetic, CompoundOperationsReturnSeparateCopy) {
    Vector v(1, 2, 3);
    Vector result = (v += Vector(1, 1, 1));
    expectElements(v, {2, 3, 4});
    result.elements[0] = 100;
    EXPECT_EQ(v.elements[0], 2);
    v -= Vector(2, 2, 2);
    expectElements(v, {0, 1, 2});
    v *= 3;
    expectElements(v, {0, 3, 6});
    v /= 3;
    expectElements(v, {0, 1, 2});
}

TEST(VectorArithmetic, DivisionByZeroGivesInfinitiesWithoutMessage) {
    const Vector q = Vector(1, -1, 0) / 0.0;
    EXPECT_EQ(q.elements[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(q.elements[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(q.elements[2]));
}

} // namespace
