#include "linalg/matrix3.h"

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

Matrix transpose(const Matrix& a) {
    Matrix result(3, 3);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            result.at(i, j) = a.at(j, i);
        }
    }
    return result;
}

long double cofactor(const Matrix& a, int32_t i, int32_t j) {
    // The cyclic choice of the other rows and columns supplies the sign.
    const int32_t r1 = i % 3, r2 = (i + 1) % 3;
    const int32_t c1 = j % 3, c2 = (j + 1) % 3;
    return static_cast<long double>(a.at(r1, c1)) * a.at(r2, c2) -
           static_cast<long double>(a.at(r1, c2)) * a.at(r2, c1);
}

long double determinant(const Matrix& a) {
    double t = static_cast<double>(cofactor(a, 1, 1) * a.at(0, 0));
    t = static_cast<double>(cofactor(a, 1, 2) * a.at(0, 1) + t);
    return cofactor(a, 1, 3) * a.at(0, 2) + t;
}

Matrix inverse(const Matrix& a) {
    const double d = static_cast<double>(determinant(a));
    if (d == 0) {
        std::cout << "Singular matrix: " << a << " !\n";
        std::exit(1);
    }
    Matrix result(3, 3);
    for (int32_t i = 1; i <= 3; ++i) {
        for (int32_t j = 1; j <= 3; ++j) {
            result.at(j - 1, i - 1) = static_cast<double>(cofactor(a, i, j) / d);
        }
    }
    return result;
}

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
