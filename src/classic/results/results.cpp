#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/results.h"

namespace xtalyx {

namespace {

// The results file is a regular file or absent: a FIFO would block the run
// (or feed a reader), a device would swallow or refuse records unseen. Such a
// file is not even opened; O_NONBLOCK keeps one that appears in between from
// blocking the open, and the open file is checked again.
int openForAppending(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// False where the file system gives no lock (some network file systems).
bool lockExclusively(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// One write for the whole record; a signal before anything was written
// restarts it. The count written, or -1.
ssize_t writeOnce(int fd, std::string_view record) {
    ssize_t written = -1;
    do {
        written = ::write(fd, record.data(), record.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

// Removes the `written` bytes of our record from the end of a regular file
// that had `sizeBefore` bytes. Only while the file is exactly that long: any
// other length means someone else wrote to it (ignoring the lock), and
// cutting could destroy their record.
bool cutBack(int fd, off_t sizeBefore, ssize_t written) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_size != sizeBefore + written) {
        return false;
    }
    int result = 0;
    do {
        result = ::ftruncate(fd, sizeBefore);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

AppendOutcome appendLocked(int fd, bool locked, std::string_view record) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return AppendOutcome::Failed;
    }
    const ssize_t written = writeOnce(fd, record);
    if (written >= 0 && static_cast<size_t>(written) == record.size()) {
        return AppendOutcome::Saved;
    }
    if (written <= 0) {
        return AppendOutcome::Failed;
    }
    // A short write. Without the lock another run may have appended after our
    // part, and a device or pipe cannot be cut at all.
    if (locked && S_ISREG(before.st_mode) && cutBack(fd, before.st_size, written)) {
        return AppendOutcome::Failed;
    }
    return AppendOutcome::MaybeTorn;
}

} // namespace

AppendOutcome appendRecord(const std::string& path, std::string_view record) {
    const int fd = openForAppending(path);
    if (fd < 0) {
        return AppendOutcome::Failed;
    }
    const bool locked = lockExclusively(fd);
    AppendOutcome outcome = appendLocked(fd, locked, record);
    // Closing releases the lock. On Linux the descriptor is gone even when
    // close reports an error, so it is not retried; a network file system may
    // report a late write error here, after which the record's state is unknown.
    if (::close(fd) != 0 && errno != EINTR && outcome == AppendOutcome::Saved) {
        outcome = AppendOutcome::MaybeTorn;
    }
    return outcome;
}

} // namespace xtalyx
