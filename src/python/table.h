#pragma once

// A command's table as Python sees it (xtalyx.Table): its columns by the keys
// of the JSON output, numbers as numpy arrays (float64, NaN where JSON has
// null; int64 for whole numbers), texts as lists of str or None; its rows as
// small objects (xtalyx.Row) whose values are those of the JSON output.

#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "commands/table.h"

namespace xtalyx::python {

namespace py = pybind11;

struct TableColumn {
    Column column; // key, heading, unit, digits
    enum class Kind { Integer, Real, Text } kind = Kind::Real;
    py::object values; // a numpy array, or a list of str and None
};

struct TableData {
    std::vector<TableColumn> columns;
    std::size_t rows = 0;
    std::vector<std::string> narrow;
    std::vector<ColumnGroup> groups;
};

// The table's columns made once, the rows read one by one.
std::shared_ptr<TableData> tableData(const ResultTable& table);

class Table {
  public:
    explicit Table(std::shared_ptr<TableData> data) : data_(std::move(data)) {}
    const TableData& data() const { return *data_; }
    std::shared_ptr<TableData> shared() const { return data_; }

  private:
    std::shared_ptr<TableData> data_;
};

class Row {
  public:
    Row(std::shared_ptr<TableData> data, std::size_t index)
        : data_(std::move(data)), index_(index) {}
    const TableData& data() const { return *data_; }
    std::size_t index() const { return index_; }

  private:
    std::shared_ptr<TableData> data_;
    std::size_t index_;
};

// The value of a cell as the JSON output has it: int, float, str or None.
py::object cellValue(const TableData& data, std::size_t column, std::size_t row);

// The text of the table as the command writes it: "table" (aligned, the
// command's default columns unless `wide`), "csv" or "json"; an aligned table
// of many rows shows its first and last.
std::string tableText(const TableData& data, const std::string& format, bool wide);

void bindTable(py::module_& m);

} // namespace xtalyx::python
