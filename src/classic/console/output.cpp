#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "console/output.h"

namespace xtalyx {

void checkStandardOutput() {
    // errno is cleared after every good check, so a value found here comes
    // from the write that failed, also when it failed inside an earlier
    // insertion that overflowed the buffer rather than in this flush.
    std::cout.flush();
    if (std::cout) {
        errno = 0;
        return;
    }
    const int reason = errno;
    std::cerr << "xtalyx: cannot write to standard output: "
              << (reason != 0 ? std::strerror(reason) : "write error") << "\n";
    std::exit(1);
}

namespace {

// The classic dialogue's one piece of run state kept here: whether a result
// was lost.
bool resultLost = false;

} // namespace

void noteLostResult() {
    resultLost = true;
}

void endRun(int status) {
    checkStandardOutput();
    std::exit(resultLost && status == 0 ? 1 : status);
}

} // namespace xtalyx
