#pragma once

// Each command as its options give it (words, read by the one grammar of
// quantities) and the table of its results: the command's run renders the
// table, the Python module returns it. Both front ends thus read, check,
// compute, weigh and name their numbers alike: the keys and units of a
// table's columns and the scaling of each value are made here once.

#include <functional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/crystal_cut.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/mirror_scans.h"
#include "commands/options.h"
#include "commands/table.h"
#include "outcome/outcome.h"

namespace xtalyx {

using TableOutcome = Outcome<ResultTable, Failure>;

// The command's text: the table in the format the options ask for, or the failure.
CommandResult renderResults(TableOutcome results, const FormatOptions& format);
// The same with the format read first, before `results` computes anything.
CommandResult renderResults(const FormatOptions& format,
                            const std::function<TableOutcome()>& results);

// xtalyx bragg: spacing, Bragg angle and 2theta of planes.
struct BraggOptions {
    CommonOptions common;
    std::vector<std::string> planes;
};
TableOutcome braggResults(const BraggOptions& options, const CommandContext& context);

// xtalyx angle: the angle between two planes, or between one and every sign
// variant of the other.
struct AngleOptions {
    CrystalOptions crystal;
    bool variants = false;
    FormatOptions format;
    std::vector<std::string> planes;
};
TableOutcome angleResults(const AngleOptions& options, const CommandContext& context);

// xtalyx optics: the forward optics of a crystal's cell or of a material.
struct OpticsOptions {
    CrystalOptions crystal;
    ContentOptions content;
    MaterialOptions material;
    RadiationOptions radiation;
    FormatOptions format;
};
TableOutcome opticsResults(const OpticsOptions& options, const CommandContext& context);

// xtalyx curve optics: delta, beta and the lengths against the energy.
struct OpticsCurveOptions {
    CrystalOptions crystal;
    ContentOptions content;
    MaterialOptions material;
    RadiationOptions radiation;
    std::string draw = "delta-beta";
    OutputOptions output;
};
TableOutcome opticsCurveResults(const OpticsCurveOptions& options, const CommandContext& context);

// xtalyx filter and curve transmission: the transmission of foils.
struct FilterOptions {
    std::vector<std::string> foils;
    std::string air; // --air: a length of air before the foils
    RadiationOptions radiation;
    OutputOptions output;
};
TableOutcome filterResults(const FilterOptions& options, const CommandContext& context);

// xtalyx reflect: the two-beam reports of reflections, or of every one the
// wavelength reaches (--all).
struct ReflectOptions {
    CommonOptions common;
    CutOptions cut;
    bool all = false;
    std::string thetaMax; // an angle, bare in degrees, with --all
    std::vector<std::string> planes;
    std::string samples; // of a deformed crystal's measures
};
TableOutcome reflectResults(const ReflectOptions& options, const CommandContext& context);

// xtalyx list: families of reflections down to a spacing, or powder lines.
struct ListOptions {
    CommonOptions common;
    std::string twoThetaMax;
    std::string dMin;
    std::string plot;
    bool powderLines = false; // one row a powder line
    bool doublet = false;     // K-alpha2 beside K-alpha1
};
TableOutcome listResults(const ListOptions& options, const CommandContext& context);

// xtalyx curve rocking: R of a reflection against theta - theta_B or the energy.
struct RockingOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    std::vector<std::string> planes;
    CutOptions cut;
    std::string scan = "angle";
    std::string window = "6"; // Darwin widths
    std::string points = "401";
    OutputOptions output;
};
TableOutcome rockingResults(const RockingOptions& options, const CommandContext& context);

// xtalyx curve mirror: the reflectivity of a surface or of layers on a
// substrate against the grazing angle or the energy, the Bragg peaks of a
// periodic multilayer.
struct MirrorOptions {
    CrystalOptions crystal;
    ContentOptions content;
    RadiationOptions radiation;
    std::string angles;    // start:stop:step with its unit
    std::string roughness; // bare in Angstrom
    OutputOptions output;
    MirrorScanOptions scans; // materials, layers and energy scans
};
TableOutcome mirrorResults(const MirrorOptions& options, const CommandContext& context);

// xtalyx curve dispersion: f' and f'' of an element against the energy.
struct DispersionOptions {
    std::string element;
    // Energies: start:stop (the grid's points), start:stop:step or one value
    // (interpolated), comma-separated.
    std::string energy;
    std::string sources;             // --fprime-source: one or several, comma-separated
    std::vector<std::string> tables; // --fprime-table EL=FILE of the element
    OutputOptions output;
};
TableOutcome dispersionResults(const DispersionOptions& options, const CommandContext& context);

// xtalyx monochromator: two crystals, or two channel-cuts, and what they pass.
struct MonochromatorOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    std::vector<std::string> planes;
    CutOptions cut; // each of --asymmetry, --geometry, --thickness: one value or first,second
    std::string second;
    std::string bounces = "2";
    std::string arrangement = "+-";
    std::string detune;
    std::string divergence;
    std::string bandwidth;
    std::string spectrum;
    std::string harmonics; // the highest order; "5" for the flag alone
    std::string curve;
    std::string points = "201";
    std::string rockingPoints = "121";
    std::string dumondAxis = "energy";
    OutputOptions output;
};
TableOutcome monochromatorResults(const MonochromatorOptions& o, const CommandContext& context);

// xtalyx lines, crystals and materials: the program's tables.
ResultTable linesResults();
TableOutcome crystalsResults(const CommandContext& context);
TableOutcome materialsResults(const CommandContext& context);

} // namespace xtalyx
