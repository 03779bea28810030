#include "linalg/matrix.h"

#include <cmath>
#include <new>

#include "linalg/storage.h"

namespace xtalyx {

Matrix::Matrix(int32_t r, int32_t c) {
    if (r <= 0 || c <= 0) {
        return;
    }
    rows = new (std::nothrow) Vector*[r];
    if (rows == nullptr) {
        reportExhaustedStorage("Not memory for Matrix");
    }
    for (int32_t i = 0; i < r; ++i) {
        void* place = ::operator new(sizeof(Vector), std::nothrow);
        if (place == nullptr) {
            reportExhaustedStorage("Not memory for field Matrix");
        }
        rows[i] = new (place) Vector(c);
    }
    rowCount = r;
}

Matrix::Matrix(const Matrix& other) : Matrix(other.rowCount, other.columnCount()) {
    *this = other;
}

Matrix::~Matrix() {
    for (int32_t i = 0; i < rowCount; ++i) {
        delete rows[i];
    }
    if (rowCount > 0) {
        delete[] rows;
    }
}

Matrix& Matrix::operator=(const Matrix& source) {
    if (rowCount == source.rowCount) {
        for (int32_t i = 0; i < rowCount; ++i) {
            *rows[i] = *source.rows[i];
        }
    }
    return *this;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    const int32_t inner = a.columnCount();
    Matrix product(a.rowCount, b.columnCount());
    if (inner != b.rowCount) {
        return product;
    }
    for (int32_t i = 0; i < a.rowCount; ++i) {
        for (int32_t j = 0; j < b.columnCount(); ++j) {
            long double sum = 0;
            for (int32_t k = 0; k < inner; ++k) {
                sum += static_cast<long double>(a.at(i, k)) * b.at(k, j);
            }
            product.at(i, j) = static_cast<double>(sum);
        }
    }
    return product;
}

namespace {

template <typename RowOperation> Matrix rowWise(const Matrix& a, RowOperation operation) {
    Matrix result(a.rowCount, a.columnCount());
    for (int32_t i = 0; i < a.rowCount; ++i) {
        *result.rows[i] = operation(i, *a.rows[i]);
    }
    return result;
}

template <typename RowOperation> Matrix rowWiseInPlace(Matrix& a, RowOperation operation) {
    for (int32_t i = 0; i < a.rowCount; ++i) {
        operation(i, *a.rows[i]);
    }
    return a;
}

} // namespace

Matrix operator+(const Matrix& a, const Matrix& b) {
    return rowWise(a, [&](int32_t i, const Vector& row) { return row + *b.rows[i]; });
}

Matrix operator-(const Matrix& a, const Matrix& b) {
    return rowWise(a, [&](int32_t i, const Vector& row) { return row - *b.rows[i]; });
}

Matrix operator+=(Matrix& a, const Matrix& b) {
    return rowWiseInPlace(a, [&](int32_t i, Vector& row) { row += *b.rows[i]; });
}

Matrix operator-=(Matrix& a, const Matrix& b) {
    return rowWiseInPlace(a, [&](int32_t i, Vector& row) { row -= *b.rows[i]; });
}

Matrix operator*(double x, const Matrix& a) {
    return rowWise(a, [x](int32_t, const Vector& row) { return x * row; });
}

Matrix operator*(const Matrix& a, double x) {
    return x * a;
}

Matrix operator/(const Matrix& a, double x) {
    const double reciprocal = 1 / x;
    Matrix result(a.rowCount, a.columnCount());
    for (int32_t i = 0; i < a.rowCount; ++i) {
        for (int32_t j = 0; j < a.rows[i]->count; ++j) {
            result.at(i, j) =
                static_cast<double>(static_cast<long double>(reciprocal) * a.at(i, j));
        }
    }
    return result;
}

Matrix operator*=(Matrix& a, double x) {
    return rowWiseInPlace(a, [x](int32_t, Vector& row) { row *= x; });
}

Matrix operator/=(Matrix& a, double x) {
    return rowWiseInPlace(a, [x](int32_t, Vector& row) { row /= x; });
}

void zeroSmallEntries(Matrix& a, double t) {
    double largest = std::fabs(a.at(0, 0));
    for (int32_t i = 0; i < a.rowCount; ++i) {
        for (int32_t j = 0; j < a.rows[i]->count; ++j) {
            if (std::fabs(a.at(i, j)) > largest) {
                largest = std::fabs(a.at(i, j));
            }
        }
    }
    const long double threshold = static_cast<long double>(t) * largest;
    for (int32_t i = 0; i < a.rowCount; ++i) {
        for (int32_t j = 0; j < a.rows[i]->count; ++j) {
            if (std::fabs(a.at(i, j)) < threshold) {
                a.at(i, j) = 0.0;
            }
        }
    }
}

} // namespace xtalyx
