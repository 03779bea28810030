#include "linalg/vector.h"

#include <cmath>
#include <new>

#include "linalg/storage.h"

namespace xtalyx {

namespace {

double* allocateElements(int32_t n) {
    if (n <= 0) {
        return nullptr;
    }
    double* elements = new (std::nothrow) double[n]();
    if (elements == nullptr) {
        reportExhaustedStorage("Not memory for Vector");
    }
    return elements;
}

} // namespace

Vector::Vector(int32_t n) : elements(allocateElements(n)), count(n > 0 ? n : 0) {}

Vector::Vector(double x, double y) : Vector(2) {
    elements[0] = x;
    elements[1] = y;
}

Vector::Vector(double x, double y, double z) : Vector(3) {
    elements[0] = x;
    elements[1] = y;
    elements[2] = z;
}

Vector::Vector(const Vector& other) : Vector(other.count) {
    *this = other;
}

Vector::~Vector() {
    if (count > 0) {
        delete[] elements;
    }
}

Vector& Vector::operator=(const Vector& source) {
    if (count == source.count) {
        for (int32_t i = 0; i < count; ++i) {
            elements[i] = source.elements[i];
        }
    }
    return *this;
}

long double dot(const Vector& v, const Vector& w) {
    long double sum = 0;
    for (int32_t i = 0; i < v.count; ++i) {
        sum += static_cast<long double>(v.elements[i]) * w.elements[i];
    }
    return sum;
}

long double normSquared(const Vector& v) {
    return dot(v, v);
}

long double norm(const Vector& v) {
    return std::sqrt(normSquared(v));
}

Vector cross(const Vector& v, const Vector& w) {
    const double* a = v.elements;
    const double* b = w.elements;
    auto difference = [](double p, double q, double r, double s) {
        return static_cast<double>(static_cast<long double>(p) * q -
                                   static_cast<long double>(r) * s);
    };
    return Vector(difference(a[1], b[2], a[2], b[1]), difference(a[2], b[0], a[0], b[2]),
                  difference(a[0], b[1], a[1], b[0]));
}

Vector polar(const Vector& v) {
    return Vector(static_cast<double>(norm(v)), std::atan2(v.elements[1], v.elements[0]));
}

namespace {

template <typename Operation> Vector elementWise(const Vector& v, Operation operation) {
    Vector result(v.count);
    for (int32_t i = 0; i < v.count; ++i) {
        result.elements[i] = operation(i, v.elements[i]);
    }
    return result;
}

template <typename Operation> Vector inPlace(Vector& v, Operation operation) {
    for (int32_t i = 0; i < v.count; ++i) {
        v.elements[i] = operation(i, v.elements[i]);
    }
    return v;
}

} // namespace

Vector operator+(const Vector& v, const Vector& w) {
    return elementWise(v, [&](int32_t i, double e) { return e + w.elements[i]; });
}

Vector operator-(const Vector& v, const Vector& w) {
    return elementWise(v, [&](int32_t i, double e) { return e - w.elements[i]; });
}

Vector operator*(const Vector& v, double x) {
    return elementWise(v, [x](int32_t, double e) { return x * e; });
}

Vector operator*(double x, const Vector& v) {
    return v * x;
}

Vector operator/(const Vector& v, double x) {
    return elementWise(v, [x](int32_t, double e) { return e / x; });
}

Vector operator+=(Vector& v, const Vector& w) {
    return inPlace(v, [&](int32_t i, double e) { return e + w.elements[i]; });
}

Vector operator-=(Vector& v, const Vector& w) {
    return inPlace(v, [&](int32_t i, double e) { return e - w.elements[i]; });
}

Vector operator*=(Vector& v, double x) {
    return inPlace(v, [x](int32_t, double e) { return e * x; });
}

Vector operator/=(Vector& v, double x) {
    return inPlace(v, [x](int32_t, double e) { return e / x; });
}

} // namespace xtalyx
