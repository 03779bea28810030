#include "commands/range.h"

#include <algorithm>
#include <cmath>

#include "text/text.h"

namespace xtalyx {

namespace {

// The unit a part ends with, empty for none.
std::string unitOf(const std::string& part, const std::vector<std::string>& units) {
    for (const std::string& unit : units) {
        if (endsWithIgnoringCase(trimmed(part), unit)) {
            return unit;
        }
    }
    return std::string();
}

} // namespace

Outcome<std::vector<double>, RangeFailure> readRange(const std::string& text,
                                                     const ValueReader& readValue, double lowest,
                                                     double highest,
                                                     const std::vector<std::string>& units) {
    using Result = Outcome<std::vector<double>, RangeFailure>;
    std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 1 && parts.size() != 3) {
        return Result::failure({RangeProblem::Shape, {}});
    }
    // A unit written once is the unit of the whole range.
    std::vector<std::string> used;
    bool bare = false;
    for (const std::string& part : parts) {
        const std::string unit = unitOf(part, units);
        bare = bare || unit.empty();
        if (!unit.empty() && std::find(used.begin(), used.end(), unit) == used.end()) {
            used.push_back(unit);
        }
    }
    if (bare && used.size() > 1) {
        return Result::failure({RangeProblem::Units, {}});
    }
    if (bare && used.size() == 1) {
        for (std::string& part : parts) {
            if (unitOf(part, units).empty()) {
                part = trimmed(part) + used.front();
            }
        }
    }
    double range[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Outcome<double, std::string> x = readValue(parts[i]);
        if (!x) {
            return Result::failure({RangeProblem::Value, x.error()});
        }
        range[i] = *x;
    }
    if (parts.size() == 1) {
        range[1] = range[0];
    }
    const double start = range[0], stop = range[1], step = range[2];
    if (!(start >= lowest) || !(stop <= highest)) {
        return Result::failure({RangeProblem::Bounds, {}});
    }
    if (parts.size() == 1) {
        return std::vector<double>{start};
    }
    if (!(stop >= start)) {
        return Result::failure({RangeProblem::Order, {}});
    }
    if (!(step > 0)) {
        return Result::failure({RangeProblem::Step, {}});
    }
    // The stop is included when the steps reach it within rounding.
    const double steps = std::floor((stop - start) / step + 1e-9);
    if (!(steps < static_cast<double>(MOST_RANGE_VALUES))) {
        return Result::failure({RangeProblem::TooMany, {}});
    }
    if (steps < 1 && stop > start) {
        return Result::failure({RangeProblem::OnePoint, {}});
    }
    std::vector<double> values;
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
        values.push_back(start + i * step);
    }
    return values;
}

} // namespace xtalyx
