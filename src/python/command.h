#pragma once

// A command called from Python: its keywords into its options, its results
// into a Table, its failure raised, its notices as warnings.

#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "calculation/inputs.h"
#include "commands/results.h"
#include "python/crystal.h"
#include "python/data.h"
#include "python/table.h"
#include "python/words.h"

namespace xtalyx::python {

// The Table of the results, or the failure raised; the notices of the run
// as warnings (UserWarning), a failure after the results raised.
py::object tableOf(TableOutcome results, Context& context);

// `results` of the options the keywords set, in the context of `crystal`
// (none: the options' own), without the interpreter's lock while it computes.
template <typename O, typename Results>
py::object runCommand(const std::string& function, O options,
                      const std::vector<Keyword<O>>& keywords, const py::kwargs& kwargs,
                      const std::shared_ptr<const Crystal>& crystal, Results results) {
    readKeywords(function, keywords, kwargs, options);
    Context context(crystal.get());
    TableOutcome table = TableOutcome::failure({});
    {
        py::gil_scoped_release unlocked;
        table = results(options, context.command);
    }
    return tableOf(std::move(table), context);
}

// The same with the crystal of the function: the options that take it to its
// temperature and f' f'' source set first in `field`, the keywords after them.
template <typename O, typename Results>
py::object runCommand(const std::string& function, O options,
                      const std::vector<Keyword<O>>& keywords, const py::kwargs& kwargs,
                      const CrystalArgument& crystal,
                      const std::function<CrystalOptions&(O&)>& field, Results results) {
    if (crystal.crystal) {
        CrystalOptions& c = field(options);
        const CellAtoms atoms = c.atoms;
        c = crystal.options;
        c.atoms = atoms;
    }
    return runCommand(function, std::move(options), keywords, kwargs, crystal.crystal, results);
}

} // namespace xtalyx::python
