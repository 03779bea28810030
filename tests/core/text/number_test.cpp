#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "text/number.h"

using namespace xtalyx;

namespace {

std::string general(double x, int precision) {
    char text[GENERAL_TEXT_SIZE];
    return std::string(text, writeGeneral(text, x, precision));
}

std::string printfGeneral(double x, int precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", precision, x);
    return text;
}

} // namespace

// printf's %.*g for every precision: random values of every size, exact
// halves of the last digit (0.125 at two digits: printf rounds the binary
// value, a tie to even), values next to powers of ten, carries into a new
// digit (9.9999996), signs, zero, the ends of the double range.
TEST(WriteGeneral, AsPrintfWritesIt) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  0.375,
                                  2.5,
                                  1234.5,
                                  0.5,
                                  1.5e-5,
                                  1e-4,
                                  9.9999e-5,
                                  1e-5,
                                  999999.5,
                                  9.9999996,
                                  99999.95,
                                  1e15,
                                  1e16,
                                  123456.0,
                                  1e6,
                                  999999.4,
                                  0.1,
                                  1e-300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  2.2250738585072014e-308};
    for (int i = 0; i < 200000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        values.push_back(i % 2 == 0 ? x : -x);
        values.push_back(std::nextafter(std::pow(10.0, exponent(random)), i % 3 ? 0.0 : 1e300));
    }
    for (double x : values) {
        for (int p = 0; p <= 17; ++p) {
            ASSERT_EQ(general(x, p), printfGeneral(x, p)) << x << " at " << p << " digits";
        }
    }
}
