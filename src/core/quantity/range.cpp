#include "quantity/range.h"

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

Outcome<std::vector<double>, RangeFailure>
readRange(const std::string& text, const ValueReader& readValue, double lowest, double highest,
          const std::vector<std::string>& units, const ValueReader& readStep) {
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
        const Outcome<double, std::string> x =
            i == 2 && readStep ? readStep(parts[i]) : readValue(parts[i]);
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

namespace {

// The units of a dimension as readRange takes them, longer ones first.
std::vector<std::string> symbolsOf(Dimension dimension) {
    std::vector<std::string> symbols;
    for (const Unit& unit : unitsOf(dimension)) {
        symbols.push_back(unit.symbol);
    }
    std::stable_sort(
        symbols.begin(), symbols.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return symbols;
}

} // namespace

Outcome<std::vector<double>, QuantityFailure> readQuantityRange(const std::string& text,
                                                                const QuantityField& field) {
    using Result = Outcome<std::vector<double>, QuantityFailure>;
    const ValueReader value = [&field](const std::string& part) {
        const Outcome<double, QuantityFailure> x = readQuantity(part, field);
        return x ? Outcome<double, std::string>(*x)
                 : Outcome<double, std::string>::failure(x.error().message);
    };
    // A step is a difference of two values: its unit's scale without the offset.
    const ValueReader step = [&field](const std::string& part) {
        QuantityField difference = field;
        difference.lowest = -fields::INF;
        difference.highest = fields::INF;
        difference.aboveLowest = false;
        const Outcome<double, QuantityFailure> x = readQuantity(part, difference);
        if (!x) {
            return Outcome<double, std::string>::failure(x.error().message);
        }
        const Unit* unit = unitAtEnd(trimmed(part), field.dimension);
        return Outcome<double, std::string>(*x - (unit != nullptr ? unit->offset : 0));
    };
    const Outcome<std::vector<double>, RangeFailure> range =
        readRange(text, value, -fields::INF, fields::INF, symbolsOf(field.dimension), step);
    if (range) {
        return *range;
    }
    const std::string quoted = "'" + text + "'";
    std::string message;
    switch (range.error().problem) {
    case RangeProblem::Value:
        return Result::failure({QuantityProblem::Bad, range.error().message});
    case RangeProblem::Order:
    case RangeProblem::Step:
    case RangeProblem::Bounds:
        message = quoted + ": expected start:stop:step with start not above stop";
        break;
    case RangeProblem::TooMany:
        message = quoted + ": expected at most " + std::to_string(MOST_RANGE_VALUES) + " values";
        break;
    case RangeProblem::Units:
        message = quoted +
                  " mixes units with parts that have none: expected one unit for the range, or "
                  "one on every part";
        break;
    case RangeProblem::OnePoint:
        message = quoted +
                  " gives one value, as the step reaches past the stop: expected a step that "
                  "fits between start and stop";
        break;
    case RangeProblem::Shape:
        message = quoted + ": expected one value or start:stop:step";
        break;
    }
    return Result::failure({QuantityProblem::Range, message});
}

Outcome<std::vector<double>, QuantityFailure> readQuantityList(const std::string& text,
                                                               const QuantityField& field) {
    using Result = Outcome<std::vector<double>, QuantityFailure>;
    std::vector<double> values;
    for (const std::string& part : split(text, ',')) {
        Outcome<std::vector<double>, QuantityFailure> range = readQuantityRange(part, field);
        if (!range) {
            return range;
        }
        values.insert(values.end(), range->begin(), range->end());
        // The bound holds for all the ranges of the list together.
        if (values.size() > MOST_RANGE_VALUES) {
            return Result::failure(
                {QuantityProblem::Range,
                 "'" + text + "': more than " + std::to_string(MOST_RANGE_VALUES) +
                     " values: expected at most " + std::to_string(MOST_RANGE_VALUES) + " in all"});
        }
    }
    return values;
}

} // namespace xtalyx
