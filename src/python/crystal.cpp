#include "python/crystal.h"

#include <pybind11/stl.h>

#include "commands/options.h"
#include "python/data.h"
#include "python/words.h"
#include "quantity/quantity.h"
#include "structure/structure.h"
#include "text/text.h"

namespace xtalyx::python {

namespace {

[[noreturn]] void badValue(const std::string& message) {
    raise(usageError(message));
}

// The crystal the options name, read as the commands read it, its atoms as
// asked, at the temperature of its data with the f' f'' of the default source.
std::shared_ptr<const Crystal> resolved(CrystalOptions options, CellAtoms atoms) {
    options.atoms = atoms;
    options.temperature.clear();
    options.debyeTemperature.clear();
    options.scaleDisplacements = false;
    options.fprime = {};
    Context context;
    Outcome<Crystal, Failure> crystal = resolveCrystal(options, context.command);
    if (!crystal) {
        raise(crystal.error());
    }
    return std::make_shared<const Crystal>(std::move(*crystal));
}

// A handle whose atoms are counted now, expanded when a function asks for
// them; its temperature and f' f'' source checked now, on its counted atoms.
CrystalHandle handleOf(std::function<std::shared_ptr<const Crystal>(CellAtoms)> make,
                       const CrystalOptions& options) {
    CrystalHandle handle{std::move(make), options, nullptr, nullptr, nullptr};
    handle.options.atoms = CellAtoms::Counted;
    handle.counted = handle.make(CellAtoms::Counted);
    Context context(handle.counted.get());
    Outcome<Crystal, Failure> shown = resolveCrystal(handle.options, context.command);
    if (!shown) {
        raise(shown.error());
    }
    handle.shown = std::make_shared<const Crystal>(std::move(*shown));
    return handle;
}

// A length (bare in Angstrom) or an angle (bare in degrees) of a cell.
double cellValue(const py::handle& value, bool length, std::size_t index) {
    const std::string word = quantityWord(value, "", "cell[" + std::to_string(index) + "]");
    const Outcome<double, QuantityProblem> x =
        length ? readQuantityValue(word, Dimension::Length, "A", "A")
               : readQuantityValue(word, Dimension::Angle, "deg", "deg");
    if (!x) {
        badValue("cell '" + word + "': expected " +
                 (length ? "a length in A, or with its unit"
                         : "an angle in degrees, or with "
                           "its unit"));
    }
    return *x;
}

// One length (a cubic cell) or a, b, c, alpha, beta, gamma.
CellParameters cellOf(const py::handle& cell) {
    std::vector<py::object> values;
    if (PyUnicode_Check(cell.ptr()) != 0 || PyNumber_Check(cell.ptr()) != 0) {
        values.push_back(py::reinterpret_borrow<py::object>(cell));
    } else {
        for (const py::handle& v : py::reinterpret_borrow<py::iterable>(cell)) {
            values.push_back(py::reinterpret_borrow<py::object>(v));
        }
    }
    CellParameters p;
    if (values.size() == 1) {
        p.a = p.b = p.c = cellValue(values[0], true, 0);
    } else if (values.size() == 6) {
        double* lengths[] = {&p.a, &p.b, &p.c, &p.alpha, &p.beta, &p.gamma};
        for (std::size_t i = 0; i < 6; ++i) {
            *lengths[i] = cellValue(values[i], i < 3, i);
        }
    } else {
        badValue("cell of " + std::to_string(values.size()) +
                 " values with a space group: expected a, b, c, alpha, beta, gamma, or the one "
                 "length of a cubic cell");
    }
    return p;
}

SpaceGroup groupOf(const py::handle& group, const CellParameters& cell) {
    Outcome<SpaceGroup> found = PyIndex_Check(group.ptr()) != 0 && PyBool_Check(group.ptr()) == 0
                                    ? spaceGroupByNumber(py::cast<int>(group))
                                    : spaceGroupByName(textWord(group, "space_group"), cell);
    if (!found && PyUnicode_Check(group.ptr()) != 0) {
        found = lookUpSpaceGroup(py::cast<std::string>(group));
    }
    if (!found) {
        badValue("space_group " + py::cast<std::string>(py::repr(group)) + ": " + found.error());
    }
    return *found;
}

double siteNumber(const py::handle& value, std::size_t site, const char* what) {
    PyObject* x = PyNumber_Float(value.ptr());
    if (x == nullptr || PyUnicode_Check(value.ptr()) != 0) {
        PyErr_Clear();
        Py_XDECREF(x);
        badValue("site " + std::to_string(site) + ": " + what + " " +
                 py::cast<std::string>(py::repr(value)) + ": expected a number");
    }
    const double number = PyFloat_AsDouble(x);
    Py_DECREF(x);
    return number;
}

// (element, x, y, z[, occupancy[, B]]) or {"element": ..., "x": ..., "occupancy": ...,
// "b_iso": ..., "label": ...}; B in A^2.
Site siteOf(const py::handle& value, std::size_t index) {
    Site s;
    const std::string expected = ": expected (element, x, y, z[, occupancy[, B in A^2]]) or a "
                                 "dict of element, x, y, z, occupancy, b_iso, label";
    if (py::isinstance<py::dict>(value)) {
        const py::dict d = py::reinterpret_borrow<py::dict>(value);
        for (const char* key : {"element", "x", "y", "z"}) {
            if (!d.contains(key)) {
                badValue("site " + std::to_string(index) + " has no " + key + expected);
            }
        }
        for (const auto& item : d) {
            const std::string key = py::cast<std::string>(item.first);
            if (key == "element" || key == "label") {
                (key == "element" ? s.element : s.label) = textWord(item.second, key);
            } else if (key == "x" || key == "y" || key == "z" || key == "occupancy" ||
                       key == "b_iso") {
                double* field = key == "x"           ? &s.x
                                : key == "y"         ? &s.y
                                : key == "z"         ? &s.z
                                : key == "occupancy" ? &s.occupancy
                                                     : &s.bIso;
                *field = siteNumber(item.second, index, key.c_str());
            } else {
                badValue("site " + std::to_string(index) + ": no item '" + key + "'" + expected);
            }
        }
    } else {
        if (!py::isinstance<py::sequence>(value) || PyUnicode_Check(value.ptr()) != 0) {
            badValue("site " + std::to_string(index) + expected);
        }
        const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
        if (items.size() < 4 || items.size() > 6) {
            badValue("site " + std::to_string(index) + expected);
        }
        s.element = textWord(items[0], "element");
        double* fields[] = {&s.x, &s.y, &s.z, &s.occupancy, &s.bIso};
        const char* names[] = {"x", "y", "z", "occupancy", "B"};
        for (std::size_t i = 1; i < items.size(); ++i) {
            *fields[i - 1] = siteNumber(items[i], index, names[i - 1]);
        }
    }
    if (s.label.empty()) {
        s.label = s.element + std::to_string(index + 1);
    }
    return s;
}

CrystalHandle structureCrystal(const std::string& name, const py::handle& cell,
                               const py::handle& group, const py::handle& sites,
                               const CrystalOptions& options) {
    const CellParameters parameters = cellOf(cell);
    const SpaceGroup spaceGroup = groupOf(group, parameters);
    std::vector<Site> atoms;
    for (const py::handle& site : py::reinterpret_borrow<py::iterable>(sites)) {
        atoms.push_back(siteOf(site, atoms.size()));
    }
    if (atoms.empty()) {
        badValue("no sites given: expected the atoms of the asymmetric unit, as in "
                 "sites=[('Si', 0, 0, 0)]");
    }
    return handleOf(
        [name, parameters, spaceGroup, atoms](CellAtoms cellAtoms) {
            Outcome<Structure, StructureFailure> structure =
                makeStructure(name, parameters, spaceGroup, atoms, cellAtoms);
            if (!structure) {
                badValue(structure.error().message);
            }
            Outcome<Crystal> crystal = crystalOfStructure(std::move(*structure));
            if (!crystal) {
                badValue(crystal.error());
            }
            return std::make_shared<const Crystal>(std::move(*crystal));
        },
        options);
}

// The free parameters of --cell from a str or numbers.
std::string cellWords(const py::handle& cell) {
    if (PyUnicode_Check(cell.ptr()) != 0) {
        return py::cast<std::string>(cell);
    }
    return quantityWord(cell, "", "cell");
}

// The temperature and the f' f'' source of a Crystal, as the functions take them.
const std::vector<Keyword<CrystalOptions>>& crystalOwnKeywords() {
    static const std::vector<Keyword<CrystalOptions>> keywords = crystalKeywords<CrystalOptions>(
        [](CrystalOptions& o) -> CrystalOptions& { return o; }, CrystalUse::Structure);
    return keywords;
}

CrystalHandle makeCrystal(const py::object& name, const py::object& cif, const py::object& cell,
                          const py::object& system, const py::object& uniqueAxis,
                          const py::object& spaceGroup, const py::object& sites,
                          const py::kwargs& kwargs) {
    CrystalOptions options;
    readKeywords("Crystal", crystalOwnKeywords(), kwargs, options);
    const bool structure = !spaceGroup.is_none() || !sites.is_none();
    if (structure) {
        if (cell.is_none() || spaceGroup.is_none() || sites.is_none() || !cif.is_none() ||
            !system.is_none() || !uniqueAxis.is_none()) {
            badValue("a structure of its own takes cell, space_group and sites together (and "
                     "a name): expected Crystal(name, cell=..., space_group=..., sites=[...])");
        }
        return structureCrystal(name.is_none() ? std::string("crystal") : textWord(name, "name"),
                                cell, spaceGroup, sites, options);
    }
    if (!name.is_none()) {
        options.crystal = textWord(name, "name");
    }
    if (!cif.is_none()) {
        options.cif = py::cast<std::string>(py::str(cif)); // a str or a path
    }
    if (!cell.is_none()) {
        options.cell = cellWords(cell);
    }
    if (!system.is_none()) {
        options.system = textWord(system, "system");
    }
    if (!uniqueAxis.is_none()) {
        options.uniqueAxis = textWord(uniqueAxis, "unique_axis");
    }
    return handleOf([options](CellAtoms atoms) { return resolved(options, atoms); }, options);
}

py::dict cellDict(const CellParameters& p) {
    py::dict d;
    d["a_A"] = p.a;
    d["b_A"] = p.b;
    d["c_A"] = p.c;
    d["alpha_deg"] = p.alpha;
    d["beta_deg"] = p.beta;
    d["gamma_deg"] = p.gamma;
    return d;
}

py::list sitesOf(const std::vector<Site>& sites) {
    py::list list;
    for (const Site& s : sites) {
        py::dict d;
        d["label"] = s.label;
        d["element"] = s.element;
        d["x"] = s.x;
        d["y"] = s.y;
        d["z"] = s.z;
        d["occupancy"] = s.occupancy;
        d["b_iso"] = s.bIso;
        list.append(d);
    }
    return list;
}

const Crystal& of(const CrystalHandle& h) {
    return *h.shown;
}

} // namespace

std::shared_ptr<const Crystal> CrystalHandle::as(CellAtoms atoms) const {
    if (atoms == CellAtoms::Counted || !counted->structure) {
        return counted;
    }
    if (!expanded) {
        expanded = make(CellAtoms::Expanded);
    }
    return expanded;
}

CrystalArgument crystalArgument(const py::handle& value, CellAtoms atoms, bool optional) {
    if (optional && value.is_none()) {
        return {};
    }
    if (py::isinstance<CrystalHandle>(value)) {
        const CrystalHandle& handle = py::cast<const CrystalHandle&>(value);
        return {handle.as(atoms), handle.options};
    }
    if (PyUnicode_Check(value.ptr()) != 0) {
        CrystalOptions options;
        options.crystal = py::cast<std::string>(value);
        return {resolved(options, atoms), options};
    }
    throw py::type_error("crystal=" + py::cast<std::string>(py::repr(value)) +
                         ": expected a Crystal or the name of a crystal of the library, as 'Si'");
}

void bindCrystal(py::module_& m) {
    py::class_<CrystalHandle>(m, "Crystal",
                              R"(A crystal: a cell, and the atoms of a structure where it has them.

Crystal(name) takes the crystal of the library (xtalyx.crystals()) by name or
another name it goes by ("Si", "sapphire"); Crystal(cif=PATH) the first data
block of a CIF; Crystal(cell=..., system=...) a bare cell without atoms, its
free parameters in the order the dialogue asks them, lengths in A and angles
in degrees unless a unit follows (cell="5.4309", cell=(4.76, 12.99),
system="hexagonal"; unique_axis="b" for a monoclinic angle beta); and
Crystal(name, cell=..., space_group=..., sites=[...]) a structure of one's
own: the cell as one length (cubic) or a, b, c, alpha, beta, gamma, the space
group by number, Hermann-Mauguin or Hall symbol, and the sites of the
asymmetric unit as (element, x, y, z[, occupancy[, B in A^2]]) or dicts.

Every function takes a Crystal or a library name for its crystal argument.

Its temperature and the source of its f' f'' are keywords, as they are of the
functions that take a crystal (the function's win): temperature ('80K',
temperature_K=80; a library crystal's cell by its thermal-expansion fit, B by
the Debye model), debye_temperature, scale_displacements (a CIF's own B),
fprime_source ('cl', 'chantler', 'kissel', 'henke') and fprime_tables
({'Cu': 'cu.dat'}). The properties show the crystal at its temperature.

Example:
    >>> si = xtalyx.Crystal("Si")
    >>> si.space_group, si.cell["a_A"]
    ('F d -3 m:1', 5.431...)
    >>> cold = xtalyx.Crystal("Si", temperature="80K")
    >>> nacl = xtalyx.Crystal("NaCl", cell=5.64, space_group="Fm-3m",
    ...                       sites=[("Na", 0, 0, 0, 1, 1.6), ("Cl", 0.5, 0.5, 0.5, 1, 1.3)]))")
        .def(py::init([](const py::object& name, const py::object& cif, const py::object& cell,
                         const py::object& system, const py::object& uniqueAxis,
                         const py::object& spaceGroup, const py::object& sites,
                         const py::kwargs& kwargs) {
                 return makeCrystal(name, cif, cell, system, uniqueAxis, spaceGroup, sites, kwargs);
             }),
             py::arg("name") = py::none(), py::kw_only(), py::arg("cif") = py::none(),
             py::arg("cell") = py::none(), py::arg("system") = py::none(),
             py::arg("unique_axis") = py::none(), py::arg("space_group") = py::none(),
             py::arg("sites") = py::none())
        .def_property_readonly(
            "name", [](const CrystalHandle& h) { return of(h).name; },
            "The library's name, the CIF's data block, or 'cell' for a bare cell.")
        .def_property_readonly(
            "system",
            [](const CrystalHandle& h) { return lowerCase(crystalSystemName(of(h).cell.system)); },
            "The crystal system of the cell.")
        .def_property_readonly(
            "cell", [](const CrystalHandle& h) { return cellDict(of(h).cell.parameters); },
            "The cell parameters: a_A, b_A, c_A, alpha_deg, beta_deg, gamma_deg.")
        .def_property_readonly(
            "volume_A3", [](const CrystalHandle& h) { return of(h).cell.volume; },
            "The volume of the cell, cubic Angstrom.")
        .def_property_readonly(
            "space_group",
            [](const CrystalHandle& h) -> py::object {
                return of(h).structure ? py::str(of(h).structure->spaceGroup.hermannMauguin)
                                       : py::object(py::none());
            },
            "The Hermann-Mauguin symbol with its setting; None for a bare cell.")
        .def_property_readonly(
            "space_group_number",
            [](const CrystalHandle& h) -> py::object {
                return of(h).structure ? py::int_(of(h).structure->spaceGroup.number)
                                       : py::object(py::none());
            },
            "The number of the space group in International Tables; None for a bare cell.")
        .def_property_readonly(
            "formula",
            [](const CrystalHandle& h) -> py::object {
                return of(h).structure ? py::str(chemicalFormula(*of(h).structure))
                                       : py::object(py::none());
            },
            "The content of the cell in Hill order ('Si8'); None for a bare cell.")
        .def_property_readonly(
            "density_g_per_cm3",
            [](const CrystalHandle& h) -> py::object {
                return of(h).structure ? py::float_(density(*of(h).structure))
                                       : py::object(py::none());
            },
            "The density of the cell's content, g/cm^3; None for a bare cell.")
        .def_property_readonly(
            "sites",
            [](const CrystalHandle& h) {
                return of(h).structure ? sitesOf(of(h).structure->sites) : py::list();
            },
            "The sites of the asymmetric unit: label, element, x, y, z, occupancy, b_iso "
            "(A^2).")
        .def_property_readonly(
            "notes",
            [](const CrystalHandle& h) {
                std::vector<std::string> notes;
                if (!of(h).cellNote.empty()) {
                    notes.push_back(of(h).cellNote);
                }
                if (of(h).structure) {
                    notes.insert(notes.end(), of(h).structure->notes.begin(),
                                 of(h).structure->notes.end());
                }
                return notes;
            },
            "What the reading assumed (a B of 0, an origin choice, a monoclinic setting).")
        .def("__repr__", [](const CrystalHandle& h) {
            const Crystal& c = of(h);
            const CellParameters& p = c.cell.parameters;
            std::string text =
                "Crystal('" + c.name + "': " + lowerCase(crystalSystemName(c.cell.system));
            if (c.structure) {
                text += ", " + c.structure->spaceGroup.hermannMauguin + ", " +
                        chemicalFormula(*c.structure);
            }
            char cell[160];
            std::snprintf(cell, sizeof cell, ", a=%g b=%g c=%g A, %g %g %g deg)", p.a, p.b, p.c,
                          p.alpha, p.beta, p.gamma);
            return text + cell;
        });
}

} // namespace xtalyx::python
