#include "python/words.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <pybind11/numpy.h>

#include "text/text.h"

namespace xtalyx::python {

namespace {

bool optionLetter(char c) {
    return std::islower(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c)) || c == '-';
}

[[noreturn]] void typeError(const std::string& keyword, const std::string& expected,
                            const py::handle& value) {
    throw py::type_error(keyword + "=" + py::cast<std::string>(py::repr(value)) + ": expected " +
                         expected);
}

// The shortest text that reads back to the same double.
std::string shortest(double x) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

bool isText(const py::handle& value) {
    return PyUnicode_Check(value.ptr()) != 0;
}

bool isFlag(const py::handle& value) {
    return PyBool_Check(value.ptr()) != 0 ||
           py::cast<std::string>(py::type::of(value).attr("__name__")) == "bool_";
}

// A list, a tuple, a range, a one-or-more-dimensional array: not a text.
bool isSequence(const py::handle& value) {
    if (py::isinstance<py::array>(value)) {
        return py::cast<py::array>(value).ndim() > 0;
    }
    return PySequence_Check(value.ptr()) != 0 && !isText(value) && PyBytes_Check(value.ptr()) == 0;
}

// A number's text: an integer's digits as Python writes them, a real's shortest text.
bool numberText(const py::handle& value, std::string& text) {
    if (isText(value) || isFlag(value) || isSequence(value)) {
        return false;
    }
    if (PyIndex_Check(value.ptr()) != 0) {
        text = py::cast<std::string>(py::str(py::int_(py::reinterpret_borrow<py::object>(value))));
        return true;
    }
    PyObject* real = PyNumber_Float(value.ptr());
    if (real == nullptr) {
        PyErr_Clear();
        return false;
    }
    text = shortest(PyFloat_AsDouble(real));
    Py_DECREF(real);
    return true;
}

// The items of a list, a tuple or a one-dimensional array.
std::vector<py::object> itemsOf(const py::handle& value) {
    std::vector<py::object> items;
    for (const py::handle& item : py::reinterpret_borrow<py::iterable>(value)) {
        items.push_back(py::reinterpret_borrow<py::object>(item));
    }
    return items;
}

} // namespace

std::string keywordSpelling(const std::string& message) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const bool option = message.compare(i, 2, "--") == 0 && i + 2 < message.size() &&
                            std::islower(static_cast<unsigned char>(message[i + 2])) &&
                            (i == 0 || !optionLetter(message[i - 1]));
        if (!option) {
            out += message[i];
            continue;
        }
        std::size_t end = i + 2;
        std::string word;
        while (end < message.size() && optionLetter(message[end])) {
            word += message[end] == '-' ? '_' : message[end];
            ++end;
        }
        // --fprime-table, once an element, is the one keyword fprime_tables of them all.
        out += word == "fprime_table" ? "fprime_tables" : word;
        i = end - 1;
    }
    return out;
}

void raise(const Failure& failure) {
    PyObject* type = failure.status == STATUS_USAGE ? PyExc_ValueError
                     : failure.file                 ? PyExc_OSError
                                                    : PyExc_RuntimeError;
    PyErr_SetString(type, keywordSpelling(failure.message).c_str());
    throw py::error_already_set();
}

std::vector<std::string> unitSuffixes(Dimension dimension) {
    // unitNames spells them "A, pm, nm or m"; a keyword writes '/' as "_per_".
    std::string names = unitNames(dimension);
    for (const char* separator : {" or ", ", "}) {
        for (std::size_t at = names.find(separator); at != std::string::npos;
             at = names.find(separator)) {
            names.replace(at, std::string(separator).size(), ",");
        }
    }
    std::vector<std::string> suffixes = split(names, ',');
    for (std::string& suffix : suffixes) {
        const std::size_t slash = suffix.find('/');
        if (slash != std::string::npos) {
            suffix.replace(slash, 1, "_per_");
        }
    }
    return suffixes;
}

std::string textWord(const py::handle& value, const std::string& keyword) {
    if (!isText(value)) {
        typeError(keyword, "a str", value);
    }
    return py::cast<std::string>(value);
}

std::string pathWord(const py::handle& value, const std::string& keyword) {
    if (!isText(value) && !py::hasattr(value, "__fspath__")) {
        typeError(keyword, "a str or a path", value);
    }
    return py::cast<std::string>(py::module_::import("os").attr("fspath")(value));
}

std::vector<std::string> tablesOf(const py::handle& value, const std::string& keyword) {
    // {"Cu": "cu.dat"} or ["Cu=cu.dat"], as --fprime-table EL=FILE once an element.
    std::vector<std::string> words;
    if (py::isinstance<py::dict>(value)) {
        for (const auto& item : py::reinterpret_borrow<py::dict>(value)) {
            words.push_back(textWord(item.first, keyword) + "=" + pathWord(item.second, keyword));
        }
        return words;
    }
    if (isText(value)) {
        return {py::cast<std::string>(value)};
    }
    if (!isSequence(value)) {
        typeError(keyword, "a dict of element to file, as {'Cu': 'cu.dat'}", value);
    }
    for (const py::object& item : itemsOf(value)) {
        words.push_back(textWord(item, keyword));
    }
    return words;
}

