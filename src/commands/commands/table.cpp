#include "commands/table.h"
#include "text/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace xtalyx {

namespace {

// The text of a whole output, written straight into the string it is
// returned in (grown by doubling), no string a value.
class Buffer {
  public:
    // Room for n more bytes at the end; commit() says where the text ends.
    char* room(std::size_t n) {
        if (size_ + n > text_.size()) {
            text_.resize(std::max({size_ + n, 2 * text_.size(), std::size_t{4096}}));
        }
        return &text_[size_];
    }
    void commit(const char* end) { size_ = static_cast<std::size_t>(end - text_.data()); }
    void reserve(std::size_t n) {
        if (n > text_.size()) {
            text_.resize(n);
        }
    }
    void append(const char* text, std::size_t n) {
        char* at = room(n);
        if (n <= 16) {
            // Short texts (most values) without a call to memcpy.
            for (std::size_t i = 0; i < n; ++i) {
                at[i] = text[i];
            }
        } else {
            std::memcpy(at, text, n);
        }
        size_ += n;
    }
    void append(const std::string& text) { append(text.data(), text.size()); }
    void push(char c) {
        *room(1) = c;
        ++size_;
    }
    void fill(std::size_t n, char c) {
        std::memset(room(n), c, n);
        size_ += n;
    }
    std::size_t size() const { return size_; }
    const char* data() const { return text_.data(); }
    void clear() { size_ = 0; }
    // Drops the blanks at the end.
    void trimBlanks() {
        while (size_ > 0 && text_[size_ - 1] == ' ') {
            --size_;
        }
    }
    std::string text() {
        text_.resize(size_);
        return std::move(text_);
    }

  private:
    std::string text_;
    std::size_t size_ = 0;
};

const char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930"
                     "31323334353637383940414243444546474849505152535455565758596061"
                     "6263646566676869707172737475767778798081828384858687888990919293"
                     "949596979899";

// The decimal digits of v, written backwards so that they end at `end`; the
// first returned. Two at a time, in 32-bit parts of eight digits.
char* decimalDigits(uint64_t v, char* end) {
    const auto pair = [&end](uint32_t p) {
        end -= 2;
        std::memcpy(end, PAIRS + 2 * p, 2);
    };
    while (v >= 100000000) {
        uint32_t low = static_cast<uint32_t>(v % 100000000);
        v /= 100000000;
        for (int i = 0; i < 4; ++i) {
            pair(low % 100);
            low /= 100;
        }
    }
    uint32_t rest = static_cast<uint32_t>(v);
    while (rest >= 100) {
        pair(rest % 100);
        rest /= 100;
    }
    if (rest >= 10) {
        pair(rest);
    } else {
        *--end = static_cast<char>('0' + rest);
    }
    return end;
}

// Shortest text that reads back to the same double; positional notation
// between 1e-4 and 1e15 (8000, not 8e+03), exponent notation outside, as
// std::to_chars writes them. The digits come from fmt's Dragonbox (the
// shortest, and of those the nearest, as std::to_chars finds them), laid out
// here.
void appendShortest(Buffer& out, double x) {
    // A sign, "0.0000" and 17 digits, or d.ddde-308, and the 16 bytes of zeros
    // copied at once.
    constexpr std::size_t MOST = 48;
    char* at = out.room(MOST);
    if (!std::isfinite(x) || x == 0) {
        out.commit(std::to_chars(at, at + MOST, x).ptr);
        return;
    }
    const fmt::detail::dragonbox::decimal_fp<double> d =
        fmt::detail::dragonbox::to_decimal(std::fabs(x));
    // The digits end at the middle of the array, so that 24 bytes from their
    // start can always be copied at once (what follows them is not used).
    char buffer[48];
    char* const end = buffer + 24;
    const char* digits = decimalDigits(d.significand, end);
    const int n = static_cast<int>(end - digits);
    const int point = n + d.exponent; // digits before the decimal point
    if (std::signbit(x)) {
        *at++ = '-';
    }
    const double size = std::fabs(x);
    if (size >= 1e-4 && size < 1e15) {
        if (point <= 0) {
            std::memcpy(at, "0.00000", 8); // -point is at most 4 here
            at += 2 - point;
            std::memcpy(at, digits, 24);
            at += n;
        } else if (point >= n) {
            std::memcpy(at, digits, 24);
            at += n;
            std::memcpy(at, "000000000000000", 16); // point - n is below 16 here
            at += point - n;
        } else {
            std::memcpy(at, digits, 24);
            std::memcpy(at + point + 1, digits + point, 16); // n - point is below 17
            at[point] = '.';
            at += n + 1;
        }
    } else {
        std::memcpy(at + 1, digits, 24);
        at[0] = digits[0];
        at[1] = '.';
        at += n > 1 ? n + 1 : 1;
        const int exponent = point - 1;
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e < 10) {
            *at++ = '0';
        }
        at = std::to_chars(at, at + 4, e).ptr;
    }
    out.commit(at);
}

