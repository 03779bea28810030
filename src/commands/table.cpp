#include "commands/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace xtalyx {

namespace {

// Every text is written into one buffer: no string a value.
using Buffer = std::string;

void append(Buffer& out, const char* first, const char* last) {
    out.append(first, static_cast<std::size_t>(last - first));
}

// Shortest text that reads back to the same double; positional notation
// between 1e-4 and 1e15 (8000, not 8e+03), exponent notation outside. fmt
// writes the same shortest digits as std::to_chars and in the same notation,
// except from 1e15 to 1e16, where it keeps positional notation.
void appendShortest(Buffer& out, double x) {
    char text[400];
    const double size = std::fabs(x);
    const bool positional = (size >= 1e-4 && size < 1e15) || size == 0;
    if (std::isfinite(x) && size < 1e15) {
        append(out, text, fmt::format_to(text, FMT_COMPILE("{}"), x));
        return;
    }
    const std::chars_format form =
        positional ? std::chars_format::fixed : std::chars_format::scientific;
    append(out, text, std::to_chars(text, text + sizeof text, x, form).ptr);
}

void appendWhole(Buffer& out, long long n) {
    char text[24];
    append(out, text, std::to_chars(text, text + sizeof text, n).ptr);
}

// printf's %.*g, the table's rounding to a column's digits.
void appendRounded(Buffer& out, double x, int digits) {
    char text[64];
    if (!std::isfinite(x)) {
        // fmt and printf spell these alike only for some signs: keep printf's.
        append(out, text, text + std::snprintf(text, sizeof text, "%.*g", digits, x));
        return;
    }
    append(out, text, fmt::format_to(text, FMT_COMPILE("{:.{}g}"), x, digits));
}

void appendTableText(Buffer& out, const Value& v, const Column& column) {
    if (const long long* n = std::get_if<long long>(&v)) {
        appendWhole(out, *n);
    } else if (const double* x = std::get_if<double>(&v)) {
        appendRounded(out, *x, column.digits);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        out += *s;
    } else if (!column.text) {
        out += '-';
    }
}

void appendCsvField(Buffer& out, const Value& v) {
    if (const long long* n = std::get_if<long long>(&v)) {
        appendWhole(out, *n);
    } else if (const double* x = std::get_if<double>(&v)) {
        appendShortest(out, *x);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        if (s->find_first_of(",\"\n") == std::string::npos) {
            out += *s;
            return;
        }
        out += '"';
        for (char c : *s) {
            out += c;
            if (c == '"') {
                out += '"';
            }
        }
        out += '"';
    }
}

std::string renderAligned(const ResultTable& table) {
    const std::size_t n = table.columns.size();
    // The texts of all cells in one buffer, cell (r, c) from start[r n + c].
    Buffer cells;
    std::vector<std::size_t> start;
    start.reserve(table.rows.size() * n + 1);
    std::vector<std::size_t> width(n);
    for (std::size_t c = 0; c < n; ++c) {
        width[c] = std::max(table.columns[c].heading.size(), table.columns[c].unit.size());
    }
    for (const std::vector<Value>& row : table.rows) {
        for (std::size_t c = 0; c < n; ++c) {
            start.push_back(cells.size());
            appendTableText(cells, row[c], table.columns[c]);
            width[c] = std::max(width[c], cells.size() - start.back());
        }
    }
    start.push_back(cells.size());
    std::size_t lineWidth = 0;
    for (std::size_t w : width) {
        lineWidth += w + 2;
    }
    Buffer out;
    out.reserve((table.rows.size() + 2) * (lineWidth + 1));
    // Right-aligned, a text column left-aligned, two blanks between columns,
    // no blanks at the end of a line.
    const auto line = [&](auto textOf) {
        for (std::size_t c = 0; c < n; ++c) {
            const std::pair<const char*, std::size_t> text = textOf(c);
            const std::size_t padding = width[c] - std::min(width[c], text.second);
            if (c > 0) {
                out.append(2, ' ');
            }
            if (!table.columns[c].text) {
                out.append(padding, ' ');
            }
            out.append(text.first, text.second);
            if (table.columns[c].text) {
                out.append(padding, ' ');
            }
        }
        const std::size_t end = out.find_last_not_of(' ');
        out.resize(end == std::string::npos ? 0 : end + 1);
        out += '\n';
    };
    line([&](std::size_t c) {
        const std::string& s = table.columns[c].heading;
        return std::pair<const char*, std::size_t>(s.data(), s.size());
    });
    line([&](std::size_t c) {
        const std::string& s = table.columns[c].unit;
        return std::pair<const char*, std::size_t>(s.data(), s.size());
    });
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        line([&](std::size_t c) {
            const std::size_t i = r * n + c;
            return std::pair<const char*, std::size_t>(cells.data() + start[i],
                                                       start[i + 1] - start[i]);
        });
    }
    return out;
}

std::string renderCsv(const ResultTable& table) {
    Buffer out;
    out.reserve(64 * (table.rows.size() + 1));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) {
            out += ',';
        }
        out += table.columns[c].key;
    }
    out += '\n';
    for (const std::vector<Value>& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                out += ',';
            }
            appendCsvField(out, row[c]);
        }
        out += '\n';
    }
    return out;
}

// A JSON string as nlohmann's serializer writes it (UTF-8 kept, invalid
// bytes replaced); a text of plain printable ASCII is written as it is.
void appendJsonString(Buffer& out, const std::string& s) {
    const bool plain = std::all_of(
        s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return;
    }
    out += nlohmann::ordered_json(s).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
}

// The layout of nlohmann's dump with an indent of 2: an array of objects,
// one member a line, numbers as its serializer writes them.
std::string renderJson(const ResultTable& table) {
    if (table.rows.empty()) {
        return "[]\n";
    }
    std::vector<std::string> keys;
    for (const Column& column : table.columns) {
        Buffer key = "    ";
        appendJsonString(key, column.key);
        keys.push_back(key + ": ");
    }
    Buffer out;
    out.reserve(table.rows.size() * table.columns.size() * 32);
    out += "[\n";
    std::string lastText, lastJson; // notes repeat from row to row
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Value>& row = table.rows[r];
        out += row.empty() ? "  {}" : "  {\n";
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += keys[c];
            const Value& v = row[c];
            if (const long long* n = std::get_if<long long>(&v)) {
                appendWhole(out, *n);
            } else if (const double* x = std::get_if<double>(&v)) {
                if (std::isfinite(*x)) {
                    char text[64];
                    append(out, text, nlohmann::detail::to_chars(text, text + sizeof text, *x));
                } else {
                    out += "null";
                }
            } else if (const std::string* s = std::get_if<std::string>(&v)) {
                if (*s != lastText || lastJson.empty()) {
                    lastText = *s;
                    lastJson.clear();
                    appendJsonString(lastJson, *s);
                }
                out += lastJson;
            } else {
                out += "null";
            }
            out += c + 1 < row.size() ? ",\n" : "\n  }";
        }
        out += r + 1 < table.rows.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

} // namespace

bool outputFormatFromName(const std::string& name, OutputFormat& format) {
    if (name == "table") {
        format = OutputFormat::Table;
    } else if (name == "csv") {
        format = OutputFormat::Csv;
    } else if (name == "json") {
        format = OutputFormat::Json;
    } else {
        return false;
    }
    return true;
}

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

} // namespace xtalyx
