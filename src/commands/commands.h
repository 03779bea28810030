#pragma once

#include <string>

namespace xtalyx {

// The one-shot commands, `xtalyx NAME [OPTIONS] [ARGUMENTS]`, beside the
// classic dialogue.

// True when `word` (argument one) names a subcommand or is "help".
bool isCommandName(const char* word);

// Runs one subcommand: argv[0] is its name. Writes results to standard
// output and diagnostics to standard error; returns the exit status (0 done,
// 1 a failed calculation, an unreadable file or a write error, 2 a usage
// error). `atomDataPath` is where the atomic data file lies.
int runCommand(int argc, char** argv, const std::string& atomDataPath);

} // namespace xtalyx
