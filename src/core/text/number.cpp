#include "text/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace xtalyx {

namespace {

// 10^0 to 10^22, every one exact in a double.
constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^0 to 10^-22, each the double nearest.
constexpr double INVERSE_POWERS[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                     1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                     1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Up to this precision the scaled value x 10^k (below 10^12) is off its exact
// value by far less than the margin kept from a half.
constexpr int FAST_PRECISION = 12;
constexpr double HALF_MARGIN = 1e-3;

char* exact(char* out, double x, int precision) {
    return std::to_chars(out, out + GENERAL_TEXT_SIZE, x, std::chars_format::general, precision)
        .ptr;
}

} // namespace

char* writeGeneral(char* out, double x, int precision) {
    const int p = precision < 1 ? 1 : precision;
    const double size = std::fabs(x);
    if (!(size >= 1e-300 && size < 1e300) || p > FAST_PRECISION) {
        return exact(out, x, p);
    }
    // p digits of x as the whole number r = x 10^(p - 1 - e), e the decimal
    // exponent of x; one rounding in the scaling, against a table of exact
    // powers. e first from the binary exponent (log10 2 = 78913 / 2^18 to
    // six digits), which may be one too small; the loop corrects it.
    uint64_t bits = 0;
    std::memcpy(&bits, &size, sizeof bits);
    const int binary = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    int e = (binary * 78913) >> 18;
    // One comparison mostly finds the exponent; a wrong one costs a second pass.
    if (e >= -22 && e < 22 &&
        size >= (e + 1 >= 0 ? POWERS_OF_TEN[e + 1] : INVERSE_POWERS[-(e + 1)])) {
        ++e;
    }
    uint64_t r = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = p - 1 - e;
        if (k > 22 || k < -22) {
            return exact(out, x, p);
        }
        const double v = k >= 0 ? size * POWERS_OF_TEN[k] : size / POWERS_OF_TEN[-k];
        const double whole = static_cast<double>(static_cast<uint64_t>(v)); // v < 10^13
        const double fraction = v - whole;
        if (std::fabs(fraction - 0.5) < HALF_MARGIN) {
            return exact(out, x, p); // near a tie: leave it to the exact rounding
        }
        r = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        const uint64_t low = static_cast<uint64_t>(POWERS_OF_TEN[p - 1]);
        const uint64_t high = static_cast<uint64_t>(POWERS_OF_TEN[p]);
        if (r >= low && r < high) {
            break;
        }
        if (r == high && v < static_cast<double>(high)) {
            r = low; // rounded up to the next power of ten
            ++e;
            break;
        }
        e += r >= high ? 1 : -1; // log10 was one off
        r = 0;
    }
    if (r == 0) {
        return exact(out, x, p);
    }
    // The p digits (two at a time), then printf's layout with trailing zeros
    // removed; texts are copied 16 bytes at once and the end set after them.
    static const char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930"
                                "31323334353637383940414243444546474849505152535455565758596061"
                                "6263646566676869707172737475767778798081828384858687888990919293"
                                "949596979899";
    char digits[32];
    int i = p;
    while (i >= 2) {
        const unsigned pair = static_cast<unsigned>(r % 100) * 2;
        r /= 100;
        digits[--i] = PAIRS[pair + 1];
        digits[--i] = PAIRS[pair];
    }
    if (i == 1) {
        digits[0] = static_cast<char>('0' + r);
    }
    int n = p;
    char* at = out;
    if (std::signbit(x)) {
        *at++ = '-';
    }
    if (e < p && e >= -4) {
        // Fixed: e + 1 digits before the point (none when e < 0).
        const int before = e + 1;
        int last = n;
        while (last > before && last > 0 && digits[last - 1] == '0') {
            --last;
        }
        if (before <= 0) {
            std::memcpy(at, "0.00000", 8);
            at += 2 - before;
            std::memcpy(at, digits, 16);
            return at + last;
        }
        std::memcpy(at, digits, 16);
        at += before;
        if (last > before) {
            *at++ = '.';
            std::memcpy(at, digits + before, 16);
            at += last - before;
        }
        return at;
    }
    while (n > 1 && digits[n - 1] == '0') {
        --n;
    }
    *at++ = digits[0];
    if (n > 1) {
        *at++ = '.';
        std::memcpy(at, digits + 1, 16);
        at += n - 1;
    }
    *at++ = 'e';
    *at++ = e < 0 ? '-' : '+';
    const int magnitude = e < 0 ? -e : e;
    if (magnitude < 10) {
        *at++ = '0';
    }
    return std::to_chars(at, at + 4, magnitude).ptr;
}

} // namespace xtalyx
