#include "commands/range.h"

#include <cmath>

#include "text/text.h"

namespace xtalyx {

Outcome<std::vector<double>, RangeFailure>
readRange(const std::string& text, const ValueReader& readValue, double lowest, double highest) {
    using Result = Outcome<std::vector<double>, RangeFailure>;
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 1 && parts.size() != 3) {
        return Result::failure({RangeProblem::Shape, {}});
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
    std::vector<double> values;
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
        values.push_back(start + i * step);
    }
    return values;
}

} // namespace xtalyx
