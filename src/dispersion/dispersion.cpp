#include "dispersion/dispersion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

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

// Nothing but blanks up to the line end or the end of the stream.
bool restOfLineIsBlank(std::istream& in) {
    for (;;) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '\n') {
            return true;
        }
        if (!std::isspace(c)) {
            return false;
        }
        in.get();
    }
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
    std::vector<DispersionPoint> points(static_cast<size_t>(count));
    for (DispersionPoint& p : points) {
        if (!(in >> p.energy >> p.fPrime >> p.fDoublePrime) || !std::isfinite(p.energy) ||
            !std::isfinite(p.fPrime) || !std::isfinite(p.fDoublePrime) || !(p.energy > 0)) {
            return GridRead::damaged;
        }
        if (&p != &points.front() && !((&p - 1)->energy < p.energy)) {
            return GridRead::damaged;
        }
    }
    if (!restOfLineIsBlank(in)) {
        return GridRead::damaged;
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
