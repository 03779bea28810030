#pragma once

// The topics of the module, a binding file each, and what their docstrings share.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "python/words.h"

namespace xtalyx::python {

namespace py = pybind11;

void bindTable(py::module_& m);
void bindCrystal(py::module_& m);
void bindLibraries(py::module_& m);
void bindGeometry(py::module_& m);
void bindReflect(py::module_& m);
void bindPowder(py::module_& m);
void bindOptics(py::module_& m);
void bindMirror(py::module_& m);
void bindMonochromator(py::module_& m);

// A docstring kept for the module's life: the signature, the summary, the
// arguments (the positional ones' lines, then the keywords'), the columns of
// the Table returned and an example (doctest lines, run by the tests).
const char* keptDocstring(const std::string& signature, const std::string& summary,
                          const std::string& arguments, const std::string& returns,
                          const std::string& example);

// The signatures of the stub (xtalyx.pyi), by function: the module's
// _stub_signatures, which the build writes into the stub.
std::vector<std::string>& stubSignatures();

// The docstring of a function returning a Table; `positional` names its
// positional arguments with their defaults ("crystal, planes=None"),
// `typed` with their types for the stub ("crystal: Crystal | str, planes:
// Planes | None = None").
template <typename O>
const char* docstring(const std::string& name, const std::string& positional,
                      const std::string& typed, const std::vector<Keyword<O>>& keywords,
                      const std::string& summary, const std::string& positionalLines,
                      const std::string& columns, const std::string& example) {
    stubSignatures().push_back(typedSignature(name, typed, keywords, "Table"));
    return keptDocstring(signature(name, positional, keywords, "Table"), summary,
                         positionalLines + keywordLines(keywords),
                         "A Table, a row for each result, with the columns " + columns + ".",
                         example);
}

} // namespace xtalyx::python
