#pragma once

#include <cstdint>
#include <iosfwd>

#include "linalg/matrix.h"

namespace xtalyx {

// Three-by-three operations; only rows 0-2 and columns 0-2 of the argument are read.
Matrix transpose(const Matrix& a);
// Signed cofactor of element (i, j), 1-based; indices wrap modulo 3.
long double cofactor(const Matrix& a, int32_t i, int32_t j);
long double determinant(const Matrix& a);
// Adjugate over determinant. A determinant of exactly zero ends the program
// ("Singular matrix: ... !" on standard output, status 1); there is no tolerance.
Matrix inverse(const Matrix& a);

// Text form settings, e.g. '[ 1, 2.5, -3 ]' for a vector.
extern const char* vectorOpenText;
extern const char* vectorElementFormat; // printf conversion for one double
extern const char* vectorSeparatorText;
extern const char* vectorCloseText;
extern char matrixRowSeparator; // written after every row

// The stream's own number format has no effect on the elements.
std::ostream& operator<<(std::ostream& out, const Vector& v);
std::ostream& operator<<(std::ostream& out, const Matrix& a);

// Fills the existing elements; one stray non-blank character before a number
// is skipped. A second failure ends the program ("Bad vector (dimension N
// required)." on standard error, status 1).
std::istream& operator>>(std::istream& in, Vector& v);
std::istream& operator>>(std::istream& in, Matrix& a);

} // namespace xtalyx
