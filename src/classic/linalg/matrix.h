#pragma once

#include <cstdint>

#include "linalg/vector.h"

namespace xtalyx {

// Owning matrix of doubles held as `rowCount` separately allocated rows.
// The column count is that of row 0; every row keeps its length for life.
struct Matrix {
    Vector** rows = nullptr;
    int32_t rowCount = 0;

    // r <= 0 or c <= 0 gives an empty matrix; a new matrix is all zeros.
    Matrix(int32_t r, int32_t c);
    Matrix(const Matrix& other);
    ~Matrix();

    // Copies row by row when the row counts agree; a row of another length
    // keeps its values (vector assignment rule).
    Matrix& operator=(const Matrix& source);

    int32_t columnCount() const { return rowCount > 0 ? rows[0]->count : 0; }
    double& at(int32_t i, int32_t j) { return rows[i]->elements[j]; }
    double at(int32_t i, int32_t j) const { return rows[i]->elements[j]; }
};

// Product with extended-precision sums; on mismatched inner sizes the result
// keeps its shape but is never filled.
Matrix operator*(const Matrix& a, const Matrix& b);

// The left-hand matrix governs the shape; the right-hand one must be as large.
Matrix operator+(const Matrix& a, const Matrix& b);
Matrix operator-(const Matrix& a, const Matrix& b);
Matrix operator+=(Matrix& a, const Matrix& b);
Matrix operator-=(Matrix& a, const Matrix& b);
Matrix operator*(double x, const Matrix& a);
Matrix operator*(const Matrix& a, double x);
// Multiplies by the double nearest 1 / x, unlike /=, which divides.
Matrix operator/(const Matrix& a, double x);
Matrix operator*=(Matrix& a, double x);
Matrix operator/=(Matrix& a, double x);

// Sets to +0 every entry whose magnitude is strictly below t times the largest
// magnitude of the matrix. The matrix must have at least one element.
void zeroSmallEntries(Matrix& a, double t);

} // namespace xtalyx
