#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text.h"

namespace xtalyx {
namespace {

TEST(Suggestions, NearNamesOnlyAndAtMostThree) {
    const std::vector<std::string> commands = {"bragg", "angle", "optics",   "reflect",
                                               "list",  "lines", "crystals", "curve"};
    struct Case {
        std::string word, expected;
    } cases[] = {
        {"lst", " (did you mean list?)"},
        {"brag", " (did you mean bragg?)"},
        {"LIST", " (did you mean list?)"}, // names are lower case
        {"crystal", " (did you mean crystals?)"},
        {"rflct", ""}, // two letters off in a short word
        {"lines", ""},
        {"line", " (did you mean lines?)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(didYouMean(c.word, commands), c.expected) << c.word;
    }
    EXPECT_EQ(didYouMean("Xx", {"Xe", "Ac", "Ax", "Xr", "Xy"}), "");
}

TEST(Suggestions, APastedLineIsMeasuredAgainstNothing) {
    // A megabyte typed where a name was expected: no suggestion (the names
    // are far shorter), and no quadratic edit distance on the way.
    const std::string line(1 << 20, 'l');
    EXPECT_TRUE(closestNames(line, {"list", "lines"}).empty());
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
}

} // namespace
} // namespace xtalyx
