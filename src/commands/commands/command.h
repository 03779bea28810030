#pragma once

// What a subcommand's file defines, and what the framework gives it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "outcome/outcome.h"
#include "plot/plot.h"

namespace xtalyx {

// Exit statuses of the commands.
constexpr int STATUS_FAILED = 1; // a calculation failed, a file could not be read or written
constexpr int STATUS_USAGE = 2;  // a bad option or value

// Why a subcommand produced nothing: the text follows "xtalyx NAME: " on
// standard error, in the form "<what is wrong>: expected <what>".
struct Failure {
    int status = STATUS_USAGE;
    std::string message;
    // A file could not be read or used (status 1): the Python module's OSError.
    bool file = false;
};
inline Failure usageError(std::string message) {
    return {STATUS_USAGE, std::move(message)};
}
inline Failure calculationError(std::string message) {
    return {STATUS_FAILED, std::move(message)};
}
inline Failure fileError(std::string message) {
    return {STATUS_FAILED, std::move(message), true};
}

// A picture a command draws besides its numbers (--plot): the framework
// draws it once the numbers are written, so that they stand also when the
// picture cannot be drawn.
struct PlotRequest {
    PlotFigure figure;
    std::string path; // FILE.svg, .png or .pdf; "-" for a text plot after the numbers
};

struct Crystal; // calculation/inputs.h

// What a subcommand may use besides its options.
struct CommandContext {
    std::string atomDataPath;
    std::string crystalLibrary; // the folder of the crystal library
    std::string attenuationPath;
    std::string materialsPath;
    // Where a command that draws leaves its picture; null when the caller draws none.
    std::optional<PlotRequest>* plot = nullptr;
    // A failure that came after some results: the framework writes the results
    // first, then reports it (status 1). Null when the caller takes none.
    std::optional<Failure>* failureAfterResults = nullptr;
    // What a command says besides its results, as a limit it raised: the
    // framework writes each after them on standard error ("xtalyx NAME: note:
    // ..."); the status stays. Null when the caller takes none.
    std::vector<std::string>* notices = nullptr;
    std::string thermalPath; // thermal.dat, the library's thermal-expansion fits
    // A crystal the caller has made already (the Python module's), taken
    // instead of the one the crystal options name; null: theirs.
    const Crystal* crystal = nullptr;
};

// The whole standard output of a run, or why there is none. Subcommands
// print nothing themselves; the framework writes the text and checks the write.
using CommandResult = Outcome<std::string, Failure>;
using CommandRun = std::function<CommandResult(const CommandContext&)>;

// A subcommand: its name, a one-line summary for `xtalyx help`, an example
// for its --help, and `define`, which adds its options to `app` (bound to
// storage the returned run owns) and returns the run.
struct Subcommand {
    const char* name;
    const char* summary;
    const char* example;
    CommandRun (*define)(CLI::App& app);
};

} // namespace xtalyx
