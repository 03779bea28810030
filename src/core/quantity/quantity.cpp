#include "quantity/quantity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// U+00C5 and U+212B (the Angstrom sign), U+00B5 (micro sign) and U+03BC (Greek
// mu), U+00B0 (degree sign), U+00B3 (superscript three).
const std::vector<Unit> LENGTH = {
    {"\xC2\xB5m", ANGSTROM_PER_MICROMETRE},
    {"\xCE\xBCm", ANGSTROM_PER_MICROMETRE},
    {"\xE2\x84\xAB", 1},
    {"\xC3\x85", 1},
    {"um", ANGSTROM_PER_MICROMETRE},
    {"pm", ANGSTROM_PER_PICOMETRE},
    {"nm", ANGSTROM_PER_NANOMETRE},
    {"mm", ANGSTROM_PER_MILLIMETRE},
    {"cm", ANGSTROM_PER_CM},
    {"A", 1},
    {"m", ANGSTROM_PER_METRE},
};
const std::vector<Unit> ANGLE = {
    {"arcsec", 1 / ARCSEC_PER_RADIAN},
    {"\xC2\xB5rad", 1 / MICRORADIAN_PER_RADIAN},
    {"\xCE\xBCrad", 1 / MICRORADIAN_PER_RADIAN},
    {"urad", 1 / MICRORADIAN_PER_RADIAN},
    {"mrad", 1 / MILLIRADIAN_PER_RADIAN},
    {"deg", DEG_TO_RAD},
    {"rad", 1},
    {"\xC2\xB0", DEG_TO_RAD},
};
const std::vector<Unit> ENERGY = {
    {"keV", ELECTRONVOLT_PER_KILOELECTRONVOLT},
    {"eV", 1},
};
const std::vector<Unit> TEMPERATURE = {
    {"\xC2\xB0"
     "C",
     1, KELVIN_AT_ZERO_CELSIUS},
    {"K", 1},
    {"C", 1, KELVIN_AT_ZERO_CELSIUS},
};
const std::vector<Unit> DENSITY = {
    {"g/cm^3", 1},       {"kg/m^3", GRAMS_PER_CM3_PER_KG_PER_M3},
    {"g/cm\xC2\xB3", 1}, {"kg/m\xC2\xB3", GRAMS_PER_CM3_PER_KG_PER_M3},
    {"g/cm3", 1},        {"kg/m3", GRAMS_PER_CM3_PER_KG_PER_M3},
};

// What a dimension is called in a message: "'8keV' is an energy".
const char* dimensionName(Dimension dimension) {
    switch (dimension) {
    case Dimension::Length:
        return "a length";
    case Dimension::Angle:
        return "an angle";
    case Dimension::Energy:
        return "an energy";
    case Dimension::Temperature:
        return "a temperature";
    case Dimension::Density:
        break;
    }
    return "a density";
}

constexpr Dimension ALL_DIMENSIONS[] = {Dimension::Length, Dimension::Angle, Dimension::Energy,
                                        Dimension::Temperature, Dimension::Density};

// The dimension other than `dimension` whose quantity `text` is, if any.
const Dimension* otherDimension(const std::string& text, Dimension dimension) {
    for (const Dimension& other : ALL_DIMENSIONS) {
        if (other != dimension && readQuantityValue(text, other)) {
            return &other;
        }
    }
    return nullptr;
}

// The unit of `dimension` whose symbol is exactly `symbol`, or null.
const Unit* unitNamed(const char* symbol, Dimension dimension) {
    const std::vector<Unit>& units = unitsOf(dimension);
    const auto found = std::find_if(units.begin(), units.end(), [symbol](const Unit& u) {
        return std::strcmp(u.symbol, symbol) == 0;
    });
    return found == units.end() ? nullptr : &*found;
}

} // namespace

