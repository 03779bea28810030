#pragma once

// xtalyx curve mirror beyond a single surface scanned in angle: the reflectivity
// against the photon energy at a fixed grazing angle (--scan energy --angle),
// layered mirrors by Parratt's recursion (--stack, syntax in layers.h) and the
// Bragg peaks of a periodic multilayer (--peaks): their options, the stack's
// materials, and the tables and pictures of their results.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "calculation/mirror.h"
#include "commands/command.h"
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

// Orders of Bragg peaks beyond this are surely a typing error.
constexpr int MOST_PEAK_ORDER = 100;

// "1,2,3" into orders 1 to MOST_PEAK_ORDER; false for anything else.
bool readOrders(const std::string& text, std::vector<int>& orders);

// The layers and the substrate of --stack with their materials (of the
// materials library, or formulas with their density), f' f'' from `fprime`.
Outcome<LayeredMirror, Failure> resolveStack(const std::string& text, const CommandContext& context,
                                             const FPrimeChoice& fprime = {});

// A stack the recursion cannot take at one of the radiations (a layer too thick
// for a number, a material whose delta is not below 1 there): a usage error
// naming the layer, "--stack 'W:1e300m on Si' at 8000 eV: layer 1: ...".
std::optional<Failure> stackFailure(const LayeredMirror& mirror,
                                    const std::vector<Radiation>& radiation,
                                    const std::string& stackText);

// The tables and pictures of the scans; `stackText` and `peaksText` as given.
ResultTable presentSurfaceEnergyScan(std::vector<SurfaceEnergyPoint> points,
                                     const SurfaceRequest& request, bool rough,
                                     const OutputOptions& output, const CommandContext& context);
ResultTable presentStackEnergyScan(std::vector<StackEnergyPoint> points,
                                   const LayeredMirror& mirror, double angle,
                                   const std::string& stackText, const OutputOptions& output,
                                   const CommandContext& context);
ResultTable presentStackAngleScan(StackAngleScan scan, const LayeredMirror& mirror,
                                  const Radiation& radiation, const std::string& stackText,
                                  const OutputOptions& output, const CommandContext& context);
// The peaks are the results; the picture shows the curve they lie on.
ResultTable presentStackPeaks(const StackPeaks& peaks, const StackAngleScan& scan,
                              const LayeredMirror& mirror, const Radiation& radiation,
                              const std::string& stackText, const OutputOptions& output,
                              const CommandContext& context);

} // namespace xtalyx
