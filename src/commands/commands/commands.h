#pragma once

#include <string>

namespace xtalyx {

// The one-shot commands, `xtalyx NAME [OPTIONS] [ARGUMENTS]`, beside the
// classic dialogue.

// True when `word` (argument one) names a subcommand or is "help".
bool isCommandName(const char* word);

// " (did you mean bragg?)" when `word`, no option, is a slip for a command
// name; empty otherwise.
std::string commandSuggestion(const char* word);

// Where the program's data lie (the driver finds them; --data and --crystals
// name the first two on the command line).
struct DataPaths {
    std::string atomData;       // atomsf.dat
    std::string crystalLibrary; // the folder of the crystal library
    std::string attenuation;    // attenuation.dat
    std::string materials;      // materials.txt
    std::string thermal;        // thermal.dat
};

// Runs one subcommand: argv[0] is its name. Writes results to standard
// output and diagnostics to standard error; returns the exit status (0 done,
// 1 a failed calculation, an unreadable file or a write error, 2 a usage
// error).
int runCommand(int argc, char** argv, const DataPaths& data);

} // namespace xtalyx
