#pragma once

namespace xtalyx {

// Ends the program after a failed allocation: the message in perror form on
// standard error, exit status 1.
[[noreturn]] void reportExhaustedStorage(const char* what);

} // namespace xtalyx