void appendWhole(Buffer& out, long long n) {
    char* at = out.room(48);
    char buffer[48];
    char* const end = buffer + 24;
    const uint64_t size = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const char* digits = decimalDigits(size, end);
    if (n < 0) {
        *at++ = '-';
    }
    std::memcpy(at, digits, 24);
    out.commit(at + (end - digits));
}

// printf's %.*g, the table's rounding to a column's digits.
void appendRounded(Buffer& out, double x, int digits) {
    char* at = out.room(64);
    if (digits > 17) { // more than writeGeneral has room for
        out.commit(at + std::snprintf(at, 64, "%.*g", digits, x));
        return;
    }
    out.commit(writeGeneral(at, x, digits));
}

void appendTableText(Buffer& out, const Value& v, const Column& column) {
    if (const long long* n = std::get_if<long long>(&v)) {
        appendWhole(out, *n);
    } else if (const double* x = std::get_if<double>(&v); x != nullptr && std::isfinite(*x)) {
        appendRounded(out, *x, column.digits);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        out.append(*s);
    } else if (!column.text) {
        out.push('-'); // also a number that is none: no inf or NaN is shown
    }
}

void appendCsvField(Buffer& out, const Value& v) {
    if (const long long* n = std::get_if<long long>(&v)) {
        appendWhole(out, *n);
    } else if (const double* x = std::get_if<double>(&v)) {
        if (std::isfinite(*x)) { // a number that is none is an empty field
            appendShortest(out, *x);
        }
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        const bool plain = std::none_of(s->begin(), s->end(),
                                        [](char c) { return c == ',' || c == '"' || c == '\n'; });
        if (plain) {
            out.append(*s);
            return;
        }
        out.push('"');
        for (char c : *s) {
            out.push(c);
            if (c == '"') {
                out.push('"');
            }
        }
        out.push('"');
    }
}

// Room for the whole output as the first rows foretell it (a tenth more),
// so that the text is neither copied as it grows nor given room it never fills.
void foretell(Buffer& out, std::size_t start, std::size_t rowsDone, std::size_t rows) {
    if (rowsDone > 0 && rows > rowsDone) {
        out.reserve(out.size() + (out.size() - start) / rowsDone * (rows - rowsDone) * 11 / 10);
    }
}

// The rows of a table one after another, held or made by its source.
class RowReader {
  public:
    explicit RowReader(const ResultTable& table) : table_(table) {}
    bool made() const { return static_cast<bool>(table_.source.fill); }
    std::size_t size() const { return made() ? table_.source.count : table_.rows.size(); }
    const std::vector<Value>& operator[](std::size_t r) {
        if (!made()) {
            return table_.rows[r];
        }
        table_.source.fill(r, all_);
        if (table_.shown.empty()) {
            return all_;
        }
        row_.clear();
        for (std::size_t i : table_.shown) {
            row_.push_back(i < all_.size() ? all_[i] : Value());
        }
        return row_;
    }

  private:
    const ResultTable& table_;
    std::vector<Value> all_, row_;
};

// Right-aligned, a text column left-aligned, two blanks between columns,
// no blanks at the end of a line.
template <typename TextOf>
void alignedLine(Buffer& out, const std::vector<Column>& columns,
                 const std::vector<std::size_t>& width, const TextOf& textOf) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::pair<const char*, std::size_t> text = textOf(c);
        const std::size_t padding = width[c] - std::min(width[c], text.second);
        if (c > 0) {
            out.fill(2, ' ');
        }
        if (!columns[c].text) {
            out.fill(padding, ' ');
        }
        out.append(text.first, text.second);
        if (columns[c].text) {
            out.fill(padding, ' ');
        }
    }
    out.trimBlanks();
    out.push('\n');
}

