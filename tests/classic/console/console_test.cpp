#include <gtest/gtest.h>

#include "support/case_name.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "emission/emission.h"
#include "support/console_session.h"

using namespace xtalyx;

namespace {

const std::string THREE_INTEGERS = "ERROR: expecting three integer numbers. Try again: ";
const std::string INTEGER = "ERROR: expecting positive integer number. Try again: ";
const std::string REAL = "ERROR: expecting real number. Try again: ";
const std::string RANGE = "ERROR: positive number required. Try again: ";

struct ThreeIntegersCase {
    const char* input;
    int32_t h, k, l;
    std::string printed;
    const char* unread;
};

class ReadThreeIntegers : public testing::TestWithParam<ThreeIntegersCase> {};

TEST_P(ReadThreeIntegers, ValuesMessagesAndRest) {
    const ThreeIntegersCase& c = GetParam();
    ConsoleSession session(c.input);
    int32_t h = 7, k = 7, l = 7;
    readThreeIntegers(h, k, l);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(session.printed(), c.printed);
    EXPECT_EQ(session.unread(), c.unread);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadThreeIntegers,
    testing::Values(ThreeIntegersCase{"1 2\n3\n", 1, 2, 3, "", "\n"},
                    ThreeIntegersCase{"-1 0 -3\n", -1, 0, -3, "", "\n"},
                    ThreeIntegersCase{"1 x 3\n4 5 6\n", 4, 5, 6, THREE_INTEGERS, "\n"},
                    ThreeIntegersCase{"1 2 3 junk\n", 1, 2, 3, "", " junk\n"},
                    ThreeIntegersCase{"1.5 2 3\n7 8 9", 7, 8, 9, THREE_INTEGERS, ""},
                    ThreeIntegersCase{"12345678901 0 0\n1 1 1\n", 1, 1, 1, THREE_INTEGERS, "\n"},
                    ThreeIntegersCase{"-2147483648 2147483647 0\n", INT32_MIN, INT32_MAX, 0, "",
                                      "\n"}),
    [](const testing::TestParamInfo<ThreeIntegersCase>& info) {
        return caseName(info.index, info.param.input);
    });

TEST(ReadNonNegativeInteger, ZeroNegativeAndWord) {
    ConsoleSession session("-3\nabc\n0 rest\n");
    int32_t n = 9;
    readNonNegativeInteger(n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(session.printed(), RANGE + INTEGER);
    EXPECT_EQ(session.unread(), " rest\n");
}

TEST(ReadReal, RangeOfEachPrompt) {
    {
        ConsoleSession session("0\n-1e-300\n2.5e1\n");
        double x = 0;
        readPositiveReal(x);
        EXPECT_EQ(x, 25);
        EXPECT_EQ(session.printed(), RANGE + RANGE);
    }
    {
        ConsoleSession session("0\n");
        double x = 1;
        readNonNegativeReal(x);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(session.printed(), "");
    }
}

TEST(ReadReal, BadWordDiscardsItsWholeLine) {
    ConsoleSession session("x 5\n-2\n.5\n");
    double x = 0;
    readNonNegativeReal(x);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(session.printed(), REAL + RANGE);
}

// A hexadecimal number is no real number: the extraction would take its
// leading 0 and leave the rest to the next question.
TEST(ReadReal, HexadecimalNumbersAreNoNumbers) {
    for (const char* hexadecimal : {"0x1p3", "-0X10", "+0x.8p1", "0x"}) {
        for (void (*prompt)(double&) : {readPositiveReal, readNonNegativeReal, readReal}) {
            ConsoleSession session(std::string(hexadecimal) + " 7\n2.5 rest\n");
            double x = 0;
            prompt(x);
            EXPECT_EQ(x, 2.5) << hexadecimal;
            EXPECT_EQ(session.printed(), REAL) << hexadecimal;
            EXPECT_EQ(session.unread(), " rest\n") << hexadecimal;
        }
    }
    // A zero followed by anything else is read as before.
    for (const char* zero : {"0 x", "00x1", "0.0x", "-0e5x"}) {
        ConsoleSession session(std::string(zero) + "\n");
        double x = 1;
        readNonNegativeReal(x);
        EXPECT_EQ(x, 0) << zero;
        EXPECT_EQ(session.printed(), "") << zero;
        EXPECT_EQ(session.unread(),
                  std::string(zero).substr(std::string(zero).find_first_of(" x")) + "\n")
            << zero;
    }
}

TEST(ReadReal, DiscardStopsAfterItsLimit) {
    // The rest of an over-long bad line is read as the next attempt.
    const std::string longLine = "x" + std::string(PROMPT_DISCARD_LIMIT - 1, 'y') + "7\n";
    ConsoleSession session(longLine);
    double x = 0;
    readPositiveReal(x);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(session.printed(), REAL);
}

TEST(EndOfInputDeathTest, EveryReadEndsTheRunWithALineEnd) {
    // The child's standard output is sent to standard error to be matched.
    auto endsCleanly = [](const char* input, void (*read)()) {
        EXPECT_EXIT(
            {
                std::cout.rdbuf(std::cerr.rdbuf());
                ConsoleSession session(input);
                std::cout.rdbuf(std::cerr.rdbuf());
                read();
            },
            testing::ExitedWithCode(0), "\n$")
            << input;
    };
    endsCleanly("", [] {
        int32_t h, k, l;
        readThreeIntegers(h, k, l);
    });
    endsCleanly("1 2", [] {
        int32_t h, k, l;
        readThreeIntegers(h, k, l);
    });
    endsCleanly("abc", [] {
        double x;
        readPositiveReal(x);
    });
    endsCleanly("   \n", [] {
        int32_t n;
        readNonNegativeInteger(n);
    });
    endsCleanly("", [] { readMenuCharacter(); });
    endsCleanly("", [] { readRawCharacter(); });
    endsCleanly(" \n\t", [] { readWord(); });
}

TEST(CharacterReads, MenuSkipsWhiteSpaceRawDoesNot) {
    ConsoleSession session("  \n x\ny");
    EXPECT_EQ(readMenuCharacter(), 'x');
    EXPECT_EQ(readRawCharacter(), '\n');
    EXPECT_EQ(readWord(), "y");
}

TEST(CaseConversion, InPlace) {
    std::string fe = "fe";
    EXPECT_EQ(toUpperInPlace(fe), "FE");
    EXPECT_EQ(fe, "FE");
    std::string line = "Cu-Kalfa1";
    EXPECT_EQ(toLowerInPlace(line), "cu-kalfa1");
    std::string empty;
    EXPECT_EQ(toUpperInPlace(empty), "");
    std::string other = "1.5-+_";
    EXPECT_EQ(toUpperInPlace(other), "1.5-+_");
}

struct WavelengthCase {
    const char* input;
    double wavelength;
};

class ChooseWavelength : public testing::TestWithParam<WavelengthCase> {};

TEST_P(ChooseWavelength, NamesNumbersAndEnergies) {
    ConsoleSession session(GetParam().input);
    EXPECT_EQ(chooseWavelength(), GetParam().wavelength) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChooseWavelength,
    testing::Values(WavelengthCase{"cu-kalfa1", 1.540562}, WavelengthCase{"CU-KALFA1", 1.540562},
                    WavelengthCase{"Cu-Kalfa1", 1.540562}, WavelengthCase{"Cu-Kalfa", 1.541838},
                    WavelengthCase{"W-Kalfa1", 0.20901}, WavelengthCase{"1.5", 1.5},
                    WavelengthCase{"0", 0}, WavelengthCase{"-0", 0},
                    WavelengthCase{"-12398.518264025246", 1},
                    WavelengthCase{"-8047.8", 12398.518264025246 / 8047.8},
                    WavelengthCase{"1.54A\nCu-Kalfa3\nAu-Kalfa1", 0.180195}),
    [](const testing::TestParamInfo<WavelengthCase>& info) {
        return caseName(info.index, info.param.input);
    });

TEST(ChooseWavelength, TableShownOnceAndUnknownWordsRejected) {
    ConsoleSession session("1.54A " + std::string(5000, 'q') + " 1.5 2\n");
    EXPECT_EQ(chooseWavelength(), 1.5);
    const std::string question =
        "Choose wavelength (string from the above list or positive value [A]) or\n"
        "       energy (negative value [eV]): ";
    const std::string table =
        "Known wavelengths [A]:\n"
        "Ti-Kalfa1=2.74851   Cr-Kalfa1=2.28962   Fe-Kalfa1=1.93597   Co-Kalfa1=1.78896\n"
        "Cu-Kalfa2=1.54439   Cu-Kalfa =1.54184   Cu-Kalfa1=1.54056   Cu-Kbeta1=1.39222\n"
        "Mo-Kalfa2=0.71359   Mo-Kalfa =0.71073   Mo-Kalfa1=0.7093    Mo-Kbeta1=0.632288\n"
        "Ag-Kalfa2=0.563798  Ag-Kalfa =0.560871  Ag-Kalfa1=0.559408  Ag-Kbeta1=0.497069\n"
        "Ta-Kalfa1=0.215497  W-Kalfa1 =0.20901   Au-Kalfa1=0.180195  \n";
    EXPECT_EQ(session.printed(), table + question + "Unknown. Try again.\n" + question +
                                     "Unknown. Try again.\n" + question);
    EXPECT_EQ(session.unread(), " 2\n");
    // Left adjustment stays on for later output.
    EXPECT_TRUE(std::cout.flags() & std::ios::left);
    std::cout.unsetf(std::ios::left);
}

TEST(WavelengthTable, ReferenceRowsOfTheAtomicDataFile) {
    EXPECT_EQ(WavelengthTable::ROW_COUNT, 19);
    EXPECT_STREQ(WavelengthTable::names[1], "Cr-Kalfa1");
    EXPECT_STREQ(WavelengthTable::names[2], "Fe-Kalfa1");
    EXPECT_STREQ(WavelengthTable::names[6], "Cu-Kalfa1");
    EXPECT_STREQ(WavelengthTable::names[10], "Mo-Kalfa1");
    EXPECT_STREQ(WavelengthTable::names[14], "Ag-Kalfa1");
    EXPECT_EQ(WavelengthTable::wavelengths[14], 0.559408);
}

} // namespace

namespace {

TEST(FormatNumber, SameTextAsTheStreamWouldWrite) {
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.540562,
                                  8048.049,
                                  14.221,
                                  1e-320,
                                  1e308,
                                  -2.5e-7,
                                  123456789.0,
                                  0.0001,
                                  0.00001,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan(""),
                                  -std::nan("")};
    for (int i = 0; i < 2000; ++i) {
        double x;
        const uint64_t bits = random();
        std::memcpy(&x, &bits, sizeof x);
        values.push_back(x);
    }
    for (int precision : {0, 1, 4, 6, 7, 8, 12, 17, 18, 40}) {
        for (auto flags : {std::ios::fmtflags{}, std::ios::fmtflags{std::ios::left},
                           std::ios::fmtflags{std::ios::scientific}, std::ios::showpoint}) {
            for (double x : values) {
                std::ostringstream expected;
                expected.flags(flags);
                expected.precision(precision);
                const std::string text = formatNumber(expected, x);
                expected << x;
                ASSERT_EQ(text, expected.str()) << precision << " " << flags;
            }
        }
    }
}

} // namespace
