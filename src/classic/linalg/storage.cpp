#include "linalg/storage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace xtalyx {

void reportExhaustedStorage(const char* what) {
    // operator new does not set errno; the failure is always a lack of memory.
    errno = ENOMEM;
    std::perror(what);
    std::exit(1);
}

} // namespace xtalyx
