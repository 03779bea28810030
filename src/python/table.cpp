#include "python/table.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "commands/options.h"
#include "text/text.h"

namespace xtalyx::python {

namespace {

using Kind = TableColumn::Kind;

// A column while its rows are read: numbers (whole ones exactly, up to 2^53)
// or texts, each distinct text once in a row of equal ones.
struct Filling {
    bool text = false;
    bool real = false;    // some value is not a whole number
    bool missing = false; // some value is empty
    std::vector<double> numbers;
    std::vector<int> texts; // into `distinct`; -1 empty
    std::vector<std::string> distinct;

    void add(const Value& v) {
        if (text) {
            addText(v);
            return;
        }
        if (const double* x = std::get_if<double>(&v)) {
            real = true;
            numbers.push_back(*x);
        } else if (const long long* n = std::get_if<long long>(&v)) {
            numbers.push_back(static_cast<double>(*n));
        } else if (std::holds_alternative<std::monostate>(v)) {
            missing = true;
            numbers.push_back(std::numeric_limits<double>::quiet_NaN());
        } else {
            becomeText();
            addText(v);
        }
    }
    void addText(const std::string& s) {
        if (distinct.empty() || distinct.back() != s) {
            distinct.push_back(s);
        }
        texts.push_back(static_cast<int>(distinct.size() - 1));
    }
    void addText(const Value& v) {
        if (const std::string* s = std::get_if<std::string>(&v)) {
            addText(*s);
        } else if (const double* x = std::get_if<double>(&v)) {
            addText(shortestText(*x));
        } else if (const long long* n = std::get_if<long long>(&v)) {
            addText(std::to_string(*n));
        } else {
            texts.push_back(-1);
        }
    }
    // A number column that met a text: its numbers as the CSV writes them.
    void becomeText() {
        text = true;
        std::vector<double> before;
        before.swap(numbers);
        for (double x : before) {
            if (std::isnan(x)) {
                texts.push_back(-1);
            } else {
                addText(real ? shortestText(x) : std::to_string(static_cast<long long>(x)));
            }
        }
    }
    static std::string shortestText(double x) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
    }
};

py::object columnValues(Filling& f, Kind& kind) {
    if (f.text) {
        kind = Kind::Text;
        std::vector<py::object> strings;
        for (const std::string& s : f.distinct) {
            strings.push_back(py::str(s));
        }
        py::list list(f.texts.size());
        for (std::size_t i = 0; i < f.texts.size(); ++i) {
            const int t = f.texts[i];
            list[i] = t < 0 ? py::none() : strings[static_cast<std::size_t>(t)];
        }
        return list;
    }
    const py::ssize_t n = static_cast<py::ssize_t>(f.numbers.size());
    if (!f.real && !f.missing) {
        kind = Kind::Integer;
        py::array_t<long long> array(n);
        long long* out = array.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) {
            out[i] = static_cast<long long>(f.numbers[static_cast<std::size_t>(i)]);
        }
        return array;
    }
    kind = Kind::Real;
    py::array_t<double> array(n);
    std::memcpy(array.mutable_data(), f.numbers.data(), f.numbers.size() * sizeof(double));
    return array;
}

Value valueAt(const TableData& data, std::size_t column, std::size_t row) {
    const TableColumn& c = data.columns[column];
    switch (c.kind) {
    case Kind::Integer:
        return py::cast<py::array_t<long long>>(c.values).at(static_cast<py::ssize_t>(row));
    case Kind::Real: {
        const double x = py::cast<py::array_t<double>>(c.values).at(static_cast<py::ssize_t>(row));
        return std::isnan(x) ? Value() : Value(x);
    }
    case Kind::Text:
        break;
    }
    const py::object s = py::cast<py::list>(c.values)[row];
    return s.is_none() ? Value() : Value(py::cast<std::string>(s));
}

