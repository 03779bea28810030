#include "dispersion/dispersion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace xtalyx {

namespace {

// More points than any grid of the file holds by far; a larger count is damage.
constexpr long MAX_GRID_POINTS = 100000;

// Begins the grid of an entry: no classic entry has it after its tenth number.
const std::string GRID_MARKER = "# grid:";

void skipBlanks(std::istream& in) {
    while (std::isspace(in.peek())) {
        in.get();
    }
}

// Reads the marker line's beginning when the stream stands at it; else leaves
// the stream where it stood.
bool readGridMarker(std::istream& in) {
    if (in.peek() != '#') {
        return false;
    }
    const std::istream::pos_type start = in.tellg();
    std::string text(GRID_MARKER.size(), '\0');
    if (in.read(&text[0], static_cast<std::streamsize>(text.size())) && text == GRID_MARKER) {
        return true;
    }
    in.clear();
    in.seekg(start);
    return false;
}

// The count: a whole word of digits.
bool readCount(std::istream& in, long& count) {
    std::string word;
    if (!(in >> word) || word.size() > 6) {
        return false;
    }
    for (const char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    count = std::stol(word);
    return count >= 2 && count <= MAX_GRID_POINTS;
}

// Reads `count` blank-separated numbers line by line (std::from_chars: no
// stream formatting per number, no locale); false when a word is no number or
// the input ends first. What follows the last number on its line must be blank.
bool readNumberLines(std::istream& in, std::vector<double>& numbers, std::size_t count) {
    numbers.clear();
    numbers.reserve(count);
    std::string line;
    while (numbers.size() < count) {
        if (!std::getline(in, line)) {
            return false;
        }
        const char* p = line.data();
        const char* end = p + line.size();
        for (;;) {
            while (p < end && std::isspace(static_cast<unsigned char>(*p))) {
                ++p;
            }
            if (p == end) {
                break;
            }
            if (numbers.size() == count) {
                return false; // more on the line than the grid holds
            }
            const char* start = *p == '+' ? p + 1 : p; // as a stream reads "+1"
            double x = 0;
            const std::from_chars_result r = std::from_chars(start, end, x);
            if (r.ec != std::errc() ||
                (r.ptr < end && !std::isspace(static_cast<unsigned char>(*r.ptr)))) {
                return false;
            }
            numbers.push_back(x);
            p = r.ptr;
        }
    }
    return true;
}

} // namespace

GridRead readDispersionGrid(std::istream& in, std::vector<DispersionPoint>& grid) {
    skipBlanks(in);
    if (!readGridMarker(in)) {
        return GridRead::absent;
    }
    long count = 0;
    if (!readCount(in, count)) {
        return GridRead::damaged;
    }
    std::vector<double> numbers;
    if (!readNumberLines(in, numbers, 3 * static_cast<size_t>(count))) {
        return GridRead::damaged;
    }
    std::vector<DispersionPoint> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        DispersionPoint& p = points[i];
        p = {numbers[3 * i], numbers[3 * i + 1], numbers[3 * i + 2]};
        if (!std::isfinite(p.energy) || !std::isfinite(p.fPrime) ||
            !std::isfinite(p.fDoublePrime) || !(p.energy > 0)) {
            return GridRead::damaged;
        }
        if (i > 0 && !(points[i - 1].energy < p.energy)) {
            return GridRead::damaged;
        }
    }
    grid = std::move(points);
    return GridRead::read;
}

EdgesRead readAbsorptionEdges(std::istream& in, std::vector<AbsorptionEdge>& edges) {
    static const std::string MARK = "# edges [eV]:";
    skipBlanks(in);
    if (in.peek() != '#') {
        return EdgesRead::absent;
    }
    std::string line;
    std::getline(in, line);
    if (line.compare(0, MARK.size(), MARK) != 0) {
        return EdgesRead::absent;
    }
    std::istringstream words(line.substr(MARK.size()));
    std::vector<AbsorptionEdge> found;
    std::string shell;
    while (words >> shell) {
        double energy = 0;
        if (!(words >> energy) || !std::isfinite(energy) || !(energy > 0) ||
            (!found.empty() && !(found.back().energy < energy))) {
            return EdgesRead::damaged;
        }
        found.push_back({shell, energy});
    }
    if (found.empty()) {
        return EdgesRead::damaged;
    }
    edges = std::move(found);
    return EdgesRead::read;
}

DispersionLookup interpolateDispersion(const std::vector<DispersionPoint>& grid, double energy) {
    const DispersionPoint& first = grid.front();
    const DispersionPoint& last = grid.back();
    if (!(energy >= first.energy)) {
        return {{first.fPrime, first.fDoublePrime}, energy != first.energy};
    }
    if (energy >= last.energy) {
        return {{last.fPrime, last.fDoublePrime}, energy > last.energy};
    }
    // The interval [a, b) with a.energy <= energy < b.energy.
    const auto upper =
        std::upper_bound(grid.begin(), grid.end(), energy,
                         [](double e, const DispersionPoint& p) { return e < p.energy; });
    const DispersionPoint& b = *upper;
    const DispersionPoint& a = *(upper - 1);
    const double t = std::log(energy / a.energy) / std::log(b.energy / a.energy);
    const double fPrime = a.fPrime + t * (b.fPrime - a.fPrime);
    const double fDoublePrime = a.fDoublePrime > 0 && b.fDoublePrime > 0
                                    ? a.fDoublePrime * std::pow(b.fDoublePrime / a.fDoublePrime, t)
                                    : a.fDoublePrime + t * (b.fDoublePrime - a.fDoublePrime);
    return {{fPrime, fDoublePrime}, false};
}

} // namespace xtalyx
