#include "console/text_case.h"

#include "text/text.h"

namespace xtalyx {

std::string& toUpperInPlace(std::string& text) {
    text = upperCase(std::move(text));
    return text;
}

std::string& toLowerInPlace(std::string& text) {
    text = lowerCase(std::move(text));
    return text;
}

} // namespace xtalyx
