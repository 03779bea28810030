#include <charconv>
#include <ostream>

#include "console/console.h"

std::ostream& writeNumber(std::ostream& out, double x) {
    const std::ios::fmtflags special =
        std::ios::floatfield | std::ios::showpoint | std::ios::showpos | std::ios::uppercase;
    if ((out.flags() & special) != 0 || out.width() != 0) {
        return out << x;
    }
    // General notation at the stream's precision, as printf's %.*g gives it.
    char text[32];
    const int precision = static_cast<int>(out.precision());
    const std::to_chars_result r =
        precision <= 17
            ? std::to_chars(text, text + sizeof text, x, std::chars_format::general, precision)
            : std::to_chars_result{text, std::errc::value_too_large};
    if (r.ec != std::errc()) {
        return out << x;
    }
    return out.write(text, r.ptr - text);
}