const std::vector<Unit>& unitsOf(Dimension dimension) {
    switch (dimension) {
    case Dimension::Length:
        return LENGTH;
    case Dimension::Angle:
        return ANGLE;
    case Dimension::Energy:
        return ENERGY;
    case Dimension::Temperature:
        return TEMPERATURE;
    case Dimension::Density:
        break;
    }
    return DENSITY;
}

const Unit* unitAtEnd(const std::string& text, Dimension dimension) {
    for (const Unit& unit : unitsOf(dimension)) {
        if (endsWithIgnoringCase(text, unit.symbol)) {
            return &unit;
        }
    }
    return nullptr;
}

std::string unitNames(Dimension dimension) {
    // The ASCII spellings, in the order a reader expects them.
    static const char* const NAMES[][8] = {
        {"A", "pm", "nm", "um", "mm", "cm", "m", nullptr},
        {"deg", "rad", "mrad", "urad", "arcsec", nullptr},
        {"eV", "keV", nullptr},
        {"K", "C", nullptr},
        {"g/cm3", "kg/m3", nullptr},
    };
    const char* const* names = NAMES[static_cast<int>(dimension)];
    std::size_t count = 0;
    while (count < 8 && names[count] != nullptr) {
        ++count;
    }
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(names[i]);
    }
    return text;
}

bool readNumber(const std::string& text, double& x) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first; // from_chars takes no plus sign
    }
    const std::from_chars_result read = std::from_chars(first, last, x);
    return first != last && read.ec == std::errc() && read.ptr == last && std::isfinite(x);
}

Outcome<double, QuantityProblem> readQuantityValue(const std::string& text, Dimension dimension,
                                                   const char* bareUnit, const char* inUnit) {
    using Result = Outcome<double, QuantityProblem>;
    const std::string word = trimmed(text);
    const Unit* unit = unitAtEnd(word, dimension);
    std::string number = word;
    if (unit != nullptr) {
        number = trimmed(word.substr(0, word.size() - std::strlen(unit->symbol)));
    } else if (bareUnit != nullptr) {
        unit = unitNamed(bareUnit, dimension);
    }
    double x = 0;
    if (unit == nullptr) {
        return Result::failure(readNumber(word, x) ? QuantityProblem::NoUnit
                                                   : QuantityProblem::Bad);
    }
    if (!readNumber(number, x)) {
        return Result::failure(QuantityProblem::Bad);
    }
    const Unit* in = inUnit != nullptr ? unitNamed(inUnit, dimension) : nullptr;
    // In the unit it was typed in, the number itself.
    const bool same = in != nullptr && in->scale == unit->scale && in->offset == unit->offset;
    const double value = in == nullptr ? x * unit->scale + unit->offset
                         : same        ? x
                                       : (x * unit->scale + unit->offset - in->offset) / in->scale;
    if (!std::isfinite(value)) {
        return Result::failure(QuantityProblem::Bad);
    }
    return value;
}

Outcome<double, QuantityFailure> readQuantity(const std::string& text, const QuantityField& field) {
    using Result = Outcome<double, QuantityFailure>;
    const Outcome<double, QuantityProblem> x =
        readQuantityValue(text, field.dimension, field.bareUnit);
    const std::string quoted = "'" + text + "'";
    const std::string expected = std::string("expected ") + field.expected;
    if (!x && x.error() == QuantityProblem::NoUnit) {
        return Result::failure({QuantityProblem::NoUnit, quoted + " has no unit: " + expected});
    }
    if (!x) {
        if (const Dimension* other = otherDimension(text, field.dimension)) {
            return Result::failure({QuantityProblem::Dimension,
                                    quoted + " is " + dimensionName(*other) + ": " + expected});
        }
        return Result::failure({QuantityProblem::Bad, quoted + ": " + expected});
    }
    const bool above = field.aboveLowest ? *x > field.lowest : *x >= field.lowest;
    if (!above || !(*x <= field.highest)) {
        return Result::failure({QuantityProblem::Bad, quoted + ": " + expected});
    }
    return *x;
}

} // namespace xtalyx
