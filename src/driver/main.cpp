#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "atomdata/atomdata.h"
#include "cell/cell.h"
#include "commands/commands.h"
#include "console/chooser.h"
#include "console/output.h"
#include "console/text_case.h"
#include "lattice/geometry.h"
#include "lattice/lattice.h"
#include "modes/modes.h"

namespace xtalyx {
namespace {

// The version text of the dialogue (banner and end message); the release
// number that --version prints comes from the build as XTALYX_VERSION.
const char* const VERSION = "January 2007";

enum class Mode { Refraction, InterplanarAngles, BraggAngles, Reflections };

void printBanner() {
    std::cout << "\n***** Program  xtalyx  (version " << VERSION
              << ") Copyright (C) the xtalyx authors *****\n";
}

void printUsage() {
    std::cout << " Usage:\n"
              << "   xtalyx -r ... calculate refractive indices\n"
              << "   xtalyx -b ... calculate Bragg angles\n"
              << "   xtalyx -a ... calculate interplanar angles\n"
              << "   xtalyx -x ... calculate reflections of a crystal structure\n"
              << "   xtalyx -L ... display software license\n"
              << "   xtalyx COMMAND ... a one-shot command (xtalyx help lists them)\n\n"
              << "   See the manual page xtalyx(1) and the README for further information.\n";
}

void printLicence() {
    std::cout << "\n"
              << "   Copyright (C) the xtalyx authors\n"
              << "\n"
              << "   This program is free software; you can redistribute it and/or modify\n"
              << "   it under the terms of the GNU General Public License as published by\n"
              << "   the Free Software Foundation; either version 2 of the License, or\n"
              << "   (at your option) any later version.\n"
              << "\n"
              << "   This program is distributed in the hope that it will be useful,\n"
              << "   but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
              << "   MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the\n"
              << "   GNU General Public License for more details.\n"
              << "\n"
              << "   You should have received a copy of the GNU General Public License along\n"
              << "   with this program; if not, write to the Free Software Foundation, Inc.,\n"
              << "   51 Franklin Street, Fifth Floor, Boston, MA 02110-1301 USA.\n"
              << "\n";
}

// Where a data file of the program (atomsf.dat, the crystal library, ...) is
// read from. Argument zero with a directory: from there. A bare name (found
// through PATH) keeps the classic rule first, the file in the current
// directory, and then takes the one beside the running program, as the
// system records it. Last comes the data directory of an installation, given
// relative to the program's directory so that the installed tree can be
// moved. The first candidate that exists is taken; when none does, the first
// is named in the reader's error message.
std::string dataPathFor(const std::string& programName, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path running = fs::read_symlink("/proc/self/exe", error);
    std::vector<std::string> candidates;
    const std::string::size_type slash = programName.rfind('/');
    if (slash != std::string::npos) {
        candidates.push_back(programName.substr(0, slash + 1) + name);
    } else {
        candidates.push_back(name);
        if (!error) {
            candidates.push_back((running.parent_path() / name).string());
        }
    }
    if (!error) {
        const fs::path installed = running.parent_path() / XTALYX_DATA_DIR_FROM_PROGRAM_DIR / name;
        candidates.push_back(installed.lexically_normal().string());
    }
    for (const std::string& candidate : candidates) {
        if (fs::exists(candidate, error)) {
            return candidate;
        }
    }
    return candidates.front();
}

enum class Request { Usage, Licence, Version, TooManyParameters, UnknownParameter, Run };

struct CommandLine {
    Request request = Request::Usage;
    Mode mode = Mode::BraggAngles;
    bool debug = false;
    std::string option; // lower-cased, as the error message echoes it
};

// Reads the command line without printing, so that a version query can be
// answered before the banner.
CommandLine readCommandLine(int argc, char** argv) {
    CommandLine line;
    const int count = argc - 1;
    if (count <= 0) {
        return line;
    }
    line.option = argv[1];
    if (count == 2) {
        std::string first = argv[1];
        if (toLowerInPlace(first) == "-d") {
            line.debug = true;
            line.option = argv[2];
        }
    }
    if (count > 1 && !line.debug) {
        line.request = Request::TooManyParameters;
        return line;
    }
    toLowerInPlace(line.option);
    line.request = Request::Run;
    if (line.option == "-l") {
        line.request = Request::Licence;
    } else if (line.option == "-h" || line.option == "--help") {
        line.request = Request::Usage;
    } else if (line.option == "--version") {
        line.request = Request::Version;
    } else if (line.option == "-r") {
        line.mode = Mode::Refraction;
    } else if (line.option == "-a") {
        line.mode = Mode::InterplanarAngles;
    } else if (line.option == "-b") {
        line.mode = Mode::BraggAngles;
    } else if (line.option == "-x") {
        line.mode = Mode::Reflections;
    } else {
        line.request = Request::UnknownParameter;
    }
    return line;
}

} // namespace
} // namespace xtalyx

