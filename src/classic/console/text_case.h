#pragma once

#include <string>

namespace xtalyx {

// In-place case conversions (classic locale: only A-Z / a-z change).
std::string& toUpperInPlace(std::string& text);
std::string& toLowerInPlace(std::string& text);

} // namespace xtalyx
