#pragma once

#include <cstdint>

#include "linalg/matrix.h"

namespace xtalyx {

// Three-by-three operations; only rows 0-2 and columns 0-2 of the argument are read.
Matrix transpose(const Matrix& a);
// Signed cofactor of element (i, j), 1-based; indices wrap modulo 3.
long double cofactor(const Matrix& a, int32_t i, int32_t j);
long double determinant(const Matrix& a);
// Adjugate over determinant. A determinant of exactly zero ends the program
// ("Singular matrix: ", the matrix in its text form (text_form.h), " !" on
// standard output, status 1); there is no tolerance.
Matrix inverse(const Matrix& a);

} // namespace xtalyx
