#include "attenuation/attenuation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "files/files.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using Table = Outcome<AttenuationTable, AttenuationError>;

// More rows than an element can need (the file has fewer than 100); a bound on what a
// damaged count makes the reader reserve.
constexpr long MAX_ROWS = 100000;

AttenuationError error(AttenuationFault fault, std::string message) {
    return AttenuationError{fault, std::move(message)};
}

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// The whole file, or why not; it must be a regular file of bounded size.
Outcome<std::string, AttenuationError> readBoundedFile(const std::string& path) {
    Outcome<std::string, FileError> text = readWholeFile(path, MOST_DATA_FILE_BYTES);
    if (text)
        return std::move(*text);
    return Outcome<std::string, AttenuationError>::failure(
        error(readerFault<AttenuationFault>(text.error().fault), text.error().message));
}

// A whole decimal number, finite (std::from_chars: no locale, no sign '+').
bool toNumber(std::string_view word, double& value) {
    const char* end = word.data() + word.size();
    const std::from_chars_result r = std::from_chars(word.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

bool toCount(std::string_view word, long& value) {
    const char* end = word.data() + word.size();
    const std::from_chars_result r = std::from_chars(word.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// Reads the lines of the file one at a time, skipping blank and comment lines.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Passes over the next line that has words, unread; false at the end.
    bool skip() {
        while (position_ < text_.size()) {
            std::size_t end = text_.find('\n', position_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view line = text_.substr(position_, end - position_);
            position_ = end + 1;
            ++lineNumber_;
            // Most lines begin with their first number.
            if (!line.empty() && line[0] != '#' &&
                !std::isspace(static_cast<unsigned char>(line[0])))
                return true;
            line = line.substr(0, line.find('#'));
            if (line.find_first_not_of(" \t\r\v\f") != std::string_view::npos)
                return true;
        }
        return false;
    }
    // The words of the next line that has any, views into the text; false at the end.
    bool next(std::vector<std::string_view>& out) {
        while (position_ < text_.size()) {
            std::size_t end = text_.find('\n', position_);
            if (end == std::string_view::npos)
                end = text_.size();
            const std::string_view line = text_.substr(position_, end - position_);
            position_ = end + 1;
            ++lineNumber_;
            out = wordsBeforeComment(line);
            if (!out.empty())
                return true;
        }
        return false;
    }
    long lineNumber() const { return lineNumber_; }

  private:
    std::string_view text_;
    std::size_t position_ = 0;
    long lineNumber_ = 0;
};

Outcome<ElementCrossSections, AttenuationError>
readElement(const std::string& path, Lines& lines, const std::vector<std::string_view>& head,
            int expectedZ, const std::vector<std::string>& only) {
    using Result = Outcome<ElementCrossSections, AttenuationError>;
    // The texts of a message are made only for one: the file holds a hundred elements.
    const long headLine = lines.lineNumber();
    const auto where = [&] { return path + ", line " + std::to_string(headLine); };
    auto bad = [](const std::string& text) {
        return Result::failure(error(AttenuationFault::BadData, text));
    };
    ElementCrossSections element;
    long z = 0, rows = 0;
    if (head.size() != 5 || head[0] != "element")
        return bad(where() + ": expected 'element Z SYMBOL WEIGHT ROWS' for element " +
                   std::to_string(expectedZ));
    const auto zText = [&] { return std::string(head[1]); };
    if (!toCount(head[1], z) || z != expectedZ)
        return bad(where() + ": element " + zText() + " where element " +
                   std::to_string(expectedZ) + " comes next");
    element.z = static_cast<int>(z);
    element.symbol = std::string(head[2]);
    const auto nameOf = [&] { return "element " + zText() + " (" + element.symbol + ")"; };
    if (!toNumber(head[3], element.atomicWeight) || !(element.atomicWeight > 0))
        return bad(where() + ": atomic weight '" + std::string(head[3]) + "' of " + nameOf() +
                   " is no positive number");
    if (!toCount(head[4], rows) || rows < 2 || rows > MAX_ROWS)
        return bad(where() + ": row count '" + std::string(head[4]) + "' of " + nameOf() +
                   " is not 2 to " + std::to_string(MAX_ROWS));
    if (!only.empty() && std::find(only.begin(), only.end(), element.symbol) == only.end()) {
        for (long i = 0; i < rows; ++i)
            if (!lines.skip())
                return bad(path + ": the file ends after " + std::to_string(i) + " of the " +
                           std::to_string(rows) + " rows of " + nameOf());
        return element;
    }
    const std::string name = nameOf();
    element.rows.reserve(static_cast<std::size_t>(rows));
    std::vector<std::string_view> w;
    for (long i = 0; i < rows; ++i) {
        if (!lines.next(w))
            return bad(path + ": the file ends after " + std::to_string(i) + " of the " +
                       std::to_string(rows) + " rows of " + name);
        // Made only for a message: the file has thousands of rows.
        const auto at = [&] {
            return path + ", line " + std::to_string(lines.lineNumber()) + " (" + name + ")";
        };
        if (w.size() != 4)
            return bad(at() + ": expected four numbers, energy and three cross sections");
        double v[4];
        for (int k = 0; k < 4; ++k)
            if (!toNumber(w[k], v[k]) || !(v[k] > 0))
                return bad(at() + ": '" + std::string(w[k]) + "' is no positive number");
        const std::size_t n = element.rows.size();
        if (n > 0 && v[0] < element.rows[n - 1].energy)
            return bad(at() + ": energy " + std::string(w[0]) + " eV below the one before");
        if (n > 1 && v[0] == element.rows[n - 2].energy)
            return bad(at() + ": energy " + std::string(w[0]) + " eV a third time");
        element.rows.push_back({v[0], {v[1], v[2], v[3]}});
    }
    if (element.rows.front().energy == element.rows[1].energy ||
        element.rows.back().energy == element.rows[element.rows.size() - 2].energy)
        return bad(path + ": " + name + " has an edge at an end of its energy range");
    return element;
}

double logLog(double e, double e0, double s0, double e1, double s1) {
    const double t = std::log(e / e0) / std::log(e1 / e0);
    return s0 * std::exp(t * std::log(s1 / s0));
}

bool positive(double x) {
    return x > 0 && std::isfinite(x);
}

} // namespace

Outcome<AttenuationTable, AttenuationError>
readAttenuationTable(const std::string& path, const std::vector<std::string>& only) {
    Outcome<std::string, AttenuationError> text = readBoundedFile(path);
    if (!text)
        return Table::failure(text.error());
    AttenuationTable table;
    table.path = path;
    Lines lines(*text);
    std::vector<std::string_view> head;
    while (lines.next(head)) {
        Outcome<ElementCrossSections, AttenuationError> element =
            readElement(path, lines, head, static_cast<int>(table.elements.size()) + 1, only);
        if (!element)
            return Table::failure(element.error());
        table.elements.push_back(std::move(*element));
    }
    if (table.elements.empty())
        return Table::failure(error(AttenuationFault::BadData, path + ": no element in the file"));
    return table;
}

const ElementCrossSections* findElement(const AttenuationTable& table, const std::string& symbol) {
    for (const ElementCrossSections& element : table.elements)
        if (element.symbol == symbol)
            return element.rows.empty() ? nullptr : &element;
    return nullptr;
}

std::vector<std::string> symbolsOf(const std::vector<FormulaPart>& formula) {
    std::vector<std::string> symbols;
    for (const FormulaPart& part : formula)
        if (std::find(symbols.begin(), symbols.end(), part.symbol) == symbols.end())
            symbols.push_back(part.symbol);
    return symbols;
}

Outcome<CrossSections, AttenuationError>
elementCrossSections(const AttenuationTable& table, const std::string& symbol, double energy) {
    using Result = Outcome<CrossSections, AttenuationError>;
    const ElementCrossSections* element = findElement(table, symbol);
    if (element == nullptr)
        return Result::failure(error(AttenuationFault::UnknownElement,
                                     table.path + " has no cross sections of '" + symbol + "'"));
    const std::vector<CrossSectionRow>& rows = element->rows;
    const double first = rows.front().energy, last = rows.back().energy;
    if (!(energy >= first && energy <= last))
        return Result::failure(error(AttenuationFault::OutsideGrid,
                                     table.path + ": " + number(energy) + " eV lies outside the " +
                                         number(first) + "-" + number(last) +
                                         " eV of the cross sections of " + symbol));
    // The last row at or below the energy: at an edge the upper of its two rows.
    auto above =
        std::upper_bound(rows.begin(), rows.end(), energy,
                         [](double e, const CrossSectionRow& row) { return e < row.energy; });
    if (above == rows.end())
        --above; // energy == last
    const CrossSectionRow& a = *(above - 1);
    const CrossSectionRow& b = *above;
    return CrossSections{
        logLog(energy, a.energy, a.sigma.photo, b.energy, b.sigma.photo),
        logLog(energy, a.energy, a.sigma.coherent, b.energy, b.sigma.coherent),
        logLog(energy, a.energy, a.sigma.incoherent, b.energy, b.sigma.incoherent)};
}

Outcome<std::vector<MassFraction>, AttenuationError>
massFractions(const AttenuationTable& table, const std::vector<FormulaPart>& formula) {
    using Result = Outcome<std::vector<MassFraction>, AttenuationError>;
    if (formula.empty())
        return Result::failure(error(AttenuationFault::BadValue, "an empty formula"));
    std::vector<MassFraction> fractions;
    double total = 0;
    for (const FormulaPart& part : formula) {
        const ElementCrossSections* element = findElement(table, part.symbol);
        if (element == nullptr)
            return Result::failure(
                error(AttenuationFault::UnknownElement,
                      table.path + " has no cross sections of '" + part.symbol + "'"));
        if (!positive(part.count))
            return Result::failure(error(AttenuationFault::BadValue,
                                         "a count of " + number(part.count) + " for " +
                                             part.symbol + ": expected a positive number"));
        const double mass = part.count * element->atomicWeight;
        fractions.push_back({part.symbol, mass});
        total += mass;
    }
    for (MassFraction& f : fractions)
        f.fraction /= total;
    return fractions;
}

Outcome<CrossSections, AttenuationError> massAttenuation(const AttenuationTable& table,
                                                         const std::vector<FormulaPart>& formula,
                                                         double energy) {
    using Result = Outcome<CrossSections, AttenuationError>;
    Outcome<std::vector<MassFraction>, AttenuationError> fractions = massFractions(table, formula);
    if (!fractions)
        return Result::failure(fractions.error());
    CrossSections sum;
    for (const MassFraction& f : *fractions) {
        Outcome<CrossSections, AttenuationError> sigma =
            elementCrossSections(table, f.symbol, energy);
        if (!sigma)
            return sigma;
        sum.photo += f.fraction * sigma->photo;
        sum.coherent += f.fraction * sigma->coherent;
        sum.incoherent += f.fraction * sigma->incoherent;
    }
    return sum;
}

Outcome<Attenuation, AttenuationError> attenuation(const AttenuationTable& table,
                                                   const std::vector<FormulaPart>& formula,
                                                   double density, double energy) {
    using Result = Outcome<Attenuation, AttenuationError>;
    if (!positive(density))
        return Result::failure(
            error(AttenuationFault::BadValue,
                  "a density of " + number(density) + " g/cm3: expected a positive number"));
    Outcome<CrossSections, AttenuationError> mass = massAttenuation(table, formula, energy);
    if (!mass)
        return Result::failure(mass.error());
    Attenuation a;
    a.massAttenuation = *mass;
    a.density = density;
    a.photoCoefficientPerCm = density * mass->photo;
    a.totalCoefficientPerCm = density * mass->total();
    a.photoLengthCm = 1 / a.photoCoefficientPerCm;
    a.attenuationLengthCm = 1 / a.totalCoefficientPerCm;
    return a;
}

Outcome<StackTransmission, AttenuationError>
stackTransmission(const AttenuationTable& table, const std::vector<Foil>& foils, double energy) {
    using Result = Outcome<StackTransmission, AttenuationError>;
    StackTransmission stack;
    double opticalDepth = 0; // sum mu_tot t
    for (std::size_t i = 0; i < foils.size(); ++i) {
        const Foil& foil = foils[i];
        if (!(foil.thickness >= 0 && std::isfinite(foil.thickness)))
            return Result::failure(
                error(AttenuationFault::BadValue,
                      "foil " + std::to_string(i + 1) + ": a thickness " +
                          (std::isinf(foil.thickness)   ? std::string("too large for a number")
                           : std::isnan(foil.thickness) ? std::string("that is no number")
                                                        : "of " + number(foil.thickness) + " A") +
                          ": expected zero or a positive number"));
        Outcome<Attenuation, AttenuationError> a =
            attenuation(table, foil.formula, foil.density, energy);
        if (!a)
            return Result::failure(a.error());
        FoilTransmission f;
        f.attenuation = *a;
        const double depth = a->totalCoefficientPerCm * (foil.thickness / ANGSTROM_PER_CM);
        f.transmission = std::exp(-depth);
        f.incident = std::exp(-opticalDepth);
        // -expm1(-x) = 1 - exp(-x) without cancellation for thin foils.
        f.photoabsorbed = f.incident * (a->photoCoefficientPerCm / a->totalCoefficientPerCm) *
                          -std::expm1(-depth);
        opticalDepth += depth;
        stack.photoabsorbed += f.photoabsorbed;
        stack.foils.push_back(f);
    }
    stack.transmission = std::exp(-opticalDepth);
    stack.attenuated = -std::expm1(-opticalDepth);
    return stack;
}

} // namespace xtalyx
