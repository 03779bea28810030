#include <sstream>

#include "console/number_text.h"
#include "text/number.h"

#include <ostream>

namespace xtalyx {

void appendNumber(std::string& text, const std::ostream& format, double x) {
    const std::ios::fmtflags special =
        std::ios::floatfield | std::ios::showpoint | std::ios::showpos | std::ios::uppercase;
    const int precision = static_cast<int>(format.precision());
    if ((format.flags() & special) == 0 && format.width() == 0 && precision <= 17) {
        // General notation at the stream's precision, as printf's %.*g gives it.
        char number[GENERAL_TEXT_SIZE];
        const char* end = writeGeneral(number, x, precision);
        text.append(number, static_cast<std::size_t>(end - number));
        return;
    }
    std::ostringstream out;
    out.copyfmt(format);
    out << x;
    text += out.str();
}

std::string formatNumber(const std::ostream& format, double x) {
    std::string text;
    appendNumber(text, format, x);
    return text;
}

} // namespace xtalyx
