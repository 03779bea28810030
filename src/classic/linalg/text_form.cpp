#include "linalg/text_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace xtalyx {

const char* vectorOpenText = "[ ";
const char* vectorElementFormat = "%g";
const char* vectorSeparatorText = ", ";
const char* vectorCloseText = " ]";
char matrixRowSeparator = ' ';

namespace {

// Whether a format holds exactly one conversion of a double, so that
// snprintf may take it with one double argument.
bool convertsOneDouble(const char* format) {
    if (format == nullptr) {
        return false;
    }
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p == '%') {
            continue;
        }
        p += std::strspn(p, "-+ #0");
        p += std::strspn(p, "0123456789");
        if (*p == '.') {
            ++p;
            p += std::strspn(p, "0123456789");
        }
        if (*p == '\0' || std::strchr("aAeEfFgG", *p) == nullptr) {
            return false;
        }
        ++conversions;
    }
    return conversions == 1;
}

std::string formatElement(double x) {
    const char* format = convertsOneDouble(vectorElementFormat) ? vectorElementFormat : "%g";
    const int length = std::snprintf(nullptr, 0, format, x);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, x);
    text.resize(static_cast<size_t>(length));
    return text;
}

// A setting set to no text writes none.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

[[noreturn]] void reportBadVector(int32_t dimension) {
    std::cerr << "Bad vector (dimension " << dimension << " required).\n";
    std::exit(1);
}

// Blanks of the classic locale that do not end a line.
bool isBlankWithinLine(int c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Vector& v) {
    out << orEmpty(vectorOpenText);
    for (int32_t i = 0; i < v.count; ++i) {
        out << formatElement(v.elements[i]);
        if (i + 1 < v.count) {
            out << orEmpty(vectorSeparatorText);
        }
    }
    return out << orEmpty(vectorCloseText);
}

std::ostream& operator<<(std::ostream& out, const Matrix& a) {
    for (int32_t i = 0; i < a.rowCount; ++i) {
        out << *a.rows[i] << matrixRowSeparator;
    }
    return out;
}

std::istream& operator>>(std::istream& in, Vector& v) {
    if (v.count == 0 || in.fail()) {
        return in;
    }
    for (int32_t i = 0; i < v.count; ++i) {
        double value = 0;
        if (!(in >> value)) {
            in.clear();
            char stray = 0;
            in >> stray;
            if (!(in >> value)) {
                reportBadVector(v.count);
            }
        }
        v.elements[i] = value;
    }
    int c = in.get();
    while (c != std::char_traits<char>::eof() && isBlankWithinLine(c)) {
        c = in.get();
    }
    if (c != std::char_traits<char>::eof() && c != '\0' && std::strchr("0123456789+-", c)) {
        in.unget();
    }
    return in;
}

std::istream& operator>>(std::istream& in, Matrix& a) {
    for (int32_t i = 0; i < a.rowCount && !in.fail(); ++i) {
        in >> *a.rows[i];
    }
    return in;
}

} // namespace xtalyx
