#include <cctype>
#include <iostream>
#include <streambuf>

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

// Passes a stream's characters through one at a time and keeps those taken,
// so that the text of a number extracted through it is known afterwards.
class TakenText : public std::streambuf {
  public:
    explicit TakenText(std::streambuf* source) : source_(source) {}
    const std::string& taken() const { return taken_; }

  protected:
    int_type underflow() override { return source_->sgetc(); }
    int_type uflow() override {
        const int_type c = source_->sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            taken_.push_back(traits_type::to_char_type(c));
        }
        return c;
    }
    int_type pbackfail(int_type c) override {
        const int_type back = traits_type::eq_int_type(c, traits_type::eof())
                                  ? source_->sungetc()
                                  : source_->sputbackc(traits_type::to_char_type(c));
        if (!traits_type::eq_int_type(back, traits_type::eof()) && !taken_.empty()) {
            taken_.pop_back();
        }
        return back;
    }

  private:
    std::streambuf* source_;
    std::string taken_;
};

// Whether a number's text, leading white space included, is a sign and a
// zero: the start of a hexadecimal number when an x follows it.
bool isSignedZero(const std::string& text) {
    std::string::size_type i = text.find_first_not_of(" \t\n\r\v\f");
    if (i != std::string::npos && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    return i != std::string::npos && i + 1 == text.size() && text[i] == '0';
}

// Formatted extraction as the stream does it, except that a hexadecimal
// number (0x1p3), which the extraction would read as its leading 0 and leave
// the rest to the next question, is no number at all, as inf and nan are not.
bool extract(double& value) {
    TakenText text(std::cin.rdbuf());
    std::istream in(&text);
    in.flags(std::cin.flags());
    in.imbue(std::cin.getloc());
    in.tie(std::cin.tie());
    double read = 0;
    in >> read;
    std::cin.setstate(in.rdstate());
    if (!std::cin) {
        return false;
    }
    const int next = std::cin.rdbuf()->sgetc();
    if ((next == 'x' || next == 'X') && isSignedZero(text.taken())) {
        std::cin.setstate(std::ios::failbit);
        return false;
    }
    value = read;
    return true;
}

bool extract(int32_t& value) {
    return static_cast<bool>(std::cin >> value);
}

// The reading cycle shared by the one-value prompts.
template <typename Number, typename Acceptable>
Number readChecked(const char* unreadableMessage, Acceptable acceptable) {
    for (;;) {
        Number value{};
        checkStandardOutput();
        if (!extract(value)) {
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
