// import xtalyx: X-ray diffraction and optics of crystals, the calculations of
// the xtalyx commands for Python, with numpy arrays.
#include <algorithm>
#include <deque>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/data.h"
#include "python/module.h"
#include "text/text.h"

namespace xtalyx::python {

namespace {

// Docstrings keep to this many columns.
constexpr std::size_t WIDTH = 88;

// A line broken at blanks into lines of WIDTH; those after the first of an
// indented line (an argument's) indented four more.
std::string wrappedLine(const std::string& line) {
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    const std::string lead = line.substr(0, start);
    std::string text, current = lead;
    bool words = false;
    for (const std::string& word : split(line.substr(start), ' ')) {
        if (word.empty()) {
            continue;
        }
        if (words && current.size() + 1 + word.size() > WIDTH) {
            text += current + "\n";
            current = lead + (lead.empty() ? "" : "    ") + word;
            continue;
        }
        current += (words ? " " : "") + word;
        words = true;
    }
    return text + current;
}

// Each line wrapped but the examples'.
std::string wrapped(const std::string& text) {
    std::string out;
    for (const std::string& line : split(text, '\n')) {
        const bool example = line.find(">>>") != std::string::npos;
        out += (out.empty() ? "" : "\n") + (example ? line : wrappedLine(line));
    }
    return out;
}

} // namespace

std::vector<std::string>& stubSignatures() {
    static std::vector<std::string> signatures;
    return signatures;
}

const char* keptDocstring(const std::string& signature, const std::string& summary,
                          const std::string& arguments, const std::string& returns,
                          const std::string& example) {
    static std::deque<std::string> kept;
    std::string examples;
    for (const std::string& line : split(example, '\n')) {
        examples += "    " + line + "\n";
    }
    kept.push_back(signature + "\n\n" + wrapped(summary) + "\n\nArguments:\n" + wrapped(arguments) +
                   "\n" + wrapped(returns) + "\n\nExample:\n" + examples);
    return kept.back().c_str();
}

} // namespace xtalyx::python

PYBIND11_MODULE(xtalyx, m) {
    namespace py = pybind11;
    using namespace xtalyx::python;
    py::options options;
    options.disable_function_signatures();
    m.doc() = R"(X-ray diffraction and optics of crystals: the calculations of the xtalyx
commands, for scripts and notebooks.

Each function is a command of the program (xtalyx bragg, reflect, curve
rocking, ...) and takes its options as keywords, quantities as the program
reads them ("8keV", "1.54A", "100um", "80K") or as numbers in the unit a
keyword names (energy_keV=8, thickness_um=100). Each returns a Table whose
columns carry the keys and units of the command's JSON output, as numpy
arrays. Errors are ValueError (a bad request), OSError (a file) and
RuntimeError (a computation that cannot be done), with the command's message.

Example:
    >>> import xtalyx
    >>> r = xtalyx.reflect("Si", "111", energy="8keV")[0]
    >>> round(r.theta_deg, 2), r.peak_sigma > 0.9
    (14.31, True)
)";
    m.attr("__version__") = XTALYX_VERSION;
    bindTable(m);
    bindCrystal(m);
    bindLibraries(m);
    bindGeometry(m);
    bindReflect(m);
    bindPowder(m);
    bindOptics(m);
    bindMirror(m);
    bindMonochromator(m);
    m.attr("_stub_signatures") = stubSignatures();
    m.def(
        "data_files",
        [] {
            const DataFiles& files = dataFiles();
            py::dict d;
            d["directory"] = files.directory;
            d["atom_data"] = files.atomData;
            d["crystals"] = files.crystalLibrary;
            d["attenuation"] = files.attenuation;
            d["materials"] = files.materials;
            return d;
        },
        "data_files() -> dict\n\nWhere the module reads its data: the directory and the atomic "
        "data file, the crystal library,\nthe attenuation data and the materials library in it "
        "(beside the module's folder in a build\ntree, else the installation's share/xtalyx).");
}
