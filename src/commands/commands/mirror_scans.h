#pragma once

// xtalyx curve mirror beyond a single surface scanned in angle: the reflectivity
// against the photon energy at a fixed grazing angle (--scan energy --angle),
// layered mirrors by Parratt's recursion (--stack, syntax in layers.h) and the
// Bragg peaks of a periodic multilayer (--peaks).

#include <string>

#include <CLI/CLI.hpp>

#include "commands/command.h"
#include "commands/content.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/options.h"

namespace xtalyx {

struct MirrorScanOptions {
    MaterialOptions material; // --material, --density
    std::string scan;         // --scan: angle (the default) or energy
    std::string angle;        // --angle: the grazing angle of an energy scan
    std::string stack;        // --stack
    std::string peaks;        // --peaks: orders of Bragg peaks, comma-separated
};
void addMirrorScanOptions(CLI::App& app, MirrorScanOptions& options);

// Whether these options ask for more than a single surface scanned in angle.
bool isMirrorScan(const MirrorScanOptions& options);

// The options of curve mirror that a single surface's angle scan takes too.
struct MirrorInputs {
    const CrystalOptions& crystal;
    const ContentOptions& content;
    const RadiationOptions& radiation;
    const std::string& angles;    // --angles
    const std::string& roughness; // --roughness
    const OutputOptions& output;
};

CommandResult runMirrorScan(const MirrorScanOptions& scans, const MirrorInputs& inputs,
                            const CommandContext& context);

} // namespace xtalyx
