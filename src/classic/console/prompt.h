#pragma once

#include <cstdint>
#include <string>

namespace xtalyx {

// Console dialogue: every typed answer enters through these reads.
//
// When standard input ends while any of them waits, the program writes a line
// end and exits with status 0: a script that runs out of answers is a normal
// way to finish a session. Each first checks that standard output could be
// written (console/output.h), so the answers before it were seen.

// Validated prompts. The caller prints the question; on bad input the prompt
// prints an error ending in "Try again: ", discards the rest of the line and
// reads again. What follows an accepted value stays in the input.
void readThreeIntegers(int32_t& h, int32_t& k, int32_t& l);
void readNonNegativeInteger(int32_t& n);
void readNonNegativeReal(double& x);
void readPositiveReal(double& x);
// Any real number, negative ones included.
void readReal(double& x);

// Discard limit of the prompts.
constexpr int32_t PROMPT_DISCARD_LIMIT = 32535;

// Throws away input up to and including the next line end, at most `limit`
// characters, or to the end of input.
void discardRestOfLine(int32_t limit);
// One character, leading white space skipped (menu answers).
char readMenuCharacter();
// The next character as it comes, white space included.
char readRawCharacter();
// One white-space delimited word of any length.
std::string readWord();
// The next line that is not blank, without its leading and trailing blanks
// (answers that may hold blanks, such as file names).
std::string readAnswerLine();
// The end-of-input rule: a line end on standard output, status 0 (status 1
// when standard output fails).
[[noreturn]] void endOfInput();

} // namespace xtalyx