// The rows of the table again as the commands hold them.
ResultTable resultTable(const TableData& data, const std::vector<std::size_t>& rows) {
    ResultTable table;
    for (const TableColumn& c : data.columns) {
        table.columns.push_back(c.column);
    }
    table.narrow = data.narrow;
    table.groups = data.groups;
    for (std::size_t r : rows) {
        std::vector<Value> row;
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            row.push_back(valueAt(data, c, r));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// An aligned table of more rows shows this many first and last.
constexpr std::size_t SHOWN_ROWS = 10;

std::size_t columnIndex(const TableData& data, const std::string& key) {
    for (std::size_t i = 0; i < data.columns.size(); ++i) {
        if (data.columns[i].column.key == key) {
            return i;
        }
    }
    return data.columns.size();
}

std::vector<std::string> keysOf(const TableData& data) {
    std::vector<std::string> keys;
    for (const TableColumn& c : data.columns) {
        keys.push_back(c.column.key);
    }
    return keys;
}

[[noreturn]] void noKey(const TableData& data, const std::string& key, bool attribute) {
    const std::string message =
        "no column '" + key + "'" + didYouMean(key, keysOf(data)) + ": the keys are " + [&data] {
            std::string all;
            for (const std::string& k : keysOf(data)) {
                all += (all.empty() ? "" : ", ") + k;
            }
            return all;
        }();
    if (attribute) {
        throw py::attribute_error(message);
    }
    throw py::key_error(message);
}

// The index of the key's column; KeyError (AttributeError for an attribute) when there is none.
std::size_t columnOf(const TableData& data, const std::string& key, bool attribute) {
    const std::size_t c = columnIndex(data, key);
    if (c == data.columns.size()) {
        noKey(data, key, attribute);
    }
    return c;
}

std::size_t rowIndex(const TableData& data, py::ssize_t i) {
    const py::ssize_t n = static_cast<py::ssize_t>(data.rows);
    if (i < 0) {
        i += n;
    }
    if (i < 0 || i >= n) {
        throw py::index_error("row " + std::to_string(i) + " of a table of " + std::to_string(n) +
                              " rows");
    }
    return static_cast<std::size_t>(i);
}

py::dict rowDict(const TableData& data, std::size_t row) {
    py::dict d;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        d[py::str(data.columns[c].column.key)] = cellValue(data, c, row);
    }
    return d;
}

// The aligned table without its last line end, as print() and the prompt show it.
std::string shownText(const TableData& data) {
    std::string text = tableText(data, "table", false);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::shared_ptr<TableData> tableData(const ResultTable& table) {
    auto data = std::make_shared<TableData>();
    std::vector<Filling> filling(table.columns.size());
    // Rows held, or made one by one from the table's source.
    const bool made = static_cast<bool>(table.source.fill);
    const std::size_t rows = made ? table.source.count : table.rows.size();
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        filling[c].text = table.columns[c].text;
        filling[c].numbers.reserve(rows);
    }
    std::vector<Value> madeRow;
    for (std::size_t r = 0; r < rows; ++r) {
        if (made) {
            table.source.fill(r, madeRow);
        }
        const std::vector<Value>& row = made ? madeRow : table.rows[r];
        for (std::size_t c = 0; c < filling.size(); ++c) {
            filling[c].add(c < row.size() ? row[c] : Value());
        }
    }
    data->rows = rows;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        TableColumn column{table.columns[c], Kind::Real, py::none()};
        column.values = columnValues(filling[c], column.kind);
        data->columns.push_back(std::move(column));
    }
    data->narrow = table.narrow;
    data->groups = table.groups;
    return data;
}

py::object cellValue(const TableData& data, std::size_t column, std::size_t row) {
    const TableColumn& c = data.columns[column];
    switch (c.kind) {
    case Kind::Integer:
        return py::int_(
            py::cast<py::array_t<long long>>(c.values).at(static_cast<py::ssize_t>(row)));
    case Kind::Real: {
        const double x = py::cast<py::array_t<double>>(c.values).at(static_cast<py::ssize_t>(row));
        return std::isnan(x) ? py::object(py::none()) : py::object(py::float_(x));
    }
    case Kind::Text:
        break;
    }
    return py::cast<py::list>(c.values)[row];
}

