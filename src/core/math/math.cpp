#include "math/math.h"

#include <cmath>

namespace xtalyx {

Vec3 operator+(const Vec3& u, const Vec3& v) {
    return {u[0] + v[0], u[1] + v[1], u[2] + v[2]};
}

Vec3 operator-(const Vec3& u, const Vec3& v) {
    return {u[0] - v[0], u[1] - v[1], u[2] - v[2]};
}

Vec3 operator*(double s, const Vec3& v) {
    return {s * v[0], s * v[1], s * v[2]};
}

long double dotExtended(const Vec3& u, const Vec3& v) {
    long double sum = 0;
    for (int i = 0; i < 3; ++i) {
        sum += static_cast<long double>(u[i]) * v[i];
    }
    return sum;
}

double dot(const Vec3& u, const Vec3& v) {
    return static_cast<double>(dotExtended(u, v));
}

long double normExtended(const Vec3& v) {
    return std::sqrt(dotExtended(v, v));
}

double norm(const Vec3& v) {
    return static_cast<double>(normExtended(v));
}

Vec3 cross(const Vec3& u, const Vec3& v) {
    auto difference = [](double p, double q, double r, double s) {
        return static_cast<double>(static_cast<long double>(p) * q -
                                   static_cast<long double>(r) * s);
    };
    return {difference(u[1], v[2], u[2], v[1]), difference(u[2], v[0], u[0], v[2]),
            difference(u[0], v[1], u[1], v[0])};
}

Mat33 transpose(const Mat33& a) {
    Mat33 t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t.at(i, j) = a.at(j, i);
        }
    }
    return t;
}

Mat33 operator*(const Mat33& a, const Mat33& b) {
    Mat33 product;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            long double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += static_cast<long double>(a.at(i, k)) * b.at(k, j);
            }
            product.at(i, j) = static_cast<double>(sum);
        }
    }
    return product;
}

Mat33 operator*(double s, const Mat33& a) {
    return {s * a.row(0), s * a.row(1), s * a.row(2)};
}

Vec3 operator*(const Mat33& a, const Vec3& v) {
    return {dot(a.row(0), v), dot(a.row(1), v), dot(a.row(2), v)};
}

long double cofactor(const Mat33& a, int i, int j) {
    const int r1 = (i + 1) % 3, r2 = (i + 2) % 3;
    const int c1 = (j + 1) % 3, c2 = (j + 2) % 3;
    return static_cast<long double>(a.at(r1, c1)) * a.at(r2, c2) -
           static_cast<long double>(a.at(r1, c2)) * a.at(r2, c1);
}

// Expanded along the first row, the partial sums rounded as they go.
double determinant(const Mat33& a) {
    double t = static_cast<double>(cofactor(a, 0, 0) * a.at(0, 0));
    t = static_cast<double>(cofactor(a, 0, 1) * a.at(0, 1) + t);
    return static_cast<double>(cofactor(a, 0, 2) * a.at(0, 2) + t);
}

Outcome<Mat33> inverse(const Mat33& a) {
    const double d = determinant(a);
    if (d == 0) {
        return Outcome<Mat33>::failure("the matrix is singular");
    }
    Mat33 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result.at(j, i) = static_cast<double>(cofactor(a, i, j) / d);
        }
    }
    return result;
}

void zeroSmallRowEntries(Mat33& rows, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        const long double threshold = tolerance * normExtended(rows.row(i));
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(rows.at(i, j)) < threshold) {
                rows.at(i, j) = 0.0;
            }
        }
    }
}

void zeroSmallMetricEntries(Mat33& metric, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double scale = std::sqrt(std::fabs(metric.at(i, i) * metric.at(j, j)));
            if (i != j && std::fabs(metric.at(i, j)) < tolerance * scale) {
                metric.at(i, j) = 0.0;
            }
        }
    }
}

} // namespace xtalyx
