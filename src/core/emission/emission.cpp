#include "emission/emission.h"

#include <cstring>
#include <utility>

#include "text/text.h"

namespace xtalyx {

const char* const WavelengthTable::names[ROW_COUNT] = {
    "Ti-Kalfa1", "Cr-Kalfa1", "Fe-Kalfa1", "Co-Kalfa1", "Cu-Kalfa2", "Cu-Kalfa",  "Cu-Kalfa1",
    "Cu-Kbeta1", "Mo-Kalfa2", "Mo-Kalfa",  "Mo-Kalfa1", "Mo-Kbeta1", "Ag-Kalfa2", "Ag-Kalfa",
    "Ag-Kalfa1", "Ag-Kbeta1", "Ta-Kalfa1", "W-Kalfa1",  "Au-Kalfa1"};

// Mo-Kalfa and Ag-Kalfa are (2 Kalfa1 + Kalfa2) / 3 of their rows, as Cu-Kalfa
// (KALFA2_TO_KALFA1_INTENSITY);
// Ta-Kalfa1 is 57.532 keV; row 15 is Ag Kbeta1 (Kbeta2 is 0.48701 A).
const double WavelengthTable::wavelengths[ROW_COUNT] = {
    /*Ti-Kalfa1*/ 2.74851,  /*Cr-Kalfa1*/ 2.28962,  /*Fe-Kalfa1*/ 1.93597,
    /*Co-Kalfa1*/ 1.788965, /*Cu-Kalfa2*/ 1.54439,  /*Cu-Kalfa*/ 1.541838,
    /*Cu-Kalfa1*/ 1.540562, /*Cu-Kbeta1*/ 1.392218, /*Mo-Kalfa2*/ 0.71359,
    /*Mo-Kalfa*/ 0.71073,   /*Mo-Kalfa1*/ 0.7093,   /*Mo-Kbeta1*/ 0.632288,
    /*Ag-Kalfa2*/ 0.563798, /*Ag-Kalfa*/ 0.560871,  /*Ag-Kalfa1*/ 0.559408,
    /*Ag-Kbeta1*/ 0.497069, /*Ta-Kalfa1*/ 0.215497, /*W-Kalfa1*/ 0.20901,
    /*Au-Kalfa1*/ 0.180195};

static_assert(sizeof WavelengthTable::names / sizeof WavelengthTable::names[0] ==
                  WavelengthTable::ROW_COUNT,
              "one name a row");
static_assert(sizeof WavelengthTable::wavelengths / sizeof WavelengthTable::wavelengths[0] ==
                  WavelengthTable::ROW_COUNT,
              "one wavelength a row");

const char* const REFERENCE_LINE_NAMES[REFERENCE_LINE_COUNT] = {
    "Cr-Kalfa1", "Fe-Kalfa1", "Cu-Kalfa1", "Mo-Kalfa1", "Ag-Kalfa1"};

int findEmissionLine(const std::string& name) {
    for (int i = 0; i < WavelengthTable::ROW_COUNT; ++i) {
        if (equalIgnoringCase(name, WavelengthTable::names[i])) {
            return i;
        }
    }
    return -1;
}

namespace {

// Lower case without hyphens, blanks and underscores; alpha and beta in the
// table's spelling.
std::string spelling(const std::string& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\xce\xb1") == 0 || name.compare(i, 2, "\xce\x91") == 0) {
            text += "alfa"; // Greek alpha (and capital)
            ++i;
        } else if (name.compare(i, 2, "\xce\xb2") == 0 || name.compare(i, 2, "\xce\x92") == 0) {
            text += "beta";
            ++i;
        } else if (name[i] != '-' && name[i] != ' ' && name[i] != '_') {
            text += name[i];
        }
    }
    text = lowerCase(text);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"kalpha", "kalfa"},
                                   {"kbeta", "kbeta"},
                                   {"ka", "kalfa"},
                                   {"kb", "kbeta"}}) {
        const std::string::size_type at = text.find(from);
        if (at != std::string::npos && text.compare(at, std::strlen(to), to) != 0) {
            text.replace(at, std::strlen(from), to);
            break;
        }
    }
    return text;
}

} // namespace

int findEmissionLineByAnySpelling(const std::string& name) {
    const int row = findEmissionLine(name);
    if (row >= 0) {
        return row;
    }
    const std::string wanted = spelling(name);
    for (int i = 0; i < WavelengthTable::ROW_COUNT; ++i) {
        if (spelling(WavelengthTable::names[i]) == wanted) {
            return i;
        }
    }
    return -1;
}

std::optional<KalfaDoublet> kalfaDoubletOf(int row) {
    if (row < 0 || row >= WavelengthTable::ROW_COUNT) {
        return std::nullopt;
    }
    // The element is the name before "-Kalfa"; the line after it 1, 2 or none.
    const std::string name = WavelengthTable::names[row];
    const std::string::size_type at = name.find("-Kalfa");
    if (at == std::string::npos || name.size() > at + 7) {
        return std::nullopt;
    }
    const std::string element = name.substr(0, at);
    const KalfaDoublet doublet{findEmissionLine(element + "-Kalfa1"),
                               findEmissionLine(element + "-Kalfa2")};
    if (doublet.alpha1 < 0 || doublet.alpha2 < 0) {
        return std::nullopt;
    }
    return doublet;
}

int referenceLineRow(int pair) {
    return findEmissionLine(REFERENCE_LINE_NAMES[pair]);
}

double referenceLineWavelength(int pair) {
    return WavelengthTable::wavelengths[referenceLineRow(pair)];
}

} // namespace xtalyx
