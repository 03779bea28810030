#include "deformed/strain_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace xtalyx;

namespace {

struct Node {
    double depth, strain;
};

} // namespace

// The forms of a profile's text, and the nodes they give (depths in Angstrom).
TEST(StrainProfile, ReadsItsForms) {
    const struct {
        const char* text;
        std::vector<Node> nodes;
    } cases[] = {
        // Without column names: micrometres and Delta d / d; comments and blank lines.
        {"# a layer\n0 1e-4\n\n0.5 2e-4  # deeper\n2 0\n", {{0, 1e-4}, {5000, 2e-4}, {20000, 0}}},
        {"depth/nm strain\n0 -3e-4\n100 0\n", {{0, -3e-4}, {1000, 0}}},
        {"depth/A strain\n10 1e-5\n", {{10, 1e-5}}},
        // A step where a depth is given twice.
        {"depth/um strain\n0 1e-4\n1 1e-4\n1 0\n", {{0, 1e-4}, {10000, 1e-4}, {10000, 0}}},
        // A displacement: its slope between rows, none above the first and below the last.
        {"depth/A displacement/A\n100 0\n200 0.01\n400 0.01\n",
         {{100, 0}, {100, 1e-4}, {200, 1e-4}, {200, 0}, {400, 0}, {400, 0}}},
        {"depth/um displacement/nm\n0 0\n1 0.1\n", {{0, 0}, {0, 1e-4}, {10000, 1e-4}, {10000, 0}}},
    };
    for (const auto& c : cases) {
        const Outcome<StrainProfile, ProfileError> p = parseStrainProfile(c.text, "p");
        ASSERT_TRUE(p.ok()) << c.text << p.error().message;
        ASSERT_EQ(p->nodes.size(), c.nodes.size()) << c.text;
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            EXPECT_DOUBLE_EQ(p->nodes[i].depth, c.nodes[i].depth) << c.text << i;
            EXPECT_NEAR(p->nodes[i].strain, c.nodes[i].strain, 1e-18) << c.text << i;
        }
    }
}

TEST(StrainProfile, IsLinearBetweenDepthsAndConstantBeyond) {
    const StrainProfile p = *parseStrainProfile("1 2e-4\n3 0\n3 -1e-4\n", "p");
    const struct {
        double depth, strain;
    } cases[] = {
        {0, 2e-4},        // above the first depth: its value
        {1e4, 2e-4},      // at a node
        {2e4, 1e-4},      // halfway
        {3e4, -1e-4},     // at a step: the deeper value
        {2.9999e4, 1e-8}, // just above it
        {1e6, -1e-4},     // below the last: its value
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(p.strainAt(c.depth), c.strain, 1e-15) << c.depth;
    }
    EXPECT_FALSE(p.zero());
    EXPECT_TRUE(parseStrainProfile("0 0\n5 0\n", "p")->zero());
    EXPECT_TRUE(StrainProfile{}.zero());
}

TEST(StrainProfile, RefusesWhatIsNoProfile) {
    const struct {
        const char* text;
        ProfileFault fault;
        const char* line; // what the message names
    } cases[] = {
        {"0 1e-4 7\n", ProfileFault::BadLine, "line 1"},
        {"0\n", ProfileFault::BadLine, "line 1"},
        {"0 x\n", ProfileFault::BadLine, "line 1"},
        {"0 nan\n", ProfileFault::BadLine, "line 1"},
        {"0 1e-4\ndepth/um strain\n", ProfileFault::BadLine, "line 2"}, // names come first
        {"depth/mm strain\n0 0\n", ProfileFault::BadLine, "line 1"},
        {"depth/um stress\n0 0\n", ProfileFault::BadLine, "line 1"},
        {"depth/um strain\n", ProfileFault::BadValue, "no rows"},
        {"", ProfileFault::BadValue, "no rows"},
        {"-1 0\n", ProfileFault::BadValue, "line 1"},
        {"1e305 0\n", ProfileFault::BadValue, "line 1"}, // beyond a double in Angstrom
        {"2 0\n1 0\n", ProfileFault::BadOrder, "line 2"},
        {"1 0\n1 1e-4\n1 0\n", ProfileFault::BadOrder, "line 3"},
        {"0 0.06\n", ProfileFault::BadValue, "line 1"},
        {"depth/A displacement/A\n0 0\n", ProfileFault::BadValue, "two rows"},
        {"depth/A displacement/A\n0 0\n0 1\n", ProfileFault::BadOrder, "line 3"},
        {"depth/A displacement/A\n0 0\n10 1\n", ProfileFault::BadValue, "slope"},
    };
    for (const auto& c : cases) {
        const Outcome<StrainProfile, ProfileError> p = parseStrainProfile(c.text, "prof.txt");
        ASSERT_FALSE(p.ok()) << c.text;
        EXPECT_EQ(p.error().fault, c.fault) << c.text;
        EXPECT_EQ(p.error().message.rfind("prof.txt", 0), 0u) << p.error().message;
        EXPECT_NE(p.error().message.find(c.line), std::string::npos) << p.error().message;
    }
}

TEST(StrainProfile, RefusesMoreRowsThanItTakes) {
    std::string text;
    for (std::size_t i = 0; i <= MOST_PROFILE_ROWS; ++i) {
        text += std::to_string(i) + " 0\n";
    }
    const Outcome<StrainProfile, ProfileError> p = parseStrainProfile(text, "p");
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().fault, ProfileFault::TooLarge);
}

TEST(StrainProfile, ReadsFilesThroughTheFileReader) {
    const std::string path = ::testing::TempDir() + "strain_profile_test.txt";
    std::ofstream(path) << "depth/nm strain\n0 1e-4\n50 0\n";
    const Outcome<StrainProfile, ProfileError> p = readStrainProfile(path);
    ASSERT_TRUE(p.ok()) << p.error().message;
    EXPECT_EQ(p->nodes.size(), 2u);
    std::remove(path.c_str());
    EXPECT_EQ(readStrainProfile(path).error().fault, ProfileFault::CannotOpen);
    EXPECT_EQ(readStrainProfile(::testing::TempDir()).error().fault, ProfileFault::NotRegularFile);
}
