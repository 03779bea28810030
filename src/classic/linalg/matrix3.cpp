#include "linalg/matrix3.h"

#include "linalg/text_form.h"

#include <cstdlib>
#include <iostream>

namespace xtalyx {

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

} // namespace xtalyx
