#pragma once

// Small text helpers shared by the readers and the front ends. Letters are
// those of the classic locale: only A-Z and a-z change case.

#include <string>
#include <string_view>
#include <vector>

namespace xtalyx {

// The characters counted as blanks: space, tab, line feed, carriage return,
// vertical tab and form feed.
inline constexpr char BLANKS[] = " \t\n\r\v\f";

// Without leading and trailing blanks.
std::string trimmed(const std::string& text);

std::string lowerCase(std::string text);
std::string upperCase(std::string text);

bool equalIgnoringCase(const std::string& a, const std::string& b);
bool endsWithIgnoringCase(const std::string& text, const std::string& tail);

// The parts of a text between separators ("a,,b" gives "a", "", "b").
std::vector<std::string> split(const std::string& text, char separator);

// The blank-separated words of a text up to a '#' (a comment), as views into
// it: no stream, for files read line by line.
std::vector<std::string_view> wordsBeforeComment(std::string_view line);

// The character of a UTF-8 text that begins at byte i, all its bytes (a lead
// byte and the continuation bytes after it), so that a message quotes what was
// typed whole; one byte where the text is no UTF-8 there.
std::string characterAt(const std::string& text, std::size_t i);

// "--option 'value'", the way messages name a bad value.
std::string quoted(const std::string& option, const std::string& value);

// Levenshtein distance of two texts, letter case ignored: the fewest letters
// to insert, delete or replace.
std::size_t editDistance(const std::string& a, const std::string& b);

// The candidates a slip of the pen most likely meant: the nearest by
// editDistance, if near enough (one letter in a word of up to five, two in a
// longer one), in the order given; none when none is.
std::vector<std::string> closestNames(const std::string& word,
                                      const std::vector<std::string>& candidates);

// " (did you mean A or B?)" for up to three closestNames, empty otherwise.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);

} // namespace xtalyx
