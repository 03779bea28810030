// libFuzzer target for the text-form reader of vectors and matrices.
//
// Input: byte 0 gives the vector length and the matrix shape, the rest is the
// text read. An unreadable vector ends the program; here that exit is caught
// (the target links with --wrap=exit) and the next input goes on.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

std::jmp_buf readerExit;
bool insideReader = false;

} // namespace

extern "C" void __real_exit(int status);

extern "C" void __wrap_exit(int status) {
    if (insideReader) {
        insideReader = false;
        std::longjmp(readerExit, 1);
    }
    __real_exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (std::cerr.rdbuf(nullptr), true);
    (void)quiet;
    if (size == 0) {
        return 0;
    }
    const int32_t length = data[0] % 6;
    const int32_t rows = (data[0] / 6) % 4, columns = (data[0] / 24) % 4;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    Vector v(length);
    Matrix m(rows, columns);
    // The frames a caught exit skips hold no resources of their own.
    if (setjmp(readerExit) == 0) {
        insideReader = true;
        in >> v >> m;
        insideReader = false;
        std::ostringstream out;
        out << v << m;
    }
    return 0;
}
