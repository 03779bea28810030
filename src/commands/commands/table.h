#pragma once

// The results of a command as rows of named columns, written as an aligned
// table, CSV or JSON. One name a column serves CSV and JSON alike and carries
// the unit ("d_A", "theta_deg", "mu_per_cm"); the table shows a heading with
// the unit on a second line.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

enum class OutputFormat { Table, Csv, Json };

// "table", "csv" or "json"; false for anything else.
bool outputFormatFromName(const std::string& name, OutputFormat& format);

struct Column {
    std::string key;     // CSV and JSON name, with the unit: "two_theta_deg"
    std::string heading; // table heading: "2theta"
    std::string unit;    // table unit line: "deg"; empty for none
    int digits = 6;      // significant digits in the table (CSV and JSON: all)
    bool text = false;   // a text column: left-aligned, an empty value blank
};

// A group of columns as a message lists their keys: its name, and the key of
// its first column (the group runs to the next one).
struct ColumnGroup {
    std::string name; // "structure factors"
    std::string firstKey;
};

// An empty value (a quantity that does not exist for the row), a whole
// number, a real number or a text.
using Value = std::variant<std::monostate, long long, double, std::string>;

// Rows made as they are written instead of held: fill(i, row) sets `row` to
// the values of row i, one a column. A table of many rows (a list's families,
// a curve's points) keeps only what makes them, not a value a cell.
struct RowSource {
    std::size_t count = 0;
    std::function<void(std::size_t, std::vector<Value>&)> fill;
};

struct ResultTable {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows; // one value a column
    // Instead of `rows`, when its fill is set.
    RowSource source;
    // Of a source's values, the columns shown (keepShownColumns); empty for all.
    std::vector<std::size_t> shown;
    // The keys of the columns an aligned table shows unless --wide, in the
    // table's order; keys the table lacks are passed over; empty for all.
    // Chosen so that the table fits 100 characters before its note.
    std::vector<std::string> narrow;
    // The groups of a table of many columns; none: one group.
    std::vector<ColumnGroup> groups;
};

// What a run shows: the format, and the columns by their keys (--columns:
// those, in the order given, in every format) or, in a table, the narrow set
// unless `wide`.
struct TableFormat {
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> columns;
    bool wide = false;
};

// Cuts the table to the columns the format shows, in place (a table may be
// large); the first key of `columns` that is no column of the table when
// there is one, and the table untouched.
std::optional<std::string> keepShownColumns(ResultTable& table, const TableFormat& format);

// The whole text in the format. Table: right-aligned columns, headings and
// units above, a text column left-aligned, an empty value as "-" (blank in
// a text column); a number that is infinite or not a number is written as an
// empty value in every format (a command says why in its note). CSV: a
// header row of the keys, numbers in the shortest form that reads back to the
// same double, empty values empty, texts quoted when they need it. JSON: an
// array of objects with the keys, null for an empty value, numbers as in CSV.
std::string renderTable(const ResultTable& table, OutputFormat format);

} // namespace xtalyx
