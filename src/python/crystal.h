#pragma once

// Crystals (xtalyx.Crystal): from the library by name, from a CIF, a bare
// cell, or a cell with a space group and sites; the crystal argument of every
// function (a Crystal or a name of the library).

#include <functional>
#include <memory>

#include <pybind11/pybind11.h>

#include "calculation/inputs.h"
#include "commands/options.h"
#include "structure/structure.h"

namespace xtalyx::python {

namespace py = pybind11;

// A crystal as its functions need it, as the commands make it: its cell's atoms
// counted (the composition, cell and density), or expanded for structure
// factors, made when first asked for and weighed by the cost model then. Both
// are made as read, at the temperature of their data; `options` (its
// temperature and f' f'' source) take them further in each call, as the
// commands' --temperature and --fprime-source do.
struct CrystalHandle {
    std::function<std::shared_ptr<const Crystal>(CellAtoms)> make;
    CrystalOptions options; // how it was named, its temperature and f' f'' source
    std::shared_ptr<const Crystal> counted;
    std::shared_ptr<const Crystal> shown; // counted, at its temperature: its properties
    mutable std::shared_ptr<const Crystal> expanded;
    std::shared_ptr<const Crystal> as(CellAtoms atoms) const;
};

// A function's crystal as read, its atoms as asked, and the options that take
// it to its temperature and f' f'' source; no crystal where none was given.
struct CrystalArgument {
    std::shared_ptr<const Crystal> crystal;
    CrystalOptions options;
};

// A Crystal, or a str naming one of the library, with its atoms as `atoms`
// asks; None where `optional`.
CrystalArgument crystalArgument(const py::handle& value, CellAtoms atoms, bool optional = false);

void bindCrystal(py::module_& m);

} // namespace xtalyx::python
