#include <cctype>
#include <iostream>

#include "console/output.h"
#include "console/prompt.h"

namespace xtalyx {

void endOfInput() {
    std::cout << '\n';
    endRun(0);
}

void discardRestOfLine(int32_t limit) {
    std::cin.ignore(limit, '\n');
}

char readMenuCharacter() {
    checkStandardOutput();
    char c = 0;
    if (!(std::cin >> c)) {
        endOfInput();
    }
    return c;
}

char readRawCharacter() {
    checkStandardOutput();
    const int c = std::cin.get();
    if (c == std::char_traits<char>::eof()) {
        endOfInput();
    }
    return static_cast<char>(c);
}

std::string readWord() {
    checkStandardOutput();
    std::string word;
    if (!(std::cin >> word)) {
        endOfInput();
    }
    return word;
}

std::string readAnswerLine() {
    checkStandardOutput();
    std::string line;
    for (;;) {
        if (!std::getline(std::cin, line)) {
            endOfInput();
        }
        const std::string::size_type first = line.find_first_not_of(" \t\r\v\f");
        if (first != std::string::npos) {
            const std::string::size_type last = line.find_last_not_of(" \t\r\v\f");
            return line.substr(first, last - first + 1);
        }
    }
}

namespace {

// After a failed extraction: give up at the end of input, otherwise clear the
// state, drop the offending line and ask again.
void rejectUnreadable(const char* message) {
    if (std::cin.eof()) {
        endOfInput();
    }
    std::cin.clear();
    discardRestOfLine(PROMPT_DISCARD_LIMIT);
    std::cout << message;
}

void rejectOutOfRange() {
    discardRestOfLine(PROMPT_DISCARD_LIMIT);
    std::cout << "ERROR: positive number required. Try again: ";
}

// The reading cycle shared by the one-value prompts.
template <typename Number, typename Acceptable>
Number readChecked(const char* unreadableMessage, Acceptable acceptable) {
    for (;;) {
        Number value{};
        checkStandardOutput();
        if (!(std::cin >> value)) {
            rejectUnreadable(unreadableMessage);
        } else if (!acceptable(value)) {
            rejectOutOfRange();
        } else {
            return value;
        }
    }
}

} // namespace

void readThreeIntegers(int32_t& h, int32_t& k, int32_t& l) {
    for (;;) {
        int32_t a = 0, b = 0, c = 0;
        checkStandardOutput();
        if (std::cin >> a >> b >> c) {
            h = a;
            k = b;
            l = c;
            return;
        }
        rejectUnreadable("ERROR: expecting three integer numbers. Try again: ");
    }
}

void readNonNegativeInteger(int32_t& n) {
    n = readChecked<int32_t>("ERROR: expecting positive integer number. Try again: ",
                             [](int32_t value) { return value >= 0; });
}

void readNonNegativeReal(double& x) {
    x = readChecked<double>("ERROR: expecting real number. Try again: ",
                            [](double value) { return value >= 0; });
}

void readReal(double& x) {
    x = readChecked<double>("ERROR: expecting real number. Try again: ",
                            [](double) { return true; });
}

void readPositiveReal(double& x) {
    x = readChecked<double>("ERROR: expecting real number. Try again: ",
                            [](double value) { return value > 0; });
}

} // namespace xtalyx