void alignedHeadings(Buffer& out, const std::vector<Column>& columns,
                     const std::vector<std::size_t>& width) {
    alignedLine(out, columns, width, [&](std::size_t c) {
        const std::string& s = columns[c].heading;
        return std::pair<const char*, std::size_t>(s.data(), s.size());
    });
    alignedLine(out, columns, width, [&](std::size_t c) {
        const std::string& s = columns[c].unit;
        return std::pair<const char*, std::size_t>(s.data(), s.size());
    });
}

// The output of an aligned table of `rows` rows, sized once, with its headings.
Buffer alignedStart(const std::vector<Column>& columns, const std::vector<std::size_t>& width,
                    std::size_t rows) {
    Buffer out;
    std::size_t lineWidth = 1;
    for (std::size_t w : width) {
        lineWidth += w + 2;
    }
    out.reserve(lineWidth * (rows + 2));
    alignedHeadings(out, columns, width);
    return out;
}

std::vector<std::size_t> headingWidths(const std::vector<Column>& columns) {
    std::vector<std::size_t> width(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        width[c] = std::max(columns[c].heading.size(), columns[c].unit.size());
    }
    return width;
}

// The aligned table of rows made by a source: made twice, once for the widths
// and once for the text, so that no cell is held.
std::string renderAlignedMade(const ResultTable& table) {
    const std::size_t n = table.columns.size();
    RowReader rows(table);
    std::vector<std::size_t> width = headingWidths(table.columns);
    Buffer cell;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Value>& row = rows[r];
        for (std::size_t c = 0; c < n; ++c) {
            cell.clear();
            appendTableText(cell, c < row.size() ? row[c] : Value(), table.columns[c]);
            width[c] = std::max(width[c], cell.size());
        }
    }
    Buffer out = alignedStart(table.columns, width, rows.size());
    std::vector<std::size_t> start(n + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Value>& row = rows[r];
        cell.clear();
        for (std::size_t c = 0; c < n; ++c) {
            start[c] = cell.size();
            appendTableText(cell, c < row.size() ? row[c] : Value(), table.columns[c]);
        }
        start[n] = cell.size();
        alignedLine(out, table.columns, width, [&](std::size_t c) {
            return std::pair<const char*, std::size_t>(cell.data() + start[c],
                                                       start[c + 1] - start[c]);
        });
    }
    return out.text();
}

// Made rows beyond this many are made twice (for the widths, then for the
// text) instead of held as their cells' texts: the memory of a table of
// 100,000 rows stays that of its text.
constexpr std::size_t MOST_CELLS_HELD = 200000;

std::string renderAligned(const ResultTable& table) {
    const std::size_t n = table.columns.size();
    RowReader rows(table);
    if (rows.made() && rows.size() * n > MOST_CELLS_HELD) {
        return renderAlignedMade(table);
    }
    // The texts of all cells in one buffer, cell (r, c) from start[r n + c].
    Buffer cells;
    std::vector<std::size_t> start;
    start.reserve(rows.size() * n + 1);
    std::vector<std::size_t> width = headingWidths(table.columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Value>& row = rows[r];
        for (std::size_t c = 0; c < n; ++c) {
            start.push_back(cells.size());
            appendTableText(cells, c < row.size() ? row[c] : Value(), table.columns[c]);
            width[c] = std::max(width[c], cells.size() - start.back());
        }
        if (r + 1 == 64) {
            foretell(cells, 0, 64, rows.size());
        }
    }
    start.push_back(cells.size());
    Buffer out = alignedStart(table.columns, width, rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        alignedLine(out, table.columns, width, [&](std::size_t c) {
            const std::size_t i = r * n + c;
            return std::pair<const char*, std::size_t>(cells.data() + start[i],
                                                       start[i + 1] - start[i]);
        });
    }
    return out.text();
}