namespace {

int run(int argc, char** argv) {
    using namespace xtalyx;
    // A write cut short by a file size limit (ulimit -f) then fails with EFBIG,
    // and one to a reader that went away with EPIPE, which every writer
    // handles, instead of killing the program unheard (a shell or a Python
    // parent may leave SIGPIPE at its default). gnuplot gets both back.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && !isCommandName(argv[1])) {
        // A slip for a command name gets a hint, not the dialogue's error; the
        // classic command line (options beginning with -) stays as it was.
        const std::string hint = commandSuggestion(argv[1]);
        if (!hint.empty()) {
            std::fprintf(stderr,
                         "xtalyx: '%s' is no command%s: expected a command (xtalyx help lists "
                         "them) or a dialogue option (-b, -a, -r, -x)\n",
                         argv[1], hint.c_str());
            return 2;
        }
    }
    if (argc > 1 && isCommandName(argv[1])) {
        const std::string program = argv[0];
        return runCommand(
            argc - 1, argv + 1,
            DataPaths{dataPathFor(program, "atomsf.dat"), dataPathFor(program, "crystals"),
                      dataPathFor(program, "attenuation.dat"),
                      dataPathFor(program, "materials.txt"), dataPathFor(program, "thermal.dat")});
    }
    std::ios::sync_with_stdio(false);
    const CommandLine line = readCommandLine(argc, argv);
    if (line.request == Request::Version) {
        std::cout << "xtalyx " << XTALYX_VERSION << "\n";
        endRun(0);
    }
    printBanner();
    switch (line.request) {
    case Request::Usage:
        printUsage();
        endRun(0);
    case Request::Licence:
        printLicence();
        endRun(0);
    case Request::TooManyParameters:
        std::cout << "ERROR: too much params!\n";
        endRun(1);
    case Request::UnknownParameter:
        std::cout << "ERROR: unknown parameter " << line.option << "\n";
        endRun(1);
    case Request::Version:
    case Request::Run:
        break;
    }
    debugMode = line.debug;
    const Mode mode = line.mode;
    if (mode != Mode::BraggAngles) {
        atomDataPath = dataPathFor(argc > 0 ? argv[0] : "", "atomsf.dat");
    }
    if (mode == Mode::Reflections) {
        runReflectionDialogue(atomDataPath, dataPathFor(argv[0], "crystals"));
    }
    const Cell cell = enterCell();
    const double cellVolume = cell.volume;
    printLatticeReport(cell);
    if (mode == Mode::InterplanarAngles) {
        interplanarAngleMode();
    }
    const double wavelength = choosePositiveWavelength("\nERROR: wavelength must be positive.\n\n");
    if (mode == Mode::BraggAngles) {
        braggAngleMode(wavelength);
    }
    const bool allSaved = runRefractionMode(wavelength, cellVolume);
    std::cout << "\nProgram  xtalyx  (version " << VERSION << ") - end.\n";
    // A report that could not be saved fails the run, after the whole dialogue.
    endRun(allSaved ? 0 : 1);
}

} // namespace

int main(int argc, char** argv) {
    // Every request is bounded, but a machine may still give less memory than a
    // bounded one needs: say so with status 1 rather than abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::fputs("xtalyx: out of memory: expected a smaller request (fewer energies, planes "
                   "or reflections) or more memory\n",
                   stderr);
        return 1;
    }
}
