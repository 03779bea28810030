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
