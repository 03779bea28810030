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

// Lines of a powder pattern against an independent key of the spacing: a cubic
// cell's d = a / sqrt(h^2 + k^2 + l^2), so families of one N = h^2 + k^2 + l^2
// make one line, (5 1 1) with (3 3 3), (3 0 0) with (2 2 1); on hexagonal axes
// 1/d^2 = 4 (h^2 + hk + k^2) / (3 a^2) + l^2 / c^2, and with the point group -3
// (1 0 1) and (0 1 1), two families, make one line. No two lines share a key.
TEST(CoincidentLines, FamiliesOfOneSpacingMakeOneLine) {
    auto cubic = makeCell(CrystalSystem::Cubic, {5.43, 5.43, 5.43, 90, 90, 90});
    auto hex = makeCell(CrystalSystem::Hexagonal, {3.25, 3.25, 5.21, 90, 90, 120});
    ASSERT_TRUE(cubic && hex);
    const std::vector<IndexRotation> threeBar =
        closure({{{{0, 1, 0}, {-1, -1, 0}, {0, 0, 1}}}, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}});
    using SpacingKey = std::pair<int64_t, int64_t>;
    const struct {
        const char* what;
        std::vector<ReflectionFamily> families;
        SpacingKey (*key)(const Miller&);
        Miller together[2]; // two families of one line
        int multiplicity;   // of that line
    } cases[] = {
        {"cubic 511/333",
         reflectionFamilies(*cubic, 0.6, cubicHolohedry()),
         [](const Miller& m) {
             return SpacingKey{m.h * m.h + m.k * m.k + m.l * m.l, 0};
         },
         {{5, 1, 1}, {3, 3, 3}},
         32},
        {"cubic 300/221",
         reflectionFamilies(*cubic, 0.6, cubicHolohedry()),
         [](const Miller& m) {
             return SpacingKey{m.h * m.h + m.k * m.k + m.l * m.l, 0};
         },
         {{3, 0, 0}, {2, 2, 1}},
         30},
        {"hexagonal 101/011",
         reflectionFamilies(*hex, 0.5, threeBar),
         [](const Miller& m) {
             return SpacingKey{m.h * m.h + m.h * m.k + m.k * m.k, m.l * m.l};
         },
         {{1, 0, 1}, {0, 1, 1}},
         12},
    };
    for (const auto& c : cases) {
        const std::vector<CoincidentLine> lines = coincidentLines(c.families, {});
        std::set<SpacingKey> keys;
        int multiplicities = 0, found = 0;
        std::size_t next = 0;
        for (const CoincidentLine& line : lines) {
            EXPECT_EQ(line.first, next) << c.what;
            next = line.first + line.count;
            const SpacingKey key = c.key(c.families[line.first].representative);
            EXPECT_TRUE(keys.insert(key).second) << c.what << ": a key in two lines";
            int m = 0, named = 0;
            for (std::size_t i = line.first; i < next; ++i) {
                const Miller& r = c.families[i].representative;
                EXPECT_EQ(c.key(r), key) << c.what << ": " << r.h << " " << r.k << " " << r.l;
                m += c.families[i].multiplicity;
                for (const Miller& t : c.together) {
                    named += r.h == t.h && r.k == t.k && r.l == t.l;
                }
            }
            EXPECT_EQ(line.multiplicity, m) << c.what;
            EXPECT_EQ(line.intensity, 0) << c.what;
            if (named > 0) {
                EXPECT_EQ(named, 2) << c.what;
                EXPECT_EQ(line.multiplicity, c.multiplicity) << c.what;
                ++found;
            }
            multiplicities += line.multiplicity;
        }
        EXPECT_EQ(next, c.families.size()) << c.what;
        EXPECT_EQ(found, 1) << c.what;
        int all = 0;
        for (const ReflectionFamily& f : c.families) {
            all += f.multiplicity;
        }
        EXPECT_EQ(multiplicities, all) << c.what;
    }
}

// Spacings within COINCIDENT_SPACING of the first family's make one line, those
// beyond it another; the intensities are summed and scaled to a strongest 100.
TEST(CoincidentLines, ToleranceAndSummedIntensities) {
    const double d = 2;
    const std::vector<ReflectionFamily> families{{{1, 0, 0}, d, 1 / (2 * d), 6},
                                                 {{0, 1, 0}, d * (1 + 5e-10), 0, 2},
                                                 {{0, 0, 1}, d * (1 + 2e-9), 0, 4}};
    const struct {
        std::vector<double> intensity;
        std::vector<double> lines; // expected intensities of the two lines
    } cases[] = {{{30, 10, 80}, {50, 100}}, {{90, 10, 50}, {100, 50}}, {{0, 0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        const std::vector<CoincidentLine> lines = coincidentLines(families, c.intensity);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].first, 0u);
        EXPECT_EQ(lines[0].count, 2u);
        EXPECT_EQ(lines[0].multiplicity, 8);
        EXPECT_EQ(lines[1].first, 2u);
        EXPECT_EQ(lines[1].count, 1u);
        EXPECT_EQ(lines[1].multiplicity, 4);
        EXPECT_DOUBLE_EQ(lines[0].intensity, c.lines[0]);
        EXPECT_DOUBLE_EQ(lines[1].intensity, c.lines[1]);
    }
    EXPECT_TRUE(coincidentLines({}, {}).empty());
}

// The second line of a doublet by Bragg's law, lambda = 2 d sin(theta): none
// where lambda reaches 2 d (2 theta = 180 degrees) or beyond.
TEST(CoincidentLines, SecondComponentOfADoublet) {
    const std::optional<DoubletComponent> a = secondComponent(2, 80, 1.54439, 0.5);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->twoTheta, 2 * std::asin(1.54439 / 4), 1e-15);
    EXPECT_DOUBLE_EQ(a->intensity, 40);
    EXPECT_FALSE(secondComponent(2, 80, 4, 0.5));
    EXPECT_FALSE(secondComponent(2, 80, 5, 0.5));
}

} // namespace