std::string tableText(const TableData& data, const std::string& format, bool wide) {
    TableFormat shown;
    if (!outputFormatFromName(format, shown.format)) {
        throw py::value_error("format '" + format + "': expected table, csv or json");
    }
    shown.wide = wide;
    std::vector<std::size_t> rows;
    const bool cut = shown.format == OutputFormat::Table && data.rows > 2 * SHOWN_ROWS + 1;
    for (std::size_t r = 0; r < data.rows; ++r) {
        if (!cut || r < SHOWN_ROWS || r >= data.rows - SHOWN_ROWS) {
            rows.push_back(r);
        }
    }
    const CommandResult text = renderTable(resultTable(data, rows), shown);
    if (!text) {
        throw py::value_error(text.error().message);
    }
    if (!cut) {
        return *text;
    }
    // The rows left out, after the first ones: the heading's two lines come first.
    std::string out = *text;
    std::size_t at = 0;
    for (std::size_t line = 0; line < 2 + SHOWN_ROWS && at != std::string::npos; ++line) {
        at = out.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    if (at != std::string::npos) {
        out.insert(at, "... " + std::to_string(data.rows - 2 * SHOWN_ROWS) + " rows more ...\n");
    }
    return out;
}

void bindTable(py::module_& m) {
    py::class_<Row>(m, "Row", R"(One row of a table: its values by the keys of the command's JSON
output, as attributes (row.theta_deg) or items (row["theta_deg"]); None where
the JSON output has null.)")
        .def(
            "__getattr__",
            [](const Row& r, const std::string& key) {
                const std::size_t c = columnOf(r.data(), key, true);
                return cellValue(r.data(), c, r.index());
            },
            py::arg("key"))
        .def(
            "__getitem__",
            [](const Row& r, const std::string& key) {
                const std::size_t c = columnOf(r.data(), key, false);
                return cellValue(r.data(), c, r.index());
            },
            py::arg("key"))
        .def(
            "__contains__",
            [](const Row& r, const std::string& key) {
                return columnIndex(r.data(), key) < r.data().columns.size();
            },
            py::arg("key"))
        .def("__len__", [](const Row& r) { return r.data().columns.size(); })
        .def("__iter__", [](const Row& r) { return py::iter(py::cast(keysOf(r.data()))); })
        .def("__dir__", [](const Row& r) { return keysOf(r.data()); })
        .def(
            "keys", [](const Row& r) { return keysOf(r.data()); },
            "The keys of the row's values, in the order of the JSON output.")
        .def(
            "to_dict", [](const Row& r) { return rowDict(r.data(), r.index()); },
            "The row as the JSON output's object: {key: value}.")
        .def("__eq__",
             [](const Row& r, const py::object& other) {
                 return py::bool_(
                     rowDict(r.data(), r.index())
                         .equal(py::isinstance<Row>(other)
                                    ? py::object(rowDict(py::cast<const Row&>(other).data(),
                                                         py::cast<const Row&>(other).index()))
                                    : other));
             })
        .def("__repr__", [](const Row& r) {
            std::string text = "Row(";
            for (std::size_t c = 0; c < r.data().columns.size(); ++c) {
                text += (c == 0 ? "" : ", ") + r.data().columns[c].column.key + "=" +
                        py::cast<std::string>(py::repr(cellValue(r.data(), c, r.index())));
            }
            return text + ")";
        });

    py::class_<Table>(m, "Table",
                      R"(A command's results: rows of values under the keys of its JSON output,
whose names carry the unit (d_A, theta_deg, mu_total_per_cm).

table[i] (or iterating) gives a Row; table["key"] or table.key a column: a
numpy array of float64 (NaN where the JSON output has null) or of int64 for
whole numbers, or a list of str (None for none) for text; to_dict() all
columns, to_list() the rows as dicts (the JSON output), str(table) the
aligned table the command prints.)")
        .def("__len__", [](const Table& t) { return t.data().rows; })
        .def(
            "__getitem__",
            [](const Table& t, py::ssize_t i) { return Row(t.shared(), rowIndex(t.data(), i)); },
            py::arg("index"))
        .def(
            "__getitem__",
            [](const Table& t, const std::string& key) {
                const std::size_t c = columnOf(t.data(), key, false);
                return t.data().columns[c].values;
            },
            py::arg("key"))
        .def(
            "__getattr__",
            [](const Table& t, const std::string& key) {
                const std::size_t c = columnOf(t.data(), key, true);
                return t.data().columns[c].values;
            },
            py::arg("key"))
        .def(
            "__contains__",
            [](const Table& t, const std::string& key) {
                return columnIndex(t.data(), key) < t.data().columns.size();
            },
            py::arg("key"))
        .def("__iter__",
             [](const Table& t) {
                 py::list rows;
                 for (std::size_t r = 0; r < t.data().rows; ++r) {
                     rows.append(Row(t.shared(), r));
                 }
                 return py::iter(rows);
             })
        .def("__dir__",
             [](const Table& t) {
                 std::vector<std::string> names = keysOf(t.data());
                 for (const char* name : {"keys", "units", "to_dict", "to_list", "to_text"}) {
                     names.push_back(name);
                 }
                 return names;
             })
        .def(
            "keys", [](const Table& t) { return keysOf(t.data()); },
            "The keys of the columns, in the order of the JSON output.")
        .def(
            "units",
            [](const Table& t) {
                py::dict units;
                for (const TableColumn& c : t.data().columns) {
                    units[py::str(c.column.key)] = c.column.unit;
                }
                return units;
            },
            "The unit of each column as the aligned table heads it ('' for a pure number).")
        .def(
            "to_dict",
            [](const Table& t) {
                py::dict columns;
                for (const TableColumn& c : t.data().columns) {
                    columns[py::str(c.column.key)] = c.values;
                }
                return columns;
            },
            "The columns: {key: numpy array or list}.")
        .def(
            "to_list",
            [](const Table& t) {
                py::list rows;
                for (std::size_t r = 0; r < t.data().rows; ++r) {
                    rows.append(rowDict(t.data(), r));
                }
                return rows;
            },
            "The rows as dicts {key: value}: the command's JSON output.")
        .def(
            "to_text",
            [](const Table& t, const std::string& format, bool wide) {
                return tableText(t.data(), format, wide);
            },
            py::arg("format") = "table", py::arg("wide") = false,
            "The text the command writes: format 'table' (aligned; every column with "
            "wide=True), 'csv' or 'json'.")
        .def("__str__", [](const Table& t) { return shownText(t.data()); })
        .def("__repr__", [](const Table& t) { return shownText(t.data()); });
}

} // namespace xtalyx::python
