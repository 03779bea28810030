#include "formula/formula.h"
#include "text/text.h"

#include <cstdio>

#include <algorithm>

#include <cctype>
#include <charconv>
#include <cmath>

namespace xtalyx {

namespace {

bool isUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool isLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void add(std::vector<FormulaPart>& parts, const std::string& symbol, double count) {
    for (FormulaPart& part : parts) {
        if (part.symbol == symbol) {
            part.count += count;
            return;
        }
    }
    parts.push_back({symbol, count});
}

} // namespace

Outcome<std::vector<FormulaPart>> parseFormula(const std::string& text) {
    using Result = Outcome<std::vector<FormulaPart>>;
    std::vector<FormulaPart> parts;
    std::string::size_type i = 0;
    const std::string::size_type n = text.size();
    for (;;) {
        while (i < n && isBlank(text[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        if (!isUpper(text[i])) {
            return Result::failure("'" + characterAt(text, i) +
                                   "' where an element symbol begins: expected a capital "
                                   "letter (as in Ga, As, O)");
        }
        std::string symbol(1, text[i++]);
        while (i < n && isLower(text[i]) && symbol.size() < 3) {
            symbol += text[i++];
        }
        while (i < n && isBlank(text[i])) {
            ++i;
        }
        double count = 1;
        if (i < n && (isDigit(text[i]) || text[i] == '.')) {
            const char* first = text.data() + i;
            const std::from_chars_result read =
                std::from_chars(first, text.data() + n, count, std::chars_format::fixed);
            if (read.ec != std::errc() || !std::isfinite(count)) {
                return Result::failure("bad count after " + symbol + ": expected a number");
            }
            i += static_cast<std::string::size_type>(read.ptr - first);
            if (!(count > 0)) {
                return Result::failure("a count of " +
                                       text.substr(first - text.data(), read.ptr - first) +
                                       " for " + symbol + ": expected a positive number");
            }
        }
        add(parts, symbol, count);
    }
    if (parts.empty()) {
        return Result::failure("no element: expected element symbols with counts, as in Ga4As4");
    }
    return parts;
}

std::vector<FormulaPart> scaleFormula(const std::vector<FormulaPart>& formula, double units) {
    std::vector<FormulaPart> scaled = formula;
    for (FormulaPart& part : scaled) {
        part.count *= units;
    }
    return scaled;
}

Outcome<double> formulaUnits(const std::vector<FormulaPart>& formula,
                             const std::vector<FormulaPart>& content) {
    std::string cell;
    for (const FormulaPart& part : content) {
        char count[32];
        std::snprintf(count, sizeof count, "%g", part.count);
        cell += part.symbol + count;
    }
    const Outcome<double> mismatch =
        Outcome<double>::failure("expected the formula of the cell content " + cell);
    if (formula.empty() || formula.size() != content.size()) {
        return mismatch;
    }
    double units = 0;
    for (const FormulaPart& part : formula) {
        const auto same =
            std::find_if(content.begin(), content.end(),
                         [&part](const FormulaPart& c) { return c.symbol == part.symbol; });
        if (same == content.end()) {
            return mismatch;
        }
        const double ratio = same->count / part.count;
        if (units == 0) {
            units = ratio;
        } else if (std::fabs(ratio - units) > 1e-9 * units) {
            return mismatch;
        }
    }
    return units;
}

} // namespace xtalyx
