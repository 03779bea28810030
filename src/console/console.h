#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// Console dialogue: every typed answer enters through these reads.
//
// When standard input ends while any of them waits, the program writes a line
// end and exits with status 0: a script that runs out of answers is a normal
// way to finish a session.

// Validated prompts. The caller prints the question; on bad input the prompt
// prints an error ending in "Try again: ", discards the rest of the line and
// reads again. What follows an accepted value stays in the input.
void readThreeIntegers(int32_t& h, int32_t& k, int32_t& l);
void readNonNegativeInteger(int32_t& n);
void readNonNegativeReal(double& x);
void readPositiveReal(double& x);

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
// The end-of-input rule: a line end on standard output, status 0.
[[noreturn]] void endOfInput();

// The text `format << x` would write, made without the C library's printf
// where the stream has its default general notation and no field width (printf
// is slow in the per-request output of a batch).
std::string formatNumber(const std::ostream& format, double x);

// In-place case conversions (classic locale: only A-Z / a-z change).
std::string& toUpperInPlace(std::string& text);
std::string& toLowerInPlace(std::string& text);

// Photon energy in eV times wavelength in Angstrom.
constexpr double HC_EV_ANGSTROM = 12398.518264025246;

// The built-in characteristic emission lines, in display order.
struct WavelengthTable {
    static constexpr int ROW_COUNT = 19;
    static const char* const names[ROW_COUNT];
    static const double wavelengths[ROW_COUNT]; // Angstrom
};

// Shows the table and returns a wavelength in Angstrom: a line named by the
// user (any case), a non-negative number as typed (zero included), or for a
// negative number -E the wavelength of the photon energy E in eV. Adds left
// adjustment to standard output's format flags for the rest of the run.
double chooseWavelength();

// chooseWavelength until the result is greater than zero, printing `refusal`
// after every other result.
double choosePositiveWavelength(const char* refusal);
