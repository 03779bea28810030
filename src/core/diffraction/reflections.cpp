#include "diffraction/reflections.h"

#include "units/units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace xtalyx {

namespace {

using Key = std::tuple<int64_t, int64_t, int64_t>;

Key keyOf(const Miller& m) {
    return {m.h, m.k, m.l};
}

Miller rotate(const IndexRotation& r, const Miller& m) {
    return {r[0][0] * m.h + r[0][1] * m.k + r[0][2] * m.l,
            r[1][0] * m.h + r[1][1] * m.k + r[1][2] * m.l,
            r[2][0] * m.h + r[2][1] * m.k + r[2][2] * m.l};
}

int negatives(const Miller& m) {
    return (m.h < 0) + (m.k < 0) + (m.l < 0);
}

// The member a reader expects to see: fewest negative indices, then the
// largest (h, k, l) - (1 1 0) rather than (2 -1 0) on hexagonal axes.
bool preferred(const Miller& p, const Miller& q) {
    if (negatives(p) != negatives(q)) {
        return negatives(p) < negatives(q);
    }
    return keyOf(p) > keyOf(q);
}

bool before(const ReflectionEntry& p, const ReflectionEntry& q) {
    if (p.s != q.s) {
        return p.s < q.s;
    }
    return keyOf(p.hkl) < keyOf(q.hkl);
}

// The largest |h|, |k|, |l| with s <= maxS: |H| = 1/d <= 2 maxS, and the
// largest |h| on that sphere is 2 maxS times the length of the direct axis a.
// False for no reflection or a reach beyond MOST_INDEX_REACH, which is
// refused before the conversion to an integer.
bool indexReach(const Cell& cell, double maxS, int64_t reach[3]) {
    if (!(maxS > 0) || !std::isfinite(maxS)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const double x = std::floor(2 * maxS * std::sqrt(cell.directMetric.at(i, i)) + 1e-9);
        if (!(x >= 0 && x <= MOST_INDEX_REACH)) {
            return false;
        }
        reach[i] = static_cast<int64_t>(x);
    }
    return true;
}

} // namespace

std::vector<ReflectionEntry> reflectionsWithin(const Cell& cell, double maxS) {
    std::vector<ReflectionEntry> out;
    int64_t reach[3];
    if (!indexReach(cell, maxS, reach)) {
        return out;
    }
    const Mat33& g = cell.reciprocalMetric;
    for (int64_t h = -reach[0]; h <= reach[0]; ++h) {
        for (int64_t k = -reach[1]; k <= reach[1]; ++k) {
            for (int64_t l = -reach[2]; l <= reach[2]; ++l) {
                if (h == 0 && k == 0 && l == 0) {
                    continue;
                }
                const double x[3] = {static_cast<double>(h), static_cast<double>(k),
                                     static_cast<double>(l)};
                double q = 0; // 1 / d^2
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        q += x[i] * g.at(i, j) * x[j];
                    }
                }
                const double s = std::sqrt(q) / 2;
                if (s <= maxS * (1 + 1e-12)) {
                    out.push_back({{h, k, l}, 1 / std::sqrt(q), s});
                }
            }
        }
    }
    std::sort(out.begin(), out.end(), before);
    return out;
}

namespace {

// The rotations and their negatives, each once, the identity first.
std::vector<IndexRotation> laueGroup(const std::vector<IndexRotation>& rotations) {
    const IndexRotation identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<IndexRotation> group{identity};
    const auto add = [&group](const IndexRotation& r) {
        if (std::find(group.begin(), group.end(), r) == group.end()) {
            group.push_back(r);
        }
    };
    std::vector<IndexRotation> all{identity};
    all.insert(all.end(), rotations.begin(), rotations.end());
    for (const IndexRotation& r : all) {
        IndexRotation minus{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                minus[i][j] = -r[i][j];
            }
        }
        add(r);
        add(minus);
    }
    return group;
}

double squaredInverseSpacing(const Mat33& g, const Miller& m) {
    const double x[3] = {static_cast<double>(m.h), static_cast<double>(m.k),
                         static_cast<double>(m.l)};
    double q = 0; // 1 / d^2, summed as reflectionsWithin sums it
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            q += x[i] * g.at(i, j) * x[j];
        }
    }
    return q;
}

} // namespace

