#include "commands/quantity.h"

#include "commands/options.h"
#include "commands/range.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct Unit {
    const char* suffix;
    double scale; // the program's unit per this unit
};

// Longer suffixes first, so that "mm" is not read as "m".
const Unit LENGTH_UNITS[] = {
    {"\xC2\xB5m", ANGSTROM_PER_MICROMETRE}, // U+00B5 MICRO SIGN
    {"\xCE\xBCm", ANGSTROM_PER_MICROMETRE}, // U+03BC GREEK SMALL LETTER MU
    {"um", ANGSTROM_PER_MICROMETRE},
    {"nm", ANGSTROM_PER_NANOMETRE},
    {"mm", ANGSTROM_PER_MILLIMETRE},
    {"cm", ANGSTROM_PER_CM},
    {"m", ANGSTROM_PER_METRE},
    {"A", 1},
};

const Unit DENSITY_UNITS[] = {
    {"g/cm^3", 1},
    {"g/cm3", 1},
    {"kg/m^3", GRAMS_PER_CM3_PER_KG_PER_M3},
    {"kg/m3", GRAMS_PER_CM3_PER_KG_PER_M3},
};

template <std::size_t N>
Outcome<double, QuantityProblem> readWithUnit(const std::string& text, const Unit (&units)[N]) {
    using Result = Outcome<double, QuantityProblem>;
    const std::string word = trimmed(text);
    for (const Unit& unit : units) {
        if (endsWithIgnoringCase(word, unit.suffix)) {
            double x = 0;
            const std::string number =
                trimmed(word.substr(0, word.size() - std::string(unit.suffix).size()));
            if (!readNumber(number, x)) {
                return Result::failure(QuantityProblem::Bad);
            }
            return x * unit.scale;
        }
    }
    double x = 0;
    return Result::failure(readNumber(word, x) ? QuantityProblem::NoUnit : QuantityProblem::Bad);
}

} // namespace

Outcome<double, QuantityProblem> readLength(const std::string& text) {
    const Outcome<double, QuantityProblem> x = readWithUnit(text, LENGTH_UNITS);
    if (x && !(*x >= 0)) {
        return Outcome<double, QuantityProblem>::failure(QuantityProblem::Bad);
    }
    return x;
}

Outcome<double, QuantityProblem> readDensity(const std::string& text) {
    const Outcome<double, QuantityProblem> x = readWithUnit(text, DENSITY_UNITS);
    if (x && !(*x > 0)) {
        return Outcome<double, QuantityProblem>::failure(QuantityProblem::Bad);
    }
    return x;
}

std::string quantityMessage(const std::string& what, const std::string& text,
                            QuantityProblem problem, const std::string& expected) {
    return quoted(what, text) + (problem == QuantityProblem::NoUnit ? " has no unit" : "") +
           ": expected " + expected;
}

Outcome<double, std::string> readGrazingAngle(const std::string& word) {
    std::string number = word;
    double scale = 1;
    if (endsWithIgnoringCase(number, "mrad")) {
        number.resize(number.size() - 4);
    } else if (endsWithIgnoringCase(number, "deg")) {
        number.resize(number.size() - 3);
        scale = DEG_TO_RAD * MILLIRADIAN_PER_RADIAN;
    }
    double x = 0;
    if (!readNumber(number, x)) {
        return Outcome<double, std::string>::failure(word);
    }
    return x * scale;
}

std::string readGrazingAngles(const std::string& text, std::vector<double>& mrad) {
    const std::string expected = quoted("--angles", text) +
                                 ": expected start:stop:step in mrad (or each with deg after "
                                 "it), from 0 to 100 mrad, as in 0:10:0.02";
    const Outcome<std::vector<double>, RangeFailure> range =
        readRange(text, readGrazingAngle, 0, MOST_GRAZING_ANGLE_MRAD, {"mrad", "deg"});
    if (!range) {
        switch (range.error().problem) {
        case RangeProblem::TooMany:
            return quoted("--angles", text) + ": expected at most " +
                   std::to_string(MOST_RANGE_VALUES) + " angles";
        case RangeProblem::Units:
            return quoted("--angles", text) +
                   " mixes units with parts that have none: expected one unit for the range, "
                   "or one on every part";
        case RangeProblem::OnePoint:
            return quoted("--angles", text) +
                   " gives one angle, as the step reaches past the stop: expected a step that "
                   "fits between start and stop";
        default:
            return expected;
        }
    }
    mrad = *range;
    return std::string();
}

std::string readRoughness(const std::string& text, double& roughness) {
    std::string number = text;
    if (endsWithIgnoringCase(number, "A")) {
        number.resize(number.size() - 1);
    }
    if (!readNumber(number, roughness) || !(roughness >= 0)) {
        return quoted("--roughness", text) +
               ": expected the rms roughness of the surface in A, 0 or more";
    }
    return std::string();
}

} // namespace xtalyx