std::string namesWord(const py::handle& value, const std::string& keyword) {
    if (isText(value)) {
        return py::cast<std::string>(value);
    }
    if (!isSequence(value)) {
        typeError(keyword, "a str or a list of them", value);
    }
    std::string names;
    for (const py::object& item : itemsOf(value)) {
        if (!isText(item)) {
            typeError(keyword, "a str or a list of them", value);
        }
        names += (names.empty() ? "" : ",") + py::cast<std::string>(item);
    }
    return names;
}

const char* stubType(Form form) {
    switch (form) {
    case Form::Text:
        return "str";
    case Form::Names:
        return "str | Sequence[str]";
    case Form::Number:
        return "Number | str";
    case Form::Quantity:
        return "Quantity";
    case Form::Flag:
        return "bool";
    case Form::Path:
        return "str | os.PathLike[str]";
    case Form::Tables:
        return "dict[str, str | os.PathLike[str]]";
    case Form::Words:
        break;
    }
    return "Words";
}

std::string numberWord(const py::handle& value, const std::string& keyword) {
    std::string text;
    if (isText(value)) {
        return py::cast<std::string>(value);
    }
    if (!numberText(value, text)) {
        typeError(keyword, "a number", value);
    }
    return text;
}

bool flagWord(const py::handle& value, const std::string& keyword) {
    if (!isFlag(value)) {
        typeError(keyword, "True or False", value);
    }
    return py::cast<bool>(py::bool_(py::reinterpret_borrow<py::object>(value)));
}

std::string quantityWord(const py::handle& value, const std::string& unit,
                         const std::string& keyword) {
    // The unit a text would be written in: '/' as the grammar spells it.
    std::string symbol = unit;
    const std::size_t per = symbol.find("_per_");
    if (per != std::string::npos) {
        symbol.replace(per, 5, "/");
    }
    const std::string expected =
        unit.empty() ? "a quantity with its unit as a str ('8keV'), a number, or a list or array "
                       "of them"
                     : "a number in " + symbol + ", or a list or array of them";
    std::string text;
    if (isText(value)) {
        if (!unit.empty()) {
            typeError(keyword, expected, value);
        }
        return py::cast<std::string>(value);
    }
    if (numberText(value, text)) {
        return text + symbol;
    }
    if (!isSequence(value)) {
        typeError(keyword, expected, value);
    }
    std::string words;
    if (py::isinstance<py::array>(value)) {
        const py::array array = py::cast<py::array>(value);
        if (array.ndim() != 1) {
            typeError(keyword, expected + " (one-dimensional)", value);
        }
        const char kind = array.dtype().kind();
        if (kind == 'f' || kind == 'i' || kind == 'u') {
            // Numbers straight from the array's memory.
            const auto numbers = py::array_t<double, py::array::forcecast>::ensure(value);
            const double* x = numbers.data();
            words.reserve(static_cast<std::size_t>(numbers.size()) * 12);
            for (py::ssize_t i = 0; i < numbers.size(); ++i) {
                words += (i == 0 ? "" : ",") + shortest(x[i]) + symbol;
            }
            return words;
        }
    }
    for (const py::object& item : itemsOf(value)) {
        std::string word;
        if (isText(item) && unit.empty()) {
            word = py::cast<std::string>(item);
        } else if (numberText(item, word)) {
            word += symbol;
        } else {
            typeError(keyword, expected, value);
        }
        words += (words.empty() ? "" : ",") + word;
    }
    return words;
}

std::vector<std::string> wordsOf(const py::handle& value, const std::string& keyword) {
    const std::string expected =
        "a str ('111', '1,-1,0'), a tuple of indices ((1, 1, 1)), or a list of them";
    if (isText(value)) {
        return {py::cast<std::string>(value)};
    }
    if (!isSequence(value)) {
        typeError(keyword, expected, value);
    }
    // A sequence of whole numbers is one word (the indices of a plane); a
    // sequence of texts and sequences is several.
    const std::vector<py::object> items = itemsOf(value);
    std::vector<std::string> indices;
    for (const py::object& item : items) {
        std::string text;
        if (isText(item) || isSequence(item) || PyIndex_Check(item.ptr()) == 0 || isFlag(item) ||
            !numberText(item, text)) {
            indices.clear();
            break;
        }
        indices.push_back(text);
    }
    if (!indices.empty()) {
        std::string word;
        for (const std::string& index : indices) {
            word += (word.empty() ? "" : ",") + index;
        }
        return {word};
    }
    std::vector<std::string> words;
    for (const py::object& item : items) {
        const std::vector<std::string> more = wordsOf(item, keyword);
        if (more.size() != 1) {
            typeError(keyword, expected, value);
        }
        words.push_back(more.front());
    }
    return words;
}

void unexpectedKeyword(const std::string& function, const std::string& keyword,
                       const std::vector<std::string>& names) {
    throw py::type_error(function + "() got an unexpected keyword argument '" + keyword + "'" +
                         didYouMean(keyword, names));
}

void keywordTwice(const std::string& function, const std::string& keyword) {
    throw py::type_error(function + "() got multiple values for argument '" + keyword + "' (as " +
                         keyword + " and in a unit)");
}

} // namespace xtalyx::python
