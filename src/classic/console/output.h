#pragma once

namespace xtalyx {

// Standard output that cannot be written ends the run: one line on standard
// error, "xtalyx: cannot write to standard output: " and the reason, and exit
// status 1. Checked before every answer is read and when the run ends, so a
// full disk, a closed standard output or a reader that went away (the
// program ignores SIGPIPE) stops the program at once rather than after the
// whole dialogue, or never when input is endless.

// Flushes standard output and ends the run as above if it failed.
void checkStandardOutput();

// Records that a result of the run was lost (a report that could not be
// saved): however the run then ends, by the user's answer or by the end of
// input, its status is 1.
void noteLostResult();

// Ends the run with `status` (1 after a lost result), or with status 1 when
// standard output failed.
[[noreturn]] void endRun(int status);

} // namespace xtalyx
