#pragma once

// Crystals (xtalyx.Crystal): from the library by name, from a CIF, a bare
// cell, or a cell with a space group and sites; the crystal argument of every
// function (a Crystal or a name of the library).

#include <functional>
#include <memory>

#include <pybind11/pybind11.h>

#include "calculation/inputs.h"
#include "structure/structure.h"

namespace xtalyx::python {

namespace py = pybind11;

// A crystal as its functions need it, as the commands make it: its cell's atoms
// counted (the composition, cell and density), or expanded for structure
// factors, made when first asked for and weighed by the cost model then.
struct CrystalHandle {
    std::function<std::shared_ptr<const Crystal>(CellAtoms)> make;
    std::shared_ptr<const Crystal> counted;
    mutable std::shared_ptr<const Crystal> expanded;
    std::shared_ptr<const Crystal> as(CellAtoms atoms) const;
};

// A Crystal, or a str naming one of the library, with its atoms as `atoms`
// asks; None where `optional`.
std::shared_ptr<const Crystal> crystalArgument(const py::handle& value, CellAtoms atoms,
                                               bool optional = false);

void bindCrystal(py::module_& m);

} // namespace xtalyx::python
