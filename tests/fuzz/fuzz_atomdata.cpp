// libFuzzer target for the atomic data reader: arbitrary file contents and symbols.
//
// Input: byte 0 picks the wavelength, the first line after it is the symbol,
// the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "atomdata/atomdata.h"

using namespace xtalyx;

namespace {

const double WAVELENGTHS[] = {2.5,    2.112795, 1.93597,  1.7,    1.540562, 1.124931,
                              0.7093, 0.634354, 0.559408, 1e-300, 1e300,    0.0};

// A file without the word H would end the program, a path the unit tests cover.
bool hasElementData(const std::string& content) {
    std::istringstream words(content);
    std::string word;
    while (words >> word) {
        if (word == "H") {
            return true;
        }
    }
    return false;
}

std::string prepare() {
    std::cout.rdbuf(nullptr);
    char path[] = "/tmp/xtalyx-fuzz-atomsf-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::abort();
    }
    close(fd);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = prepare();
    if (size == 0) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const double wavelength = WAVELENGTHS[data[0] % (sizeof WAVELENGTHS / sizeof *WAVELENGTHS)];
    const size_t lineEnd = input.find('\n');
    std::string symbol = input.substr(0, lineEnd);
    const std::string content = lineEnd == std::string::npos ? "" : input.substr(lineEnd + 1);
    if (!hasElementData(content)) {
        return 0;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    atomDataPath = path;
    double atomicNumber = -1, dispersion[2] = {-1, -1}, mass = -1;
    if (readAtomicData(symbol, atomicNumber, dispersion, wavelength, mass) != 0 &&
        (atomicNumber != -1 || dispersion[0] != -1 || dispersion[1] != -1 || mass != -1)) {
        std::abort(); // a failed look-up must leave every out-parameter alone
    }
    return 0;
}
