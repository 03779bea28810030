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

TEST(Words, BlankSeparatedUpToAComment) {
    const struct {
        std::string line;
        std::vector<std::string_view> words;
    } cases[] = {
        {"Si  silicon\t# the element", {"Si", "silicon"}},
        {"  1000 2.5e3\r", {"1000", "2.5e3"}},
        {"# all comment", {}},
        {"", {}},
        {"a#b", {"a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordsBeforeComment(c.line), c.words) << c.line;
    }
}

} // namespace
} // namespace xtalyx
