#pragma once

// Crystals (xtalyx.Crystal): from the library by name, from a CIF, a bare
// cell, or a cell with a space group and sites; the crystal argument of every
// function (a Crystal or a name of the library).

#include <memory>

#include <pybind11/pybind11.h>

#include "calculation/inputs.h"

namespace xtalyx::python {

namespace py = pybind11;

struct CrystalHandle {
    std::shared_ptr<const Crystal> crystal;
};

// A Crystal, or a str naming one of the library; None where `optional`.
std::shared_ptr<const Crystal> crystalArgument(const py::handle& value, bool optional = false);

void bindCrystal(py::module_& m);

} // namespace xtalyx::python
