#pragma once

// Reading the program's input files safely: only regular files, opened
// without blocking (a FIFO, a device or a directory is refused by name, never
// waited for or read without end), and not larger than a stated limit.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "outcome/outcome.h"

namespace xtalyx {

enum class FileFault {
    CannotOpen, // missing, not permitted
    NotRegular, // a directory, a device, a FIFO, a socket
    TooLarge,   // more bytes than the limit
    CannotRead, // a read error
};

struct FileError {
    FileFault fault = FileFault::CannotOpen;
    std::string message; // "PATH: cannot open the file", "PATH: not a regular file", ...
};

// A reader's own fault for a file fault: its enumeration names CannotOpen,
// NotRegularFile and TooLarge; a read error counts as one that cannot open.
template <typename Fault> Fault readerFault(FileFault fault) {
    switch (fault) {
    case FileFault::NotRegular:
        return Fault::NotRegularFile;
    case FileFault::TooLarge:
        return Fault::TooLarge;
    case FileFault::CannotOpen:
    case FileFault::CannotRead:
        break;
    }
    return Fault::CannotOpen;
}

// The limits of the program's input files, in bytes (stated in the manual page).
constexpr std::uintmax_t MOST_DATA_FILE_BYTES = 64u << 20;   // atomsf.dat, attenuation.dat
constexpr std::uintmax_t MOST_CIF_BYTES = 16u << 20;         // a CIF file
constexpr std::uintmax_t MOST_LIBRARY_FILE_BYTES = 1u << 20; // an index, the materials
constexpr std::uintmax_t MOST_FPRIME_TABLE_BYTES = 4u << 20; // a user's table of f' f''
constexpr std::uintmax_t MOST_SPECTRUM_BYTES = 64u << 20;    // a source's spectrum
constexpr std::uintmax_t MOST_PROFILE_BYTES = 8u << 20;      // a strain profile

// The whole content of the file.
Outcome<std::string, FileError> readWholeFile(const std::string& path, std::uintmax_t limit);

// The opened file as a stream, for readers that take only part of a file.
Outcome<std::unique_ptr<std::istream>, FileError> openRegularFile(const std::string& path,
                                                                  std::uintmax_t limit);

} // namespace xtalyx
