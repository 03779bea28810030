// The text output as it was before it was written into one buffer: the
// baseline of table_bench (a copy of src/commands/table.cpp at that time).
#include "legacy_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace legacy {

using namespace xtalyx;

namespace {

// Shortest text that reads back to the same double; positional notation
// between 1e-4 and 1e15 (8000, not 8e+03), exponent notation outside.
std::string shortest(double x) {
    char buffer[400];
    const double size = std::fabs(x);
    const std::chars_format form = (size >= 1e-4 && size < 1e15) || size == 0
                                       ? std::chars_format::fixed
                                       : std::chars_format::scientific;
    const std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer, x, form);
    return std::string(buffer, done.ptr);
}

std::string rounded(double x, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    return buffer;
}

std::string tableText(const Value& v, const Column& column) {
    if (const long long* n = std::get_if<long long>(&v)) {
        return std::to_string(*n);
    }
    if (const double* x = std::get_if<double>(&v)) {
        return rounded(*x, column.digits);
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return column.text ? "" : "-";
}

std::string csvField(const Value& v) {
    if (const long long* n = std::get_if<long long>(&v)) {
        return std::to_string(*n);
    }
    if (const double* x = std::get_if<double>(&v)) {
        return shortest(*x);
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        if (s->find_first_of(",\"\n") == std::string::npos) {
            return *s;
        }
        std::string quoted = "\"";
        for (char c : *s) {
            quoted += c;
            if (c == '"') {
                quoted += '"';
            }
        }
        return quoted + "\"";
    }
    return std::string();
}

nlohmann::ordered_json jsonValue(const Value& v) {
    if (const long long* n = std::get_if<long long>(&v)) {
        return *n;
    }
    if (const double* x = std::get_if<double>(&v)) {
        return *x;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return nullptr;
}

void trimRight(std::string& line) {
    line.erase(line.find_last_not_of(' ') + 1);
}

std::string renderAligned(const ResultTable& table) {
    const std::size_t n = table.columns.size();
    std::vector<std::vector<std::string>> texts;
    std::vector<std::size_t> width(n);
    std::vector<bool> leftAligned(n, false);
    for (std::size_t c = 0; c < n; ++c) {
        leftAligned[c] = table.columns[c].text;
        width[c] = std::max(table.columns[c].heading.size(), table.columns[c].unit.size());
    }
    for (const std::vector<Value>& row : table.rows) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < n; ++c) {
            line.push_back(tableText(row[c], table.columns[c]));
            width[c] = std::max(width[c], line.back().size());
        }
        texts.push_back(std::move(line));
    }
    auto lineOf = [&](auto textOf) {
        std::string line;
        for (std::size_t c = 0; c < n; ++c) {
            const std::string text = textOf(c);
            const std::string padding(width[c] - std::min(width[c], text.size()), ' ');
            if (c > 0) {
                line += "  ";
            }
            line += leftAligned[c] ? text + padding : padding + text;
        }
        trimRight(line);
        return line + "\n";
    };
    std::string out = lineOf([&](std::size_t c) { return table.columns[c].heading; });
    out += lineOf([&](std::size_t c) { return table.columns[c].unit; });
    for (const std::vector<std::string>& line : texts) {
        out += lineOf([&](std::size_t c) { return line[c]; });
    }
    return out;
}

std::string renderCsv(const ResultTable& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        out += (c > 0 ? "," : "") + table.columns[c].key;
    }
    out += "\n";
    for (const std::vector<Value>& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += (c > 0 ? "," : "") + csvField(row[c]);
        }
        out += "\n";
    }
    return out;
}

std::string renderJson(const ResultTable& table) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::vector<Value>& row : table.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < row.size(); ++c) {
            object[table.columns[c].key] = jsonValue(row[c]);
        }
        rows.push_back(std::move(object));
    }
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

std::string renderTable(const ResultTable& table, OutputFormat format) {
    switch (format) {
    case OutputFormat::Csv:
        return renderCsv(table);
    case OutputFormat::Json:
        return renderJson(table);
    case OutputFormat::Table:
        break;
    }
    return renderAligned(table);
}

} // namespace legacy
