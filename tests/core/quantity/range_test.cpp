// Ranges start:stop:step and lists of quantities with their units.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quantity/range.h"
#include "text/text.h"

namespace xtalyx {
namespace {

Outcome<double, std::string> plainNumber(const std::string& text) {
    double x = 0;
    if (!readNumber(text, x)) {
        return Outcome<double, std::string>::failure("'" + text + "' is no number");
    }
    return x;
}

TEST(ReadRange, ValuesAndProblems) {
    // The stop counts when the steps reach it within rounding: 0.1 + 2 * 0.1 is
    // 0.30000000000000004, floor((0.3 - 0.1) / 0.1) is 1 without the allowance.
    const auto three = readRange("0.1:0.3:0.1", plainNumber);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three->size(), 3u);
    EXPECT_DOUBLE_EQ(three->back(), 0.3);
    const auto one = readRange("7", plainNumber);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(*one, std::vector<double>{7});
    EXPECT_EQ(readRange("1:2:0.4", plainNumber)->size(), 3u); // 1, 1.4, 1.8

    const struct {
        const char* text;
        RangeProblem problem;
    } bad[] = {
        {"1:2", RangeProblem::Shape},        {"1:2:3:4", RangeProblem::Shape},
        {"1:x:1", RangeProblem::Value},      {"3:1:1", RangeProblem::Order},
        {"1:3:0", RangeProblem::Step},       {"1:3:-1", RangeProblem::Step},
        {"0:1:1e-6", RangeProblem::TooMany}, {"-1:3:1", RangeProblem::Bounds},
        {"1:30:1", RangeProblem::Bounds},    {"11", RangeProblem::Bounds},
    };
    for (const auto& c : bad) {
        const auto r = readRange(c.text, plainNumber, 0, 10);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().problem, c.problem) << c.text;
    }
    EXPECT_EQ(readRange("1:x:1", plainNumber).error().message, "'x' is no number");
    EXPECT_EQ(readRange("1:2:5", plainNumber).error().problem, RangeProblem::OnePoint);
    EXPECT_EQ(readRange("2:2:5", plainNumber)->size(), 1u); // one value asked for
}

TEST(ReadRange, AUnitWrittenOnceServesTheWholeRange) {
    // Two units, "m" and "cm" (a hundredth); a bare number is refused.
    const ValueReader length = [](const std::string& text) {
        double x = 0;
        if (endsWithIgnoringCase(text, "cm") && readNumber(text.substr(0, text.size() - 2), x)) {
            return Outcome<double, std::string>(x / 100);
        }
        if (endsWithIgnoringCase(text, "m") && readNumber(text.substr(0, text.size() - 1), x)) {
            return Outcome<double, std::string>(x);
        }
        return Outcome<double, std::string>::failure("no unit");
    };
    const std::vector<std::string> units = {"cm", "m"};
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(*readRange("1:3:1cm", length, -inf, inf, units),
              (std::vector<double>{0.01, 0.02, 0.03}));
    EXPECT_EQ(*readRange("1cm:2m:1m", length, -inf, inf, units), (std::vector<double>{0.01, 1.01}));
    EXPECT_EQ(readRange("1cm:2:1m", length, -inf, inf, units).error().problem, RangeProblem::Units);
    EXPECT_EQ(readRange("1:2:1", length, -inf, inf, units).error().problem, RangeProblem::Value);
}

TEST(ReadQuantityRange, UnitsBoundsAndSteps) {
    const auto energies = readQuantityRange("5:7:1keV", fields::ENERGY);
    ASSERT_TRUE(energies.ok());
    EXPECT_EQ(*energies, (std::vector<double>{5000, 6000, 7000}));
    // A bare range of a field with a bare unit keeps it; a unit written once serves all.
    EXPECT_EQ(*readQuantityRange("1:2:0.5", fields::WAVELENGTH), (std::vector<double>{1, 1.5, 2}));
    EXPECT_EQ(readQuantityRange("1:2:0.5nm", fields::WAVELENGTH)->back(), 20);
    // A step is a difference: 5 degrees Celsius are a step of 5 K.
    const auto temperatures = readQuantityRange("0C:10C:5C", fields::TEMPERATURE);
    ASSERT_TRUE(temperatures.ok());
    ASSERT_EQ(temperatures->size(), 3u);
    EXPECT_NEAR(temperatures->at(1), 278.15, 1e-12);
    // Each value within the field's bounds, the step not.
    EXPECT_TRUE(readQuantityRange("0:10:0.5mrad", fields::GRAZING_ANGLES).ok());
    const auto far = readQuantityRange("0:200:1mrad", fields::GRAZING_ANGLES);
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error().message,
              std::string("'200mrad': expected ") + fields::GRAZING_ANGLES.expected);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"0:10:2", "'0' has no unit: expected grazing angles"},
        {"5mrad:10mrad", "'5mrad:10mrad': expected one value or start:stop:step"},
        {"10:5:1mrad", "'10:5:1mrad': expected start:stop:step with start not above stop"},
        {"1:2:5mrad", "'1:2:5mrad' gives one value, as the step reaches past the stop"},
        {"1mrad:2:0.1deg", "'1mrad:2:0.1deg' mixes units with parts that have none"},
        {"0:5:1e-5deg", "'0:5:1e-5deg': expected at most 100000 values"},
    };
    for (const auto& c : bad) {
        const auto r = readQuantityRange(c.text, fields::GRAZING_ANGLES);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
    }
}

TEST(ReadQuantityList, RangesInOrderWithinOneBound) {
    const auto list = readQuantityList("8keV,5:6:1keV,1.5eV", fields::ENERGY);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(*list, (std::vector<double>{8000, 5000, 6000, 1.5}));
    EXPECT_EQ(readQuantityList("1.5,,0.7", fields::WAVELENGTH).error().message,
              std::string("'': expected ") + fields::WAVELENGTH.expected);
    const auto many = readQuantityList("1:100:0.001keV,1:100:0.01keV", fields::ENERGY);
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error().message, "'1:100:0.001keV,1:100:0.01keV': more than 100000 values: "
                                    "expected at most 100000 in all");
}

} // namespace
} // namespace xtalyx