std::vector<ReflectionFamily> reflectionFamilies(const Cell& cell, double maxS,
                                                 const std::vector<IndexRotation>& rotations) {
    std::vector<ReflectionFamily> families;
    int64_t reach[3];
    if (!indexReach(cell, maxS, reach)) {
        return families;
    }
    const std::vector<IndexRotation> laue = laueGroup(rotations);
    const Mat33& g = cell.reciprocalMetric;
    // A representative has the fewest negative indices of its family, and the
    // family holds -h: at most one index is negative; where the group turns
    // the sign of one index alone, that index is not negative. Candidates a
    // little beyond the sphere still count when a member lies within it.
    int64_t first[3] = {-reach[0], -reach[1], -reach[2]};
    for (int i = 0; i < 3; ++i) {
        IndexRotation flip{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        flip[i][i] = -1;
        if (std::find(laue.begin(), laue.end(), flip) != laue.end()) {
            first[i] = 0;
        }
    }
    // The test of a candidate tries -1 last: it finds a better member only
    // where an index is 0, (0 0 -1) as (0 0 1).
    std::vector<IndexRotation> tried(laue.begin() + 1, laue.end());
    const IndexRotation inversion{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    tried.erase(std::remove(tried.begin(), tried.end(), inversion), tried.end());
    tried.push_back(inversion);
    const double limit = maxS * (1 + 1e-12);
    const double candidates = 4 * limit * limit * (1 + 1e-9);
    for (int64_t h = first[0]; h <= reach[0]; ++h) {
        for (int64_t k = first[1]; k <= reach[1]; ++k) {
            if (h < 0 && k < 0) {
                continue;
            }
            for (int64_t l = first[2]; l <= reach[2]; ++l) {
                if ((h == 0 && k == 0 && l == 0) || (l < 0 && (h < 0 || k < 0))) {
                    continue;
                }
                const Miller m{h, k, l};
                if (squaredInverseSpacing(g, m) > candidates) {
                    continue;
                }
                // The rotation that found a better member is tried first next
                // time: neighbouring candidates mostly fall to the same one.
                bool representative = true;
                for (size_t r = 0; r < tried.size(); ++r) {
                    if (preferred(rotate(tried[r], m), m)) {
                        std::rotate(tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(r),
                                    tried.begin() + static_cast<std::ptrdiff_t>(r) + 1);
                        representative = false;
                        break;
                    }
                }
                if (!representative) {
                    continue;
                }
                // The multiplicity is the group's order over the rotations that
                // keep the representative; s and d are those of the member
                // first by (s, h, k, l), as a list of every reflection would
                // meet the family.
                int keeping = 0;
                double q = squaredInverseSpacing(g, m);
                for (const IndexRotation& r : laue) {
                    const Miller image = rotate(r, m);
                    keeping += keyOf(image) == keyOf(m);
                    q = std::min(q, squaredInverseSpacing(g, image));
                }
                const double s = std::sqrt(q) / 2;
                if (s <= limit) {
                    families.push_back(
                        {m, 1 / std::sqrt(q), s, static_cast<int>(laue.size()) / keeping});
                }
            }
        }
    }
    std::sort(families.begin(), families.end(),
              [](const ReflectionFamily& p, const ReflectionFamily& q) {
                  return p.s != q.s ? p.s < q.s : preferred(p.representative, q.representative);
              });
    // Families of one spacing (to rounding: (3 0 0) and (2 2 1)) in the
    // order of their representatives.
    for (size_t i = 0; i < families.size();) {
        size_t j = i + 1;
        while (j < families.size() && families[j].s - families[i].s <= 1e-12 * families[i].s) {
            ++j;
        }
        std::sort(families.begin() + static_cast<std::ptrdiff_t>(i),
                  families.begin() + static_cast<std::ptrdiff_t>(j),
                  [](const ReflectionFamily& p, const ReflectionFamily& q) {
                      return preferred(p.representative, q.representative);
                  });
        i = j;
    }
    return families;
}

std::vector<Miller> familyMembers(const Miller& hkl, const std::vector<IndexRotation>& rotations) {
    std::vector<Miller> members;
    for (const IndexRotation& r : laueGroup(rotations)) {
        members.push_back(rotate(r, hkl));
    }
    std::sort(members.begin(), members.end(),
              [](const Miller& p, const Miller& q) { return keyOf(p) > keyOf(q); });
    members.erase(
        std::unique(members.begin(), members.end(),
                    [](const Miller& p, const Miller& q) { return keyOf(p) == keyOf(q); }),
        members.end());
    return members;
}

std::vector<PowderLine> powderPattern(const std::vector<ReflectionFamily>& families,
                                      const std::vector<double>& squaredModulus,
                                      double wavelength) {
    std::vector<PowderLine> lines;
    double strongest = 0;
    for (size_t i = 0; i < families.size() && i < squaredModulus.size(); ++i) {
        const double sinTheta = wavelength / (2 * families[i].d);
        if (!(sinTheta > 0 &&
              sinTheta < 1)) { // at 2 theta = 180 degrees the Lorentz factor diverges
            continue;
        }
        const double theta = std::asin(sinTheta);
        const double cos2 = std::cos(2 * theta);
        const double lp = (1 + cos2 * cos2) / (sinTheta * sinTheta * std::cos(theta));
        PowderLine line;
        line.family = static_cast<int>(i);
        line.twoTheta = 2 * theta;
        line.absolute = families[i].multiplicity * squaredModulus[i] * lp;
        strongest = std::max(strongest, line.absolute);
        lines.push_back(line);
    }
    for (PowderLine& line : lines) {
        line.intensity = strongest > 0 ? 100 * line.absolute / strongest : 0;
    }
    return lines;
}

std::vector<CoincidentLine> coincidentLines(const std::vector<ReflectionFamily>& families,
                                            const std::vector<double>& intensity) {
    std::vector<CoincidentLine> lines;
    double strongest = 0;
    for (std::size_t i = 0; i < families.size();) {
        CoincidentLine line;
        line.first = i;
        double sum = 0;
        for (; i < families.size() && std::fabs(families[i].d - families[line.first].d) <=
                                          COINCIDENT_SPACING * families[line.first].d;
             ++i) {
            line.multiplicity += families[i].multiplicity;
            sum += i < intensity.size() ? intensity[i] : 0;
        }
        line.count = i - line.first;
        line.intensity = sum;
        strongest = std::max(strongest, sum);
        lines.push_back(line);
    }
    for (CoincidentLine& line : lines) {
        line.intensity = strongest > 0 ? 100 * line.intensity / strongest : 0;
    }
    return lines;
}

std::optional<DoubletComponent> secondComponent(double d, double intensity, double wavelength,
                                                double ratio) {
    const double sinTheta = wavelength / (2 * d);
    if (!(sinTheta > 0 && sinTheta < 1)) {
        return std::nullopt;
    }
    return DoubletComponent{2 * std::asin(sinTheta), intensity * ratio};
}

int laueOrder(const std::vector<IndexRotation>& rotations) {
    return static_cast<int>(laueGroup(rotations).size());
}

} // namespace xtalyx
