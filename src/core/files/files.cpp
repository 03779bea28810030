#include "files/files.h"

#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xtalyx {

namespace {

using Opened = Outcome<int, FileError>;

FileError fault(FileFault kind, const std::string& path, const std::string& what) {
    return {kind, path + ": " + what};
}

// O_NONBLOCK, so that opening a FIFO without a writer does not wait; fstat
// on the opened descriptor, so that what is read is what was checked.
Opened openChecked(const std::string& path, std::uintmax_t limit, std::uintmax_t& size) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Opened::failure(fault(FileFault::CannotOpen, path, "cannot open the file"));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return Opened::failure(fault(FileFault::CannotRead, path, "cannot read the file"));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Opened::failure(
            fault(FileFault::NotRegular, path, "not a regular file (a directory, device or pipe)"));
    }
    size = static_cast<std::uintmax_t>(status.st_size);
    if (size > limit) {
        ::close(fd);
        return Opened::failure(fault(FileFault::TooLarge, path,
                                     std::to_string(size) + " bytes, more than the " +
                                         std::to_string(limit) + " such a file may have"));
    }
    return fd;
}

class FileStream : public std::istream {
  public:
    explicit FileStream(int fd) : std::istream(nullptr), buffer_(fd, std::ios::in, 1 << 16) {
        rdbuf(&buffer_);
    }

  private:
    __gnu_cxx::stdio_filebuf<char> buffer_; // closes the descriptor
};

} // namespace

Outcome<std::string, FileError> readWholeFile(const std::string& path, std::uintmax_t limit) {
    using Result = Outcome<std::string, FileError>;
    std::uintmax_t size = 0;
    const Opened fd = openChecked(path, limit, size);
    if (!fd) {
        return Result::failure(fd.error());
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(*fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(*fd);
            return Result::failure(fault(FileFault::CannotRead, path, "cannot read the file"));
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > limit) { // it grew while being read
            ::close(*fd);
            return Result::failure(
                fault(FileFault::TooLarge, path,
                      "more than the " + std::to_string(limit) + " bytes such a file may have"));
        }
    }
    ::close(*fd);
    return text;
}

Outcome<std::unique_ptr<std::istream>, FileError> openRegularFile(const std::string& path,
                                                                  std::uintmax_t limit) {
    using Result = Outcome<std::unique_ptr<std::istream>, FileError>;
    std::uintmax_t size = 0;
    const Opened fd = openChecked(path, limit, size);
    if (!fd) {
        return Result::failure(fd.error());
    }
    return std::unique_ptr<std::istream>(std::make_unique<FileStream>(*fd));
}

} // namespace xtalyx
