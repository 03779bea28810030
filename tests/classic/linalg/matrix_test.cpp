#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

Matrix makeMatrix(const std::vector<std::vector<double>>& values) {
    Matrix m(static_cast<int32_t>(values.size()), static_cast<int32_t>(values[0].size()));
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values[i].size(); ++j) {
            m.at(static_cast<int32_t>(i), static_cast<int32_t>(j)) = values[i][j];
        }
    }
    return m;
}

void expectMatrix(const Matrix& m, const std::vector<std::vector<double>>& expected) {
    ASSERT_EQ(m.rowCount, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(m.rows[i]->count, static_cast<int32_t>(expected[i].size()));
        for (size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_EQ(m.at(static_cast<int32_t>(i), static_cast<int32_t>(j)), expected[i][j])
                << "(" << i << ", " << j << ")";
        }
    }
}

TEST(MatrixConstruction, NonPositiveShapeGivesEmptyMatrix) {
    for (auto shape : {std::pair<int, int>{0, 3}, {3, 0}, {-1, 2}}) {
        Matrix m(shape.first, shape.second);
        EXPECT_EQ(m.rowCount, 0);
        EXPECT_EQ(m.columnCount(), 0);
        Matrix copy(m);
        EXPECT_EQ(copy.rowCount, 0);
    }
}

TEST(MatrixAssignment, MismatchedShapesLeaveTargetUnchanged) {
    const std::vector<std::vector<double>> original = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Matrix target = makeMatrix(original);
    target = makeMatrix({{0, 0, 0}, {0, 0, 0}});
    expectMatrix(target, original);
    target = makeMatrix({{0, 0}, {0, 0}, {0, 0}});
    expectMatrix(target, original);
    target = makeMatrix({{9, 8, 7}, {6, 5, 4}, {3, 2, 1}});
    expectMatrix(target, {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}});
}

TEST(MatrixProduct, ShapesAndValues) {
    const Matrix a = makeMatrix({{1, 2, 3}, {4, 5, 6}});
    const Matrix b = makeMatrix({{1, 0}, {0, 1}, {1, 1}});
    expectMatrix(a * b, {{4, 5}, {10, 11}});
    // Mismatched inner sizes: the result has the shape but is never computed.
    const Matrix unfilled = a * a;
    EXPECT_EQ(unfilled.rowCount, 2);
    EXPECT_EQ(unfilled.columnCount(), 3);
}

TEST(MatrixProduct, SumsInExtendedPrecision) {
    const Matrix a = makeMatrix({{1e16, 1, -1e16}});
    const Matrix b = makeMatrix({{1}, {1}, {1}});
    expectMatrix(a * b, {{1}});
}

TEST(MatrixArithmetic, ElementWiseKeepLeftShape) {
    const Matrix a = makeMatrix({{1, 2, 3}, {4, 5, 6}});
    const Matrix b = makeMatrix({{1, 1, 1}, {2, 2, 2}});
    expectMatrix(a + b, {{2, 3, 4}, {6, 7, 8}});
    expectMatrix(a - b, {{0, 1, 2}, {2, 3, 4}});
    expectMatrix(2 * a, {{2, 4, 6}, {8, 10, 12}});
    expectMatrix(a * 2, {{2, 4, 6}, {8, 10, 12}});
    expectMatrix(a / 2, {{0.5, 1, 1.5}, {2, 2.5, 3}});
}

TEST(MatrixArithmetic, CompoundOperationsReturnSeparateCopy) {
    Matrix a = makeMatrix({{1, 2}, {3, 4}});
    Matrix copy = (a *= 2);
    expectMatrix(a, {{2, 4}, {6, 8}});
    copy.at(0, 0) = 100;
    EXPECT_EQ(a.at(0, 0), 2);
    a += makeMatrix({{1, 1}, {1, 1}});
    expectMatrix(a, {{3, 5}, {7, 9}});
    a -= makeMatrix({{1, 1}, {1, 1}});
    expectMatrix(a, {{2, 4}, {6, 8}});
    a /= 2;
    expectMatrix(a, {{1, 2}, {3, 4}});
}

TEST(MatrixArithmetic, DivisionByScalarMultipliesByReciprocal) {
    Matrix divided = makeMatrix({{5, 5}, {5, 5}});
    divided /= 3;
    const Matrix scaled = makeMatrix({{5, 5}, {5, 5}}) / 3;
    const double nearest = 5.0 / 3.0;
    EXPECT_EQ(divided.at(1, 1), nearest);
    EXPECT_EQ(scaled.at(1, 1), std::nextafter(nearest, 0.0));
}

TEST(ZeroSmallEntries, StrictThresholdRelativeToLargestMagnitude) {
    Matrix m = makeMatrix({{1, 1e-07}, {-1e-07, 2}});
    zeroSmallEntries(m, 1e-06);
    expectMatrix(m, {{1, 0}, {0, 2}});

    Matrix atThreshold = makeMatrix({{1, 1e-06}});
    zeroSmallEntries(atThreshold, 1e-06);
    expectMatrix(atThreshold, {{1, 1e-06}});
}

TEST(ZeroSmallEntries, NegativeZeroBecomesPositiveUnlessAllZero) {
    Matrix m = makeMatrix({{1, -0.0}});
    zeroSmallEntries(m, 1e-06);
    EXPECT_FALSE(std::signbit(m.at(0, 1)));

    Matrix zeros = makeMatrix({{0, -0.0}});
    zeroSmallEntries(zeros, 1e-06);
    EXPECT_TRUE(std::signbit(zeros.at(0, 1)));
}

TEST(ZeroSmallEntries, NotANumberNeitherRaisesReferenceNorIsCleared) {
    Matrix m = makeMatrix({{1e-9, NAN, 1}});
    zeroSmallEntries(m, 1e-06);
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_TRUE(std::isnan(m.at(0, 1)));
    EXPECT_EQ(m.at(0, 2), 1);
}

} // namespace
