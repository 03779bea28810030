#include <charconv>
#include <sstream>

#include "console/number_text.h"

#include <ostream>

namespace xtalyx {

std::string formatNumber(const std::ostream& format, double x) {
    const std::ios::fmtflags special =
        std::ios::floatfield | std::ios::showpoint | std::ios::showpos | std::ios::uppercase;
    const int precision = static_cast<int>(format.precision());
    if ((format.flags() & special) == 0 && format.width() == 0 && precision <= 17) {
        // General notation at the stream's precision, as printf's %.*g gives it.
        char text[32];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text, x, std::chars_format::general, precision);
        if (r.ec == std::errc()) {
            return std::string(text, r.ptr);
        }
    }
    std::ostringstream out;
    out.copyfmt(format);
    out << x;
    return out.str();
}

} // namespace xtalyx