std::string renderCsv(const ResultTable& table) {
    Buffer out;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) {
            out.push(',');
        }
        out.append(table.columns[c].key);
    }
    out.push('\n');
    const std::size_t start = out.size();
    RowReader rows(table);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Value>& row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                out.push(',');
            }
            appendCsvField(out, row[c]);
        }
        out.push('\n');
        if (r + 1 == 64) {
            foretell(out, start, 64, rows.size());
        }
    }
    return out.text();
}

// A JSON string as nlohmann's serializer writes it (UTF-8 kept, invalid
// bytes replaced); a text of plain printable ASCII is written as it is.
std::string jsonString(const std::string& s) {
    const bool plain = std::all_of(
        s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (plain) {
        return '"' + s + '"';
    }
    return nlohmann::ordered_json(s).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
}

// The layout of nlohmann's dump with an indent of 2: an array of objects,
// one member a line, numbers as its serializer writes them.
std::string renderJson(const ResultTable& table) {
    RowReader rows(table);
    if (rows.size() == 0) {
        return "[]\n";
    }
    std::vector<std::string> keys;
    for (const Column& column : table.columns) {
        keys.push_back("    " + jsonString(column.key) + ": ");
    }
    Buffer out;
    out.append("[\n", 2);
    std::string lastText, lastJson; // notes repeat from row to row
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Value>& row = rows[r];
        out.append(row.empty() ? "  {}" : "  {\n", row.empty() ? 4 : 4);
        for (std::size_t c = 0; c < row.size(); ++c) {
            out.append(keys[c]);
            const Value& v = row[c];
            if (const long long* n = std::get_if<long long>(&v)) {
                appendWhole(out, *n);
            } else if (const double* x = std::get_if<double>(&v)) {
                if (std::isfinite(*x)) {
                    char* at = out.room(64);
                    out.commit(nlohmann::detail::to_chars(at, at + 64, *x));
                } else {
                    out.append("null", 4);
                }
            } else if (const std::string* s = std::get_if<std::string>(&v)) {
                if (*s != lastText || lastJson.empty()) {
                    lastText = *s;
                    lastJson = jsonString(*s);
                }
                out.append(lastJson);
            } else {
                out.append("null", 4);
            }
            if (c + 1 < row.size()) {
                out.append(",\n", 2);
            } else {
                out.append("\n  }", 4);
            }
        }
        if (r + 1 < rows.size()) {
            out.append(",\n", 2);
        } else {
            out.push('\n');
        }
        if (r + 1 == 64) {
            foretell(out, 2, 64, rows.size());
        }
    }
    out.append("]\n", 2);
    return out.text();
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

std::optional<std::string> keepShownColumns(ResultTable& table, const TableFormat& format) {
    std::vector<std::size_t> kept;
    const auto indexOf = [&table](const std::string& key) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (table.columns[i].key == key) {
                return i;
            }
        }
        return table.columns.size();
    };
    if (!format.columns.empty()) {
        for (const std::string& key : format.columns) {
            const std::size_t i = indexOf(key);
            if (i == table.columns.size()) {
                return key;
            }
            kept.push_back(i);
        }
    } else if (format.format == OutputFormat::Table && !format.wide && !table.narrow.empty()) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const std::string& key = table.columns[i].key;
            if (std::find(table.narrow.begin(), table.narrow.end(), key) != table.narrow.end()) {
                kept.push_back(i);
            }
        }
    } else {
        return std::nullopt;
    }
    std::vector<Column> columns;
    for (std::size_t i : kept) {
        columns.push_back(table.columns[i]);
    }
    table.columns = std::move(columns);
    if (table.source.fill) {
        // A source's rows are cut as they are made, in the columns of the source.
        std::vector<std::size_t> shown;
        for (std::size_t i : kept) {
            shown.push_back(table.shown.empty() ? i : table.shown[i]);
        }
        table.shown = std::move(shown);
        return std::nullopt;
    }
    for (std::vector<Value>& row : table.rows) {
        std::vector<Value> values;
        values.reserve(kept.size());
        for (std::size_t i : kept) {
            values.push_back(i < row.size() ? row[i] : Value());
        }
        row = std::move(values);
    }
    return std::nullopt;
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
