#include "python/command.h"

namespace xtalyx::python {

py::object tableOf(TableOutcome results, Context& context) {
    if (!results) {
        raise(results.error());
    }
    if (context.lateFailure) {
        raise(*context.lateFailure);
    }
    py::object table = py::cast(Table(tableData(*results)));
    const py::object warn = py::module_::import("warnings").attr("warn");
    for (const std::string& notice : context.notices) {
        warn(keywordSpelling(notice), py::module_::import("builtins").attr("UserWarning"), 2);
    }
    return table;
}

} // namespace xtalyx::python
