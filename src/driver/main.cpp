#include <cstdlib>
#include <iostream>
#include <string>

#include "atomdata/atomdata.h"
#include "commands/commands.h"
#include "console/chooser.h"
#include "console/text_case.h"
#include "lattice/geometry.h"
#include "lattice/lattice.h"
#include "modes/modes.h"
#include "report.h"

namespace xtalyx {
namespace {

const char* const VERSION = "January 2007";

enum class Mode { Refraction, InterplanarAngles, BraggAngles };

void printBanner() {
    std::cout << "\n***** Program  xtalyx  (version " << VERSION
              << ") Copyright (C) the xtalyx authors *****\n";
}

void printUsage() {
    std::cout << " Usage:\n"
              << "   xtalyx -r ... calculate refractive indices\n"
              << "   xtalyx -b ... calculate Bragg angles\n"
              << "   xtalyx -a ... calculate interplanar angles\n"
              << "   xtalyx -L ... display software license\n\n"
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

// The data file lies beside the program as named in argument zero; only the
// forward slash separates directories.
std::string atomDataPathFor(const std::string& programName) {
    const std::string::size_type slash = programName.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : programName.substr(0, slash + 1);
    return directory + "atomsf.dat";
}

// Returns the chosen mode, or ends the run for usage, licence and errors.
Mode parseCommandLine(int argc, char** argv) {
    const int count = argc - 1;
    if (count <= 0) {
        printUsage();
        std::exit(0);
    }
    std::string option = argv[1];
    if (count == 2) {
        std::string first = argv[1];
        if (toLowerInPlace(first) == "-d") {
            debugMode = true;
            option = argv[2];
        }
    }
    if (count > 1 && !debugMode) {
        std::cout << "ERROR: too much params!\n";
        std::exit(1);
    }
    toLowerInPlace(option);
    if (option == "-l") {
        printLicence();
        std::exit(0);
    }
    if (option == "-r") {
        return Mode::Refraction;
    }
    if (option == "-a") {
        return Mode::InterplanarAngles;
    }
    if (option == "-b") {
        return Mode::BraggAngles;
    }
    std::cout << "ERROR: unknown parameter " << option << "\n" << std::flush;
    std::exit(1);
}

} // namespace
} // namespace xtalyx

int main(int argc, char** argv) {
    using namespace xtalyx;
    if (argc > 1 && isCommandName(argv[1])) {
        return runCommand(argc - 1, argv + 1, atomDataPathFor(argv[0]));
    }
    std::ios::sync_with_stdio(false);
    printBanner();
    const Mode mode = parseCommandLine(argc, argv);
    if (mode != Mode::BraggAngles) {
        atomDataPath = atomDataPathFor(argc > 0 ? argv[0] : "");
    }
    const double cellVolume = enterLattice();
    printLatticeReport(cellVolume);
    if (mode == Mode::InterplanarAngles) {
        interplanarAngleMode();
    }
    const double wavelength = choosePositiveWavelength("\nERROR: wavelength must be positive.\n\n");
    if (mode == Mode::BraggAngles) {
        braggAngleMode(wavelength);
    }
    runRefractionMode(wavelength, cellVolume);
    std::cout << "\nProgram  xtalyx  (version " << VERSION << ") - end.\n";
    return 0;
}
