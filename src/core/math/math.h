#pragma once

// Value types of three-dimensional geometry for the physics core. Sums of
// products (dot products, lengths, matrix products, cofactors, determinants)
// are accumulated in extended precision and rounded to double once, so that
// the core's cells agree to the last bit with the dialogue's linear algebra.

#include <array>

#include "outcome/outcome.h"

namespace xtalyx {

struct Vec3 {
    std::array<double, 3> x{};

    constexpr Vec3() = default;
    constexpr Vec3(double a, double b, double c) : x{{a, b, c}} {}
    double& operator[](int i) { return x[static_cast<std::size_t>(i)]; }
    double operator[](int i) const { return x[static_cast<std::size_t>(i)]; }
};

Vec3 operator+(const Vec3& u, const Vec3& v);
Vec3 operator-(const Vec3& u, const Vec3& v);
Vec3 operator*(double s, const Vec3& v);

// Rounded once from the extended-precision sum.
double dot(const Vec3& u, const Vec3& v);
// The unrounded sum and length, where a caller rounds a product of them once.
long double dotExtended(const Vec3& u, const Vec3& v);
long double normExtended(const Vec3& v);
double norm(const Vec3& v);
// Each component a difference of two products rounded once.
Vec3 cross(const Vec3& u, const Vec3& v);

// Rows r[0], r[1], r[2].
struct Mat33 {
    std::array<Vec3, 3> r{};

    constexpr Mat33() = default;
    constexpr Mat33(const Vec3& a, const Vec3& b, const Vec3& c) : r{{a, b, c}} {}
    double at(int i, int j) const { return r[static_cast<std::size_t>(i)][j]; }
    double& at(int i, int j) { return r[static_cast<std::size_t>(i)][j]; }
    const Vec3& row(int i) const { return r[static_cast<std::size_t>(i)]; }
};

Mat33 transpose(const Mat33& a);
Mat33 operator*(const Mat33& a, const Mat33& b);
Mat33 operator*(double s, const Mat33& a);
// The matrix times a column vector.
Vec3 operator*(const Mat33& a, const Vec3& v);

// Cofactor of element (i, j), 0-based, with its sign: rows and columns taken
// cyclically.
long double cofactor(const Mat33& a, int i, int j);
double determinant(const Mat33& a);
// Adjugate over determinant; a determinant of exactly zero has no inverse.
Outcome<Mat33> inverse(const Mat33& a);

// The rounding residue of cosines of right angles made exact zeros: every
// entry of a matrix of lattice rows whose magnitude is below `tolerance`
// times its row's length, so that a long axis beside a short one keeps its
// components.
void zeroSmallRowEntries(Mat33& rows, double tolerance);
// The same for a metric G: an off-diagonal G_ij below `tolerance` times
// sqrt(G_ii G_jj); the diagonal, the squared lengths, is never touched.
void zeroSmallMetricEntries(Mat33& metric, double tolerance);

} // namespace xtalyx
