#pragma once

#include <cstdint>

namespace xtalyx {

// Owning dense vector of doubles whose length is fixed for its whole life.
// Elements are reached directly through `elements`, without checks.
struct Vector {
    double* elements = nullptr;
    int32_t count = 0;

    // n <= 0 gives an empty vector; a new vector is all zeros.
    explicit Vector(int32_t n);
    Vector(double x, double y);
    Vector(double x, double y, double z);
    Vector(const Vector& other);
    ~Vector();

    // Copies only between vectors of equal length; otherwise nothing happens.
    Vector& operator=(const Vector& source);
};

// Sums of products are accumulated in extended precision and returned unrounded.
long double dot(const Vector& v, const Vector& w);
long double normSquared(const Vector& v);
long double norm(const Vector& v);

// Vectors of at least three elements; the result has three.
Vector cross(const Vector& v, const Vector& w);
// (length over all elements, atan2 of the first two).
Vector polar(const Vector& v);

// The left-hand vector governs the length; the right-hand one must be as long.
Vector operator+(const Vector& v, const Vector& w);
Vector operator-(const Vector& v, const Vector& w);
Vector operator*(const Vector& v, double x);
Vector operator*(double x, const Vector& v);
Vector operator/(const Vector& v, double x);
// Compound forms change v and return a copy of it.
Vector operator+=(Vector& v, const Vector& w);
Vector operator-=(Vector& v, const Vector& w);
Vector operator*=(Vector& v, double x);
Vector operator/=(Vector& v, double x);

} // namespace xtalyx
