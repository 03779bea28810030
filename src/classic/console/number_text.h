#pragma once

#include <iosfwd>
#include <string>

namespace xtalyx {

// The text `format << x` would write, made without the C library's printf
// where the stream has its default general notation and no field width (printf
// is slow in the per-request output of a batch).
std::string formatNumber(const std::ostream& format, double x);
// The same text appended to `text`.
void appendNumber(std::string& text, const std::ostream& format, double x);

} // namespace xtalyx
