#include "formula/formula.h"

#include <gtest/gtest.h>

namespace xtalyx {
namespace {

struct Parsed {
    const char* text;
    std::vector<FormulaPart> parts;
};

class FormulaReads : public testing::TestWithParam<Parsed> {};

TEST_P(FormulaReads, SymbolsAndCounts) {
    const Outcome<std::vector<FormulaPart>> read = parseFormula(GetParam().text);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->size(), GetParam().parts.size());
    for (std::size_t i = 0; i < read->size(); ++i) {
        EXPECT_EQ((*read)[i].symbol, GetParam().parts[i].symbol);
        EXPECT_DOUBLE_EQ((*read)[i].count, GetParam().parts[i].count);
    }
}

INSTANTIATE_TEST_SUITE_P(Formulas, FormulaReads,
                         testing::Values(Parsed{"GaAs", {{"Ga", 1}, {"As", 1}}},
                                         Parsed{"Al2O3", {{"Al", 2}, {"O", 3}}},
                                         Parsed{"Ga 4 As 4", {{"Ga", 4}, {"As", 4}}},
                                         Parsed{"Si0.5Ge.5", {{"Si", 0.5}, {"Ge", 0.5}}},
                                         // A repeated element adds up at its first place.
                                         Parsed{"SiO2Si", {{"Si", 2}, {"O", 2}}},
                                         Parsed{"C60", {{"C", 60}}}));

TEST(FormulaRefuses, WhatIsWrongAndWhatWasExpected) {
    const char* const cases[][2] = {
        {"", "no element: expected element symbols with counts, as in Ga4As4"},
        {"gaas", "'g' where an element symbol begins: expected a capital letter (as in Ga, As, O)"},
        {"Ga-1", "'-' where an element symbol begins: expected a capital letter (as in Ga, As, O)"},
        {"GaAs0", "a count of 0 for As: expected a positive number"},
        {"Ga(As)2",
         "'(' where an element symbol begins: expected a capital letter (as in Ga, As, O)"},
        // A character of several bytes is quoted whole (a subscript two, a Greek mu),
        // bytes that are no UTF-8 as they came.
        {"H\u2082O",
         "'\u2082' where an element symbol begins: expected a capital letter (as in Ga, As, O)"},
        {"\u00b5", "'\u00b5' where an element symbol begins: expected a capital letter (as in Ga, "
                   "As, O)"},
        {"H\xe2O", "'\xe2' where an element symbol begins: expected a capital letter (as in Ga, "
                   "As, O)"},
    };
    for (const auto& c : cases) {
        const Outcome<std::vector<FormulaPart>> read = parseFormula(c[0]);
        ASSERT_FALSE(read.ok()) << c[0];
        EXPECT_EQ(read.error(), c[1]) << c[0];
    }
}

TEST(FormulaScales, EveryCountByTheFormulaUnits) {
    const std::vector<FormulaPart> cell = scaleFormula({{"Ga", 1}, {"As", 1}}, 4);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[0].count, 4);
    EXPECT_EQ(cell[1].count, 4);
}

} // namespace
} // namespace xtalyx
