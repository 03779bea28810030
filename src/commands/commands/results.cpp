#include "commands/results.h"

namespace xtalyx {

CommandResult renderResults(TableOutcome results, const FormatOptions& format) {
    if (!results) {
        return CommandResult::failure(results.error());
    }
    const Outcome<TableFormat, Failure> shown = resolveFormat(format);
    if (!shown) {
        return CommandResult::failure(shown.error());
    }
    return renderTable(std::move(*results), *shown);
}

CommandResult renderResults(const FormatOptions& format,
                            const std::function<TableOutcome()>& results) {
    const Outcome<TableFormat, Failure> shown = resolveFormat(format);
    if (!shown) {
        return CommandResult::failure(shown.error());
    }
    return renderResults(results(), format);
}

} // namespace xtalyx
