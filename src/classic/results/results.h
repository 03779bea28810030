#pragma once

#include <string>
#include <string_view>

namespace xtalyx {

// Appending to a results file that several runs may share.
//
// A record is written whole with one write(2) on a descriptor opened with
// O_APPEND, under an exclusive flock(2) held from before the write until the
// file is closed, so the records of concurrent runs never interleave, however
// long they are. A failed or short write (full disk, file size limit) is cut
// back to the size the file had before, so the file holds whole records only.

enum class AppendOutcome {
    Saved,     // the whole record is at the end of the file
    Failed,    // nothing of the record is in the file
    MaybeTorn, // not saved, and a part of it may have stayed in the file
};

// Appends `record` to the file at `path`, created when absent with mode
// 0666 as limited by the umask. Anything but a regular file there (a FIFO, a
// device, a directory) is not written: Failed.
AppendOutcome appendRecord(const std::string& path, std::string_view record);

} // namespace xtalyx
