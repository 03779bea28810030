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

// The decimal digits of v (up to 20) at `at`, their count returned: two at
// a time, in 32-bit parts where they fit.
int decimalDigits(uint64_t v, char* at) {
    static const char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930"
                                "31323334353637383940414243444546474849505152535455565758596061"
                                "6263646566676869707172737475767778798081828384858687888990919293"
                                "949596979899";
    char reversed[24];
    int n = 0;
    const auto part = [&](uint32_t p, int width) {
        // `width` digits of p, leading zeros kept; 0 for as many as p has.
        int written = 0;
        while (p >= 100 || (width > 0 && written + 2 < width)) {
            const uint32_t pair = (p % 100) * 2;
            p /= 100;
            reversed[n++] = PAIRS[pair + 1];
            reversed[n++] = PAIRS[pair];
            written += 2;
        }
        if (p >= 10 || (width > 0 && written + 1 < width)) {
            reversed[n++] = PAIRS[p * 2 + 1];
            reversed[n++] = PAIRS[p * 2];
            written += 2;
        } else if (width == 0 || written < width) {
            reversed[n++] = static_cast<char>('0' + p);
            ++written;
        }
    };
    if (v >= 100000000) {
        part(static_cast<uint32_t>(v % 100000000), 8);
        v /= 100000000;
        if (v >= 100000000) {
            part(static_cast<uint32_t>(v % 100000000), 8);
            v /= 100000000;
        }
    }
    part(static_cast<uint32_t>(v), 0);
    for (int i = 0; i < n; ++i) {
        at[i] = reversed[n - 1 - i];
    }
    return n;
}

// Shortest text that reads back to the same double; positional notation
// between 1e-4 and 1e15 (8000, not 8e+03), exponent notation outside, as
// std::to_chars writes them. The digits come from fmt's Dragonbox (the
// shortest, and of those the nearest, as std::to_chars finds them), laid out
// here.
void appendShortest(Buffer& out, double x) {
    constexpr std::size_t MOST = 32; // sign, "0.000", 17 digits; or d.ddde-308
    char* at = out.room(MOST);
    if (!std::isfinite(x) || x == 0) {
        out.commit(std::to_chars(at, at + MOST, x).ptr);
        return;
    }
    const fmt::detail::dragonbox::decimal_fp<double> d =
        fmt::detail::dragonbox::to_decimal(std::fabs(x));
    char digits[24];
    const int n = decimalDigits(d.significand, digits);
    const char* end = digits + n;
    const int point = n + d.exponent; // digits before the decimal point
    if (std::signbit(x)) {
        *at++ = '-';
    }
    const double size = std::fabs(x);
    // The digits laid out byte by byte: they are few, a call to memmove costs more.
    const auto copy = [&at](const char* first, const char* last) {
        while (first != last) {
            *at++ = *first++;
        }
    };
    const auto zeros = [&at](int count) {
        for (int i = 0; i < count; ++i) {
            *at++ = '0';
        }
    };
    if (size >= 1e-4 && size < 1e15) {
        if (point <= 0) {
            *at++ = '0';
            *at++ = '.';
            zeros(-point);
            copy(digits, end);
        } else if (point >= n) {
            copy(digits, end);
            zeros(point - n);
        } else {
            copy(digits, digits + point);
            *at++ = '.';
            copy(digits + point, end);
        }
    } else {
        *at++ = digits[0];
        if (n > 1) {
            *at++ = '.';
            copy(digits + 1, end);
        }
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
    char* at = out.room(24);
    out.commit(std::to_chars(at, at + 24, n).ptr);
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
    } else if (const double* x = std::get_if<double>(&v)) {
        appendRounded(out, *x, column.digits);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        out.append(*s);
    } else if (!column.text) {
        out.push('-');
    }
}

void appendCsvField(Buffer& out, const Value& v) {
    if (const long long* n = std::get_if<long long>(&v)) {
        appendWhole(out, *n);
    } else if (const double* x = std::get_if<double>(&v)) {
        appendShortest(out, *x);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        if (s->find_first_of(",\"\n") == std::string::npos) {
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
    Buffer out;
    // Right-aligned, a text column left-aligned, two blanks between columns,
    // no blanks at the end of a line.
    const auto line = [&](auto textOf) {
        for (std::size_t c = 0; c < n; ++c) {
            const std::pair<const char*, std::size_t> text = textOf(c);
            const std::size_t padding = width[c] - std::min(width[c], text.second);
            if (c > 0) {
                out.fill(2, ' ');
            }
            if (!table.columns[c].text) {
                out.fill(padding, ' ');
            }
            out.append(text.first, text.second);
            if (table.columns[c].text) {
                out.fill(padding, ' ');
            }
        }
        out.trimBlanks();
        out.push('\n');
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
    return out.text();
}

std::string renderCsv(const ResultTable& table) {
    Buffer out;
    out.reserve(48 * table.columns.size() * (table.rows.size() + 1));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) {
            out.push(',');
        }
        out.append(table.columns[c].key);
    }
    out.push('\n');
    for (const std::vector<Value>& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                out.push(',');
            }
            appendCsvField(out, row[c]);
        }
        out.push('\n');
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
    if (table.rows.empty()) {
        return "[]\n";
    }
    std::vector<std::string> keys;
    for (const Column& column : table.columns) {
        keys.push_back("    " + jsonString(column.key) + ": ");
    }
    Buffer out;
    std::size_t keyBytes = 0;
    for (const std::string& key : keys) {
        keyBytes += key.size() + 26;
    }
    out.reserve(table.rows.size() * (keyBytes + 8));
    out.append("[\n", 2);
    std::string lastText, lastJson; // notes repeat from row to row
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Value>& row = table.rows[r];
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
        if (r + 1 < table.rows.size()) {
            out.append(",\n", 2);
        } else {
            out.push('\n');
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
