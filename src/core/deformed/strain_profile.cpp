#include "deformed/strain_profile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "files/files.h"
#include "text/number.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using Result = Outcome<StrainProfile, ProfileError>;

Result failure(ProfileFault fault, std::string message) {
    return Result::failure(ProfileError{fault, std::move(message)});
}

// Angstrom per unit of a column name's unit ("depth/um"), 0 when unknown.
double lengthUnit(std::string_view unit) {
    if (unit == "A") {
        return 1;
    }
    if (unit == "nm") {
        return ANGSTROM_PER_NANOMETRE;
    }
    if (unit == "um") {
        return ANGSTROM_PER_MICROMETRE;
    }
    return 0;
}

bool number(std::string_view word, double& value) {
    const std::string text(word);
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// The columns a header names: the depth's unit and, for a displacement, its unit
// (0 for a strain). False when the words are no header this reader knows.
bool header(std::string_view depth, std::string_view value, double& depthUnit,
            double& displacementUnit) {
    const auto unitOf = [](std::string_view word, std::string_view name) {
        return word.substr(0, name.size()) == name ? lengthUnit(word.substr(name.size())) : 0.0;
    };
    depthUnit = unitOf(depth, "depth/");
    displacementUnit = value == "strain" ? 0 : unitOf(value, "displacement/");
    return depthUnit > 0 && (value == "strain" || displacementUnit > 0);
}

std::string general(double x) {
    char text[GENERAL_TEXT_SIZE];
    return std::string(text, writeGeneral(text, x, 6));
}

} // namespace

double StrainProfile::strainAt(double depth) const {
    if (nodes.empty()) {
        return 0;
    }
    // The first node deeper than `depth`: a step's deeper value holds at it.
    const auto after = std::upper_bound(nodes.begin(), nodes.end(), depth,
                                        [](double z, const StrainNode& n) { return z < n.depth; });
    if (after == nodes.begin()) {
        return nodes.front().strain;
    }
    if (after == nodes.end()) {
        return nodes.back().strain;
    }
    const StrainNode& a = *(after - 1);
    const StrainNode& b = *after;
    return a.strain + (b.strain - a.strain) * (depth - a.depth) / (b.depth - a.depth);
}

bool StrainProfile::zero() const {
    return std::all_of(nodes.begin(), nodes.end(),
                       [](const StrainNode& n) { return n.strain == 0; });
}

Outcome<StrainProfile, ProfileError> parseStrainProfile(const std::string& text,
                                                        const std::string& name) {
    double depthUnit = ANGSTROM_PER_MICROMETRE, displacementUnit = 0;
    std::vector<StrainNode> rows; // depth, strain or displacement
    std::istringstream in(text);
    std::string line;
    bool first = true;
    for (long count = 1; std::getline(in, line); ++count) {
        const std::vector<std::string_view> words = wordsBeforeComment(line);
        if (words.empty()) {
            continue;
        }
        const std::string where = name + ", line " + std::to_string(count) + ": ";
        if (words.size() != 2) {
            return failure(ProfileFault::BadLine, where + "expected a depth and a value, found " +
                                                      std::to_string(words.size()) + " words");
        }
        StrainNode row;
        if (!number(words[0], row.depth) || !number(words[1], row.strain)) {
            if (first && header(words[0], words[1], depthUnit, displacementUnit)) {
                first = false;
                continue;
            }
            return failure(ProfileFault::BadLine,
                           where + (first ? "expected numbers, or column names such as "
                                            "'depth/um strain' or 'depth/nm displacement/A'"
                                          : "expected two numbers"));
        }
        first = false;
        if (rows.size() >= MOST_PROFILE_ROWS) {
            return failure(ProfileFault::TooLarge,
                           where + "more than " + std::to_string(MOST_PROFILE_ROWS) + " rows");
        }
        row.depth *= depthUnit;
        if (displacementUnit > 0) {
            row.strain *= displacementUnit;
        }
        if (row.depth < 0) {
            return failure(ProfileFault::BadValue, where + "a depth below the surface is >= 0");
        }
        if (!std::isfinite(row.depth) || !std::isfinite(row.strain)) {
            return failure(ProfileFault::BadValue, where + "a value beyond any crystal's");
        }
        if (!rows.empty()) {
            const double previous = rows.back().depth;
            const bool repeated = row.depth == previous;
            if (row.depth < previous ||
                (repeated && (displacementUnit > 0 ||
                              (rows.size() >= 2 && rows[rows.size() - 2].depth == previous)))) {
                return failure(ProfileFault::BadOrder,
                               where + (row.depth < previous ? "the depths must not decrease"
                                        : displacementUnit > 0
                                            ? "a displacement's depths must increase"
                                            : "a depth may be given twice (a step), not "
                                              "three times"));
            }
        }
        if (displacementUnit == 0 && !(std::abs(row.strain) <= MOST_STRAIN)) {
            return failure(ProfileFault::BadValue, where + "a strain of " + general(row.strain) +
                                                       " lies beyond +-" + general(MOST_STRAIN));
        }
        rows.push_back(row);
    }
    if (rows.empty() || (displacementUnit > 0 && rows.size() < 2)) {
        return failure(ProfileFault::BadValue,
                       name + ": " +
                           (displacementUnit > 0 ? "a displacement needs two rows"
                                                 : "no rows of depth and strain"));
    }
    StrainProfile profile;
    if (displacementUnit == 0) {
        profile.nodes = std::move(rows);
        return profile;
    }
    // The slope between rows, as steps at each depth: none above the first and
    // below the last.
    profile.nodes.push_back({rows.front().depth, 0});
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const double slope =
            (rows[i + 1].strain - rows[i].strain) / (rows[i + 1].depth - rows[i].depth);
        if (!(std::abs(slope) <= MOST_STRAIN)) {
            return failure(ProfileFault::BadValue, name + ": the displacement's slope of " +
                                                       general(slope) + " between depths " +
                                                       general(rows[i].depth) + " and " +
                                                       general(rows[i + 1].depth) +
                                                       " A lies beyond +-" + general(MOST_STRAIN));
        }
        profile.nodes.push_back({rows[i].depth, slope});
        profile.nodes.push_back({rows[i + 1].depth, slope});
    }
    profile.nodes.push_back({rows.back().depth, 0});
    return profile;
}

Outcome<StrainProfile, ProfileError> readStrainProfile(const std::string& path) {
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_PROFILE_BYTES);
    if (!text) {
        return failure(readerFault<ProfileFault>(text.error().fault), text.error().message);
    }
    return parseStrainProfile(*text, path);
}

} // namespace xtalyx
