#include "linalg/text_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace xtalyx {

const char* const vectorOpenText = "[ ";
const char* const vectorElementFormat = "%g";
const char* const vectorSeparatorText = ", ";
const char* const vectorCloseText = " ]";
const char matrixRowSeparator = ' ';

namespace {

std::string formatElement(double x) {
    const int length = std::snprintf(nullptr, 0, vectorElementFormat, x);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), vectorElementFormat, x);
    text.resize(static_cast<size_t>(length));
    return text;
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
    out << vectorOpenText;
    for (int32_t i = 0; i < v.count; ++i) {
        out << formatElement(v.elements[i]);
        if (i + 1 < v.count) {
            out << vectorSeparatorText;
        }
    }
    return out << vectorCloseText;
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
