#pragma once

// One reader of the values an option gives as start:stop:step (the stop
// included when the steps reach it within rounding) or as a single value,
// and of lists of them; for quantities (quantity.h) with their units.

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "quantity/quantity.h"

namespace xtalyx {

// More values than this in one range are surely a typing error.
constexpr std::size_t MOST_RANGE_VALUES = 100000;

enum class RangeProblem {
    Shape,    // neither one part nor three
    Value,    // a part that the value reader refused (its message in `message`)
    Order,    // start above stop
    Step,     // a step that is not positive
    Bounds,   // a start below or a stop above the limits given
    Units,    // parts without a unit beside parts of two different units
    OnePoint, // start below stop, but the step reaches past the stop: one value only
    TooMany,  // more than MOST_RANGE_VALUES values
};

struct RangeFailure {
    RangeProblem problem = RangeProblem::Shape;
    std::string message; // the value reader's, for RangeProblem::Value
};

// Reads one part: the value in the option's unit, or why not.
using ValueReader = std::function<Outcome<double, std::string>(const std::string&)>;

// The values of `text`: one part, or start:stop:step read part by part, the
// start not below `lowest` and the stop (or the one value) not above `highest`.
// `units` are the units a part may end with (longer ones first where one ends
// another: "keV" before "eV"); a unit written on some parts only applies to
// the others too (0.1:0.5:0.1deg is in degrees throughout). The step is read
// by `readStep` when one is given (a difference: 5C is a step of 5 K).
Outcome<std::vector<double>, RangeFailure>
readRange(const std::string& text, const ValueReader& readValue,
          double lowest = -std::numeric_limits<double>::infinity(),
          double highest = std::numeric_limits<double>::infinity(),
          const std::vector<std::string>& units = {}, const ValueReader& readStep = nullptr);

// Quantities of a field (quantity.h): one value or start:stop:step, each
// value within the field's bounds; the failure completes "<what> ...".
Outcome<std::vector<double>, QuantityFailure> readQuantityRange(const std::string& text,
                                                                const QuantityField& field);

// Comma-separated values and ranges of a field, in their order, at most
// MOST_RANGE_VALUES in all.
Outcome<std::vector<double>, QuantityFailure> readQuantityList(const std::string& text,
                                                               const QuantityField& field);

} // namespace xtalyx
