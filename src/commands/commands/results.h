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

// xtalyx lines, crystals and materials: the program's tables.
ResultTable linesResults();
TableOutcome crystalsResults(const CommandContext& context);
TableOutcome materialsResults(const CommandContext& context);

} // namespace xtalyx
