#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "files/files.h"
#include "fprime/fprime.h"

namespace xtalyx {

namespace {

FPrimeError badTable(const std::string& where, const std::string& what) {
    return FPrimeError{FPrimeFault::BadTable, where + ": " + what};
}

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// The words of a line up to a '#', separated by blanks or commas.
std::vector<std::string_view> rowWords(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\v\f,", at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = line.find_first_of(" \t\r\v\f,", start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// A whole number word (std::from_chars: no locale; a leading '+' allowed).
bool toNumber(std::string_view word, double& value) {
    if (!word.empty() && word[0] == '+') {
        word.remove_prefix(1);
    }
    const char* end = word.data() + word.size();
    const std::from_chars_result r = std::from_chars(word.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

Outcome<UserFPrimeTable, FPrimeError> readUserFPrimeTable(const std::string& path,
                                                          const std::string& symbol) {
    using Result = Outcome<UserFPrimeTable, FPrimeError>;
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_FPRIME_TABLE_BYTES);
    if (!text) {
        return Result::failure(
            FPrimeError{readerFault<FPrimeFault>(text.error().fault), text.error().message});
    }
    UserFPrimeTable table{symbol, path, {}};
    const std::string_view all = *text;
    long lineNumber = 0;
    bool namesPassed = false;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::vector<std::string_view> words = rowWords(all.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (words.empty()) {
            continue;
        }
        const std::string where = path + ", line " + std::to_string(lineNumber);
        double v[3] = {};
        bool anyNumber = false, allNumbers = true;
        for (std::size_t i = 0; i < words.size(); ++i) {
            double x = 0;
            const bool isNumber = toNumber(words[i], x);
            anyNumber = anyNumber || isNumber;
            allNumbers = allNumbers && isNumber;
            if (isNumber && i < 3) {
                v[i] = x;
            }
        }
        if (!anyNumber && table.points.empty() && !namesPassed) {
            namesPassed = true; // the column names
            continue;
        }
        if (words.size() != 3 || !allNumbers) {
            return Result::failure(badTable(where, "expected three numbers: energy (eV), f', f''"));
        }
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            return Result::failure(badTable(where, "a number that is not finite"));
        }
        if (!(v[0] > 0)) {
            return Result::failure(
                badTable(where, "energy " + number(v[0]) + " eV: expected a positive energy"));
        }
        if (!table.points.empty() && !(v[0] > table.points.back().energy)) {
            return Result::failure(badTable(where, "energy " + number(v[0]) +
                                                       " eV not above the row before's " +
                                                       number(table.points.back().energy) +
                                                       " eV: expected ascending energies"));
        }
        if (v[2] < 0) {
            return Result::failure(
                badTable(where, "f'' = " + number(v[2]) +
                                    " below 0: an absorbing atom has f'' > 0 (Im chi0 < 0 in this "
                                    "program's sign)"));
        }
        table.points.push_back({v[0], v[1], v[2]});
    }
    if (table.points.size() < 2) {
        return Result::failure(
            badTable(path, std::to_string(table.points.size()) +
                               " rows: expected two or more rows of energy (eV), f', f''"));
    }
    return table;
}

bool coversEnergy(const UserFPrimeTable& table, double energy) {
    return !table.points.empty() && energy >= table.points.front().energy &&
           energy <= table.points.back().energy;
}

} // namespace xtalyx
