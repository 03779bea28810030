#pragma once

#include <cctype>
#include <string>

// A test name for a value-parameterised case: its index, then the letters and
// digits of a describing text (others become '_'), so the names read well and
// stay the same from build to build.
inline std::string caseName(std::size_t index, const std::string& text) {
    std::string name = std::to_string(index) + "_";
    for (char c : text.substr(0, 40)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}
