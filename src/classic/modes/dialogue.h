#pragma once

// What the calculation modes share: the results file and the answer read
// after each result.

#include <cstdint>
#include <string>

namespace xtalyx {

// The results file of the dialogue, in the current directory.
inline constexpr char RESULTS_FILE_NAME[] = "xtalyx.dat";

// Appends one whole record to the results file and says how that went on
// standard output: "Results saved in file xtalyx.dat", or the error lines, and
// then the run ends with status 1 however it ends. True when it was saved.
bool saveResult(const std::string& record);

// Plane indices H K L, asked again while all three are zero: (0 0 0) is no
// plane, it has no spacing and makes no angle.
void readPlaneIndices(int32_t& h, int32_t& k, int32_t& l);

// The answer after a result: the very next character, in upper case, a bare
// line end included; X (or the end of input) ends the run with status 0.
int readAnswerAfterResult();

} // namespace xtalyx
