#include <gtest/gtest.h>

#include "support/case_name.h"

#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

TEST(AngleWrap, SymmetricAndPositiveIntervals) {
    EXPECT_EQ(wrapAngleSymmetric(-PI), -PI);
    EXPECT_EQ(wrapAngleSymmetric(PI), PI);
    EXPECT_NEAR(static_cast<double>(wrapAngleSymmetric(3 * PI / 2)), -PI / 2, 1e-15);
    EXPECT_EQ(wrapAnglePositive(-0.5), static_cast<long double>(-0.5) + TWO_PI);
    EXPECT_EQ(wrapAnglePositive(TWO_PI), TWO_PI);
    EXPECT_EQ(wrapAnglePositive(0), 0);
}

TEST(Sinc, ZeroOfEitherSignAndQuarterTurn) {
    EXPECT_EQ(sinc(0.0), 1);
    EXPECT_EQ(sinc(-0.0), 1);
    EXPECT_NEAR(static_cast<double>(sinc(PI / 2)), 2 / PI, 1e-16);
    EXPECT_EQ(sincFloat(0.0f), 1);
    EXPECT_NEAR(static_cast<double>(sincFloat(1.0f)), 0.8414709848078965, 1e-16);
}

TEST(StepPredicates, LimitsAndStep) {
    EXPECT_EQ(stepWithin(1, 1, 0.5), 1);
    EXPECT_EQ(stepBelow(1, 1, 0.5), 0);
    EXPECT_EQ(stepWithin(0, 1, 0), 0);
    EXPECT_EQ(stepWithin(2, 1, 0.5), 0);
    EXPECT_EQ(stepBelow(0.5, 1, 0.5), 1);
}

struct ArcCase {
    double angle, start, end;
    int inside;
};

class AngleInArc : public testing::TestWithParam<ArcCase> {};

TEST_P(AngleInArc, DoubleAndSingleForms) {
    const ArcCase& c = GetParam();
    EXPECT_EQ(angleInArc(c.angle, c.start, c.end), c.inside);
    EXPECT_EQ(angleInArcFloat(static_cast<float>(c.angle), static_cast<float>(c.start),
                              static_cast<float>(c.end)),
              c.inside);
}

INSTANTIATE_TEST_SUITE_P(Arcs, AngleInArc,
                         testing::Values(ArcCase{0.1, 0, 1, 1}, ArcCase{6.2, 0, 1, 0},
                                         ArcCase{-6, 0, 1, 1}, ArcCase{3, 0, 6.2831853, 1},
                                         ArcCase{-100, 0, 6.2831853, 1}, ArcCase{0.5, 6, 1, 0},
                                         ArcCase{0.5, 6, 7.3, 1}),
                         [](const testing::TestParamInfo<ArcCase>& info) {
                             return caseName(info.index, std::to_string(info.param.angle));
                         });

TEST(AngleInArc, SingleFormRoundsTheShiftedAngle) {
    // -1e-7 + TWO_PI = 6.2831852072 lies past the arc's end 6.2831850052 (a float),
    // but rounded to single precision it is that end itself.
    const float angle = -1e-7f;
    const float end = 6.283185005f;
    EXPECT_EQ(angleInArc(angle, 0, end), 0);
    EXPECT_EQ(angleInArcFloat(angle, 0, end), 1);
}

} // namespace
