#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "cell/cell.h"
#include "diffraction/fixture.h"
#include "diffraction/reflections.h"
#include "diffraction/structure_factor.h"

using namespace xtalyx;

namespace {

using Key = std::tuple<int, int, int>;

// The closure of generators acting on (h k l).
std::vector<IndexRotation> closure(const std::vector<IndexRotation>& generators) {
    auto product = [](const IndexRotation& a, const IndexRotation& b) {
        IndexRotation c{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                for (int k = 0; k < 3; ++k) {
                    c[i][j] += a[i][k] * b[k][j];
                }
            }
        }
        return c;
    };
    std::vector<IndexRotation> group{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    for (size_t i = 0; i < group.size(); ++i) {
        for (const IndexRotation& g : generators) {
            const IndexRotation p = product(group[i], g);
            if (std::find(group.begin(), group.end(), p) == group.end()) {
                group.push_back(p);
            }
        }
    }
    return group;
}

// m-3m: a four-fold about c, a three-fold along [111], the inversion.
std::vector<IndexRotation> cubicHolohedry() {
    return closure({{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
                    {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
                    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}});
}

// 6/mmm on hexagonal (h k l): the six-fold (h k l) -> (h+k, -h, l), the
// mirror exchanging h and k, the inversion.
std::vector<IndexRotation> hexagonalHolohedry() {
    return closure({{{{1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
                    {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
                    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}});
}

int multiplicityOf(const std::vector<ReflectionFamily>& families,
                   const std::vector<IndexRotation>& rotations, Miller m) {
    for (const ReflectionFamily& f : families) {
        for (const Miller& x : familyMembers(f.representative, rotations)) {
            if (x.h == m.h && x.k == m.k && x.l == m.l) {
                return f.representative.h == m.h && f.representative.k == m.k &&
                               f.representative.l == m.l
                           ? f.multiplicity
                           : -f.multiplicity; // found, but not as representative
            }
        }
    }
    return 0;
}

TEST(ReflectionFamilies, MultiplicitiesOfCubicAndHexagonalHolohedries) {
    ASSERT_EQ(cubicHolohedry().size(), 48u);
    ASSERT_EQ(hexagonalHolohedry().size(), 24u);
    auto cubic = makeCell(CrystalSystem::Cubic, {5.43, 5.43, 5.43, 90, 90, 90});
    auto hex = makeCell(CrystalSystem::Hexagonal, {3.25, 3.25, 5.21, 90, 90, 120});
    ASSERT_TRUE(cubic && hex);
    const auto c = reflectionFamilies(*cubic, 0.5, cubicHolohedry());
    const auto h = reflectionFamilies(*hex, 0.5, hexagonalHolohedry());
    const std::vector<IndexRotation> m3m = cubicHolohedry(), six = hexagonalHolohedry();
    const struct {
        const std::vector<ReflectionFamily>& families;
        const std::vector<IndexRotation>& rotations;
        Miller hkl;
        int multiplicity;
    } cases[] = {{c, m3m, {1, 1, 1}, 8},  {c, m3m, {2, 0, 0}, 6},  {c, m3m, {2, 2, 0}, 12},
                 {c, m3m, {3, 1, 1}, 24}, {c, m3m, {3, 2, 1}, 48}, {h, six, {1, 0, 0}, 6},
                 {h, six, {0, 0, 2}, 2},  {h, six, {1, 0, 1}, 12}, {h, six, {1, 1, 0}, 6},
                 {h, six, {2, 1, 1}, 24}};
    for (const auto& x : cases) {
        EXPECT_EQ(multiplicityOf(x.families, x.rotations, x.hkl), x.multiplicity)
            << x.hkl.h << " " << x.hkl.k << " " << x.hkl.l;
    }
    // Every reflection within the limit belongs to exactly one family, and
    // with only the identity the families are the Friedel pairs.
    std::set<Key> all;
    for (const ReflectionEntry& e : reflectionsWithin(*hex, 0.5)) {
        all.insert({int(e.hkl.h), int(e.hkl.k), int(e.hkl.l)});
        EXPECT_LE(e.s, 0.5);
    }
    std::set<Key> members;
    for (const ReflectionFamily& f : h) {
        for (const Miller& x : familyMembers(f.representative, six)) {
            EXPECT_TRUE(members.insert({int(x.h), int(x.k), int(x.l)}).second);
        }
        EXPECT_EQ(static_cast<size_t>(f.multiplicity), familyMembers(f.representative, six).size());
    }
    EXPECT_EQ(members, all);
    EXPECT_EQ(reflectionFamilies(*hex, 0.5, {}).size() * 2, all.size());
}

// The reach of the enumeration on a skew cell: a brute-force count over a
// generous box finds no reflection the bounds missed.
TEST(ReflectionFamilies, EnumerationReachesEveryReflectionOfATriclinicCell) {
    auto cell = makeCell(CrystalSystem::Triclinic, {4.1, 5.3, 6.7, 71, 103, 117});
    ASSERT_TRUE(cell);
    const double maxS = 0.45;
    size_t count = 0;
    for (int h = -15; h <= 15; ++h) {
        for (int k = -15; k <= 15; ++k) {
            for (int l = -15; l <= 15; ++l) {
                if ((h || k || l) && 1 / (2 * spacing(*cell, Miller{h, k, l})) <= maxS) {
                    ++count;
                }
            }
        }
    }
    EXPECT_EQ(reflectionsWithin(*cell, maxS).size(), count);
}

// Silicon at Cu-Kalfa1 against powder_si.py (gemmi's Fd-3m operations for the
// families, numpy's |F|^2): multiplicities equal, intensities within 1 of 100.
TEST(PowderPattern, SiliconMatchesTheIndependentPattern) {
    const auto crystals = fixture::read(XTALYX_STRUCTURE_FACTORS, XTALYX_ATOMSF_PATH);
    ASSERT_FALSE(crystals.empty());
    const fixture::Crystal& si = crystals.front();
    ASSERT_EQ(si.name, "Si-Cu-Kalfa1");
    auto cell = makeCell(CrystalSystem::Cubic, si.parameters);
    ASSERT_TRUE(cell);
    const auto families = reflectionFamilies(*cell, 0.64, cubicHolohedry());
    std::vector<double> f2;
    for (const ReflectionFamily& f : families) {
        f2.push_back(std::norm(structureFactor(si.contents, f.representative, f.s).fh));
    }
    const auto lines = powderPattern(families, f2, si.wavelength);
    ASSERT_EQ(lines.size(), families.size());

    std::ifstream in(XTALYX_POWDER_SI);
    std::string text;
    size_t i = 0;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream w(text);
        Miller m;
        int multiplicity;
        double twoTheta, intensity;
        w >> m.h >> m.k >> m.l >> multiplicity >> twoTheta >> intensity;
        // Families of one spacing may come in either order: find it by its representative.
        auto line = std::find_if(lines.begin(), lines.end(), [&](const PowderLine& p) {
            const Miller& r = families[static_cast<size_t>(p.family)].representative;
            return r.h == m.h && r.k == m.k && r.l == m.l;
        });
        ASSERT_NE(line, lines.end()) << text;
        EXPECT_EQ(families[static_cast<size_t>(line->family)].multiplicity, multiplicity) << text;
        EXPECT_NEAR(line->twoTheta * 180 / M_PI, twoTheta, 1e-9) << text;
        EXPECT_NEAR(line->intensity, intensity, 1.0) << text;
        ++i;
    }
    EXPECT_EQ(i, lines.size());
}

} // namespace
