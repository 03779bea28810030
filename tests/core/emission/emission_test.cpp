#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "emission/emission.h"

using namespace xtalyx;

namespace {

std::string contentOf(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(EmissionLines, LookUpByNameInAnyCase) {
    EXPECT_EQ(findEmissionLine("cu-kalfa1"), 6);
    EXPECT_EQ(findEmissionLine("CU-KALFA"), 5);
    EXPECT_EQ(findEmissionLine("W-Kalfa1"), 17);
    EXPECT_EQ(findEmissionLine("Cu-Kalfa3"), -1);
    EXPECT_EQ(findEmissionLine("Cu-Kalfa1 "), -1);
    EXPECT_EQ(findEmissionLine(""), -1);
}

TEST(EmissionLines, ReferenceLinesAreRowsOfTheTable) {
    const int rows[] = {1, 2, 6, 10, 14};
    for (int pair = 0; pair < REFERENCE_LINE_COUNT; ++pair) {
        EXPECT_EQ(referenceLineRow(pair), rows[pair]) << REFERENCE_LINE_NAMES[pair];
    }
}

// A K-alpha row names its element's Kalfa1 and Kalfa2; other lines and
// elements without a Kalfa2 in the table have no doublet.
TEST(EmissionLines, KalfaDoubletsOfTheTable) {
    const struct {
        const char* line;
        const char* alpha1; // nullptr: no doublet
        const char* alpha2;
    } cases[] = {{"Cu-Kalfa1", "Cu-Kalfa1", "Cu-Kalfa2"}, {"Cu-Kalfa", "Cu-Kalfa1", "Cu-Kalfa2"},
                 {"Cu-Kalfa2", "Cu-Kalfa1", "Cu-Kalfa2"}, {"Mo-Kalfa", "Mo-Kalfa1", "Mo-Kalfa2"},
                 {"Ag-Kalfa1", "Ag-Kalfa1", "Ag-Kalfa2"}, {"Cr-Kalfa1", nullptr, nullptr},
                 {"W-Kalfa1", nullptr, nullptr},          {"Cu-Kbeta1", nullptr, nullptr}};
    for (const auto& c : cases) {
        const std::optional<KalfaDoublet> d = kalfaDoubletOf(findEmissionLine(c.line));
        ASSERT_EQ(d.has_value(), c.alpha1 != nullptr) << c.line;
        if (d) {
            EXPECT_STREQ(WavelengthTable::names[d->alpha1], c.alpha1) << c.line;
            EXPECT_STREQ(WavelengthTable::names[d->alpha2], c.alpha2) << c.line;
        }
    }
    EXPECT_FALSE(kalfaDoubletOf(-1));
    EXPECT_FALSE(kalfaDoubletOf(WavelengthTable::ROW_COUNT));
}

// The tabulated K-alpha means (Cu 1.541838, Mo 0.71073, Ag 0.560871 A) are
// the means of their Kalfa1 and Kalfa2 weighted by the intensity ratio, to
// the last digit the table gives.
TEST(EmissionLines, KalfaMeansWeighKalfa2ByTheIntensityRatio) {
    const struct {
        const char* mean;
        double lastDigit; // Angstrom
    } cases[] = {{"Cu-Kalfa", 1e-6}, {"Mo-Kalfa", 1e-5}, {"Ag-Kalfa", 1e-6}};
    const double r = KALFA2_TO_KALFA1_INTENSITY;
    for (const auto& c : cases) {
        const int row = findEmissionLine(c.mean);
        const std::optional<KalfaDoublet> d = kalfaDoubletOf(row);
        ASSERT_TRUE(d) << c.mean;
        const double weighted = (WavelengthTable::wavelengths[d->alpha1] +
                                 r * WavelengthTable::wavelengths[d->alpha2]) /
                                (1 + r);
        EXPECT_NEAR(WavelengthTable::wavelengths[row], weighted, c.lastDigit / 2) << c.mean;
    }
}

// The generator of the data file and the file's header name the same lines,
// with the same wavelengths, as the program's table.
TEST(EmissionLines, DataFileAndItsGeneratorAgreeWithTheTable) {
    const std::string script = contentOf(XTALYX_SOURCE_DIR "/data/make_atomsf.py");
    const std::string header = contentOf(XTALYX_SOURCE_DIR "/data/atomsf.dat").substr(0, 4000);
    const std::regex entry(R"re(\("([A-Za-z]+-K[a-z]+[0-9]?)", ([0-9.]+)\))re");
    std::string names;
    int found = 0;
    for (std::sregex_iterator m(script.begin(), script.end(), entry), end; m != end; ++m) {
        ASSERT_LT(found, REFERENCE_LINE_COUNT);
        EXPECT_EQ((*m)[1], REFERENCE_LINE_NAMES[found]);
        EXPECT_EQ(std::stod((*m)[2]), referenceLineWavelength(found)) << (*m)[1];
        names += (found ? ", " : "") + std::string(REFERENCE_LINE_NAMES[found]);
        ++found;
    }
    EXPECT_EQ(found, REFERENCE_LINE_COUNT);
    EXPECT_NE(header.find(names), std::string::npos) << names;
}

} // namespace
