#include <gemmi/symmetry.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "structure/structure.h"

using namespace xtalyx;

namespace {

SpaceGroup group(const std::string& text) {
    Outcome<SpaceGroup> g = lookUpSpaceGroup(text);
    EXPECT_TRUE(g.ok()) << text << ": " << g.error();
    return g.ok() ? *g : SpaceGroup{};
}

} // namespace

// Symbols and numbers as users write them, with gemmi's names of the
// settings (python3: gemmi.find_spacegroup_by_name(text).xhm(), .hall).
TEST(SpaceGroupLookUp, NumbersSymbolsAndSettings) {
    struct Case {
        const char* text;
        int number;
        const char* hermannMauguin;
        const char* hall;
        int order; // operations in the cell, centring included
    } cases[] = {
        {"227", 227, "F d -3 m:1", "F 4d 2 3 -1d", 192},
        {"Fd-3m", 227, "F d -3 m:1", "F 4d 2 3 -1d", 192},
        {"F d -3 m:2", 227, "F d -3 m:2", "-F 4vw 2vw 3", 192},
        {"P 63 m c", 186, "P 63 m c", "P 6c -2c", 12},
        {"P63mc", 186, "P 63 m c", "P 6c -2c", 12},
        {"R-3c", 167, "R -3 c:H", "-R 3 2\"c", 36},
        {"R -3 c:R", 167, "R -3 c:R", "-P 3* 2n", 12},
        {"167", 167, "R -3 c:H", "-R 3 2\"c", 36},
        {"P3221", 154, "P 32 2 1", "P 32 2\"", 6},
        {"P42/mnm", 136, "P 42/m n m", "-P 4n 2n", 16},
        {"P21/c", 14, "P 1 21/c 1", "-P 2ybc", 4},
        {"-P 4 2 3", 221, "P m -3 m", "-P 4 2 3", 48},
        {" -F  4vw 2vw 3", 227, "F d -3 m:2", "-F 4vw 2vw 3", 192},
        {"  F -4 3 m ", 216, "F -4 3 m", "F -4 2 3", 96},
    };
    for (const Case& c : cases) {
        const SpaceGroup g = group(c.text);
        EXPECT_EQ(g.number, c.number) << c.text;
        EXPECT_EQ(g.hermannMauguin, c.hermannMauguin) << c.text;
        EXPECT_EQ(g.hall, c.hall) << c.text;
        EXPECT_EQ(cellOperations(g).size(), static_cast<size_t>(c.order)) << c.text;
        EXPECT_EQ(operationText(cellOperations(g)[0]), "x,y,z") << c.text;
    }
}

TEST(SpaceGroupLookUp, RhombohedralAxesFromTheCellAngles) {
    CellParameters rhombohedral{5.13, 5.13, 5.13, 55.3, 55.3, 55.3};
    CellParameters hexagonal{4.76, 4.76, 12.99, 90, 90, 120};
    EXPECT_EQ(spaceGroupByName("R -3 c", rhombohedral)->hermannMauguin, "R -3 c:R");
    EXPECT_EQ(spaceGroupByName("R -3 c", hexagonal)->hermannMauguin, "R -3 c:H");
    EXPECT_EQ(crystalSystemOf(*spaceGroupByName("R -3 c", rhombohedral)), CrystalSystem::Trigonal);
    EXPECT_EQ(crystalSystemOf(*spaceGroupByName("R -3 c", hexagonal)), CrystalSystem::Hexagonal);
    EXPECT_EQ(crystalSystemOf(group("P3221")), CrystalSystem::Hexagonal);
    EXPECT_EQ(crystalSystemOf(group("P 63 m c")), CrystalSystem::Hexagonal);
    EXPECT_EQ(crystalSystemOf(group("P42/mnm")), CrystalSystem::Tetragonal);
    EXPECT_EQ(crystalSystemOf(group("Pnma")), CrystalSystem::Orthorhombic);
    EXPECT_EQ(crystalSystemOf(group("P21/c")), CrystalSystem::Monoclinic);
    EXPECT_EQ(crystalSystemOf(group("P-1")), CrystalSystem::Triclinic);
    EXPECT_EQ(crystalSystemOf(group("Im-3m")), CrystalSystem::Cubic);
}

TEST(SpaceGroupLookUp, OperationsInAnyOrderFindTheirGroup) {
    const Outcome<SpaceGroup> g = spaceGroupFromOperations(
        {"-x,-y,z+1/2", "x,y,z", "-y,x-y,z", "x-y,x,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2",
         "y,x,z+1/2", "x,x-y,z", "x-y,-y,z+1/2", "-y,-x,z", "-x,-x+y,z+1/2", "-x+y,y,z"});
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->number, 186);
    EXPECT_EQ(operationText(g->operations[0]), "x,y,z");
    const Outcome<SpaceGroup> centred = spaceGroupFromOperations(
        {"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z+1/2", "-x+1/2,-y+1/2,-z+1/2"});
    ASSERT_TRUE(centred.ok()) << centred.error();
    EXPECT_EQ(centred->hermannMauguin, "I -1");
    EXPECT_EQ(centred->centring.size(), 2u);
}

TEST(SpaceGroupLookUp, ErrorsSayWhatIsWrong) {
    struct Case {
        Outcome<SpaceGroup> outcome;
        const char* message;
    } cases[] = {
        {spaceGroupByNumber(231), "no space group has the number 231 (1 to 230)"},
        {spaceGroupByName("P 7"), "unknown Hermann-Mauguin symbol 'P 7'"},
        {spaceGroupByHall("-Q 9"), "unknown Hall symbol '-Q 9'"},
        {lookUpSpaceGroup("Fd-4m"), "unknown space group 'Fd-4m'"},
        {lookUpSpaceGroup("0"), "no space group has the number 0 (1 to 230)"},
        {spaceGroupFromOperations({"-x,-y,-z"}), "the operations lack the identity x,y,z"},
        {spaceGroupFromOperations({"x,y,z", "x,q,z"}), "cannot read the operation 'x,q,z'"},
        {spaceGroupFromOperations({"x,y,z", "x,x,z"}), "'x,x,z' is no crystallographic operation"},
        {spaceGroupFromOperations({"x,y,z", "x/2,y,z"}),
         "'x/2,y,z' is no crystallographic operation"},
        {spaceGroupFromOperations({"x,y,z", "-y,x,z"}),
         "the operations match no space group in any tabulated setting"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.outcome.ok()) << c.message;
        EXPECT_EQ(c.outcome.error(), c.message);
    }
}

// General reflection conditions (International Tables Vol. A): Fd-3m h k l
// all odd or all even with h + k + l = 4n for the even ones; P63mc 0 0 l:
// l = 2n; P3221 0 0 l: l = 3n.
TEST(ReflectionVerdicts, ForbiddenByTheGeneralConditions) {
    const SpaceGroup fd3m = group("Fd-3m");
    EXPECT_TRUE(systematicallyAbsent(fd3m, 2, 0, 0));
    EXPECT_FALSE(systematicallyAbsent(fd3m, 2, 2, 2)); // zero only by the atom positions
    EXPECT_FALSE(systematicallyAbsent(fd3m, 1, 1, 1));
    EXPECT_FALSE(systematicallyAbsent(fd3m, 4, 0, 0));
    EXPECT_TRUE(systematicallyAbsent(fd3m, 1, 1, 0));
    EXPECT_TRUE(systematicallyAbsent(fd3m, 4, 2, 0)); // hk0: h + k = 4n
    const SpaceGroup p63mc = group("P 63 m c");
    const SpaceGroup p3221 = group("P3221");
    for (int l = -7; l <= 7; ++l) {
        EXPECT_EQ(systematicallyAbsent(p63mc, 0, 0, l), l % 2 != 0) << l;
        EXPECT_EQ(systematicallyAbsent(p3221, 0, 0, l), l % 3 != 0) << l;
    }
    EXPECT_FALSE(systematicallyAbsent(p63mc, 1, 0, 1));
    EXPECT_FALSE(systematicallyAbsent(p3221, 1, 0, 1));
}

// Every setting of gemmi's table against gemmi's own verdicts.
TEST(ReflectionVerdicts, AgreeWithGemmiInEverySetting) {
    for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
        const Outcome<SpaceGroup> ours = spaceGroupByHall(entry.hall);
        ASSERT_TRUE(ours) << entry.hall;
        const gemmi::GroupOps reference = entry.operations();
        for (int h = -3; h <= 3; ++h) {
            for (int k = -3; k <= 3; ++k) {
                for (int l = -3; l <= 3; ++l) {
                    ASSERT_EQ(systematicallyAbsent(*ours, h, k, l),
                              reference.is_systematically_absent({{h, k, l}}))
                        << entry.xhm() << " (" << h << " " << k << " " << l << ")";
                }
            }
        }
    }
}

// Indices at the ends of 64 bits keep exact verdicts (Fd-3m h 0 0: h = 4n).
TEST(ReflectionVerdicts, LargestIndices) {
    const SpaceGroup fd3m = group("Fd-3m");
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();  // odd
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min(); // -2^63 = 4n
    EXPECT_TRUE(systematicallyAbsent(fd3m, largest, 0, 0));
    EXPECT_FALSE(systematicallyAbsent(fd3m, smallest, 0, 0));
    EXPECT_FALSE(systematicallyAbsent(fd3m, 0, smallest, smallest));
    EXPECT_TRUE(systematicallyAbsent(fd3m, smallest + 2, 0, 0));         // 4n + 2
    EXPECT_FALSE(systematicallyAbsent(fd3m, largest, largest, largest)); // all odd
    EXPECT_TRUE(systematicallyAbsent(fd3m, largest, largest, 0));
}

// Obverse rhombohedral to hexagonal indices: h_H = h - k, k_H = k - l,
// l_H = h + k + l (International Tables Vol. A, Table 5.1.3.1).
TEST(ReflectionVerdicts, HexagonalAndRhombohedralAxesOfR3cAgree) {
    const SpaceGroup hexagonal = group("R -3 c:H");
    const SpaceGroup rhombohedral = group("R -3 c:R");
    int absent = 0;
    for (int h = -4; h <= 4; ++h) {
        for (int k = -4; k <= 4; ++k) {
            for (int l = -4; l <= 4; ++l) {
                const bool r = systematicallyAbsent(rhombohedral, h, k, l);
                EXPECT_EQ(r, systematicallyAbsent(hexagonal, h - k, k - l, h + k + l))
                    << h << " " << k << " " << l;
                absent += r;
            }
        }
    }
    // (1 1 1)_R = (0 0 3)_H: c glide, l = 6n for 0 0 l; (2 2 2)_R = (0 0 6)_H allowed.
    EXPECT_TRUE(systematicallyAbsent(rhombohedral, 1, 1, 1));
    EXPECT_FALSE(systematicallyAbsent(rhombohedral, 2, 2, 2));
    EXPECT_TRUE(systematicallyAbsent(hexagonal, 1, 0, 0)); // -h + k + l = 3n fails
    EXPECT_EQ(absent, 100); // python3: the same loop over gemmi's GroupOps
}

TEST(Expansion, SpecialPositionsCountOnce) {
    const CellParameters cubic{5.431020511, 5.431020511, 5.431020511, 90, 90, 90};
    Outcome<Structure> si = makeStructure("Si", cubic, group("F d -3 m:2"),
                                          {{"si", "Si1", 0.125, 0.125, 0.125, 1, 0.46}});
    ASSERT_TRUE(si.ok()) << si.error();
    EXPECT_EQ(si->cellAtoms.size(), 8u);
    EXPECT_EQ(si->sites[0].element, "Si");
    EXPECT_EQ(si->system, CrystalSystem::Cubic);
    for (const Site& atom : si->cellAtoms) {
        for (double x : {atom.x, atom.y, atom.z}) {
            EXPECT_GE(x, 0);
            EXPECT_LT(x, 1);
        }
    }
    // A site typed a little off its special position still merges.
    const CellParameters hexagonal{3.2498, 3.2498, 5.2066, 90, 90, 120};
    Outcome<Structure> zno = makeStructure(
        "ZnO", hexagonal, group("P 63 m c"),
        {{"Zn", "Zn", 0.3333, 0.6667, 0, 1, 0.5}, {"O", "O", 0.3333, 0.6667, 0.3819, 1, 0.5}});
    ASSERT_TRUE(zno.ok()) << zno.error();
    EXPECT_EQ(zno->cellAtoms.size(), 4u);
    EXPECT_EQ(chemicalFormula(zno->cellAtoms), "O2 Zn2");
    // A general position in a skewed cell: every image distinct.
    const CellParameters triclinic{5, 6, 7, 70, 80, 100};
    Outcome<Structure> general =
        makeStructure("x", triclinic, group("P-1"), {{"O", "O1", 0.1, 0.2, 0.3, 1, 0}});
    ASSERT_TRUE(general.ok());
    EXPECT_EQ(general->cellAtoms.size(), 2u);
    EXPECT_NEAR(general->cellAtoms[1].x, 0.9, 1e-12);
    // On the inversion centre at 1/2 0 0: one atom.
    Outcome<Structure> centre =
        makeStructure("x", triclinic, group("P-1"), {{"O", "O1", 0.5, 0, 1, 1, 0}});
    ASSERT_TRUE(centre.ok());
    ASSERT_EQ(centre->cellAtoms.size(), 1u);
    EXPECT_EQ(centre->cellAtoms[0].z, 0);
}

TEST(Expansion, BadPartsAreRefused) {
    const CellParameters cubic{4, 4, 4, 90, 90, 90};
    const SpaceGroup p1 = group("P1");
    struct Case {
        CellParameters cell;
        Site site;
        const char* message;
    } cases[] = {
        {cubic, {"Xy", "A1", 0, 0, 0, 1, 0}, "site A1: 'Xy' is no element"},
        {cubic, {"Fe", "A1", 0, 0, 0, 0, 0}, "site A1: the occupancy must lie in (0, 1]"},
        {cubic,
         {"Fe", "A1", NAN, 0, 0, 1, 0},
         "site A1: the fractional coordinates must be numbers from -1000000 to 1000000"},
        {cubic,
         {"Fe", "A1", 0, 0, 0, 1, -1},
         "site A1: B must be a number from 0 to 10000 Angstrom^2"},
        {{4, 0, 4, 90, 90, 90},
         {"Fe", "A1", 0, 0, 0, 1, 0},
         "cell lengths must lie between 0.001 and 10000 A"},
    };
    for (const Case& c : cases) {
        Outcome<Structure> s = makeStructure("x", c.cell, p1, {c.site});
        ASSERT_FALSE(s.ok()) << c.message;
        EXPECT_EQ(s.error(), c.message);
    }
}

// U*' = R U* R^T for the images of a general position in P 4/m (a = b): the
// four-fold x,y,z -> -y,x,z gives U'11 = U22, U'22 = U11, U'12 = -U12,
// U'13 = -U23, U'23 = U13; the inversion keeps U; the mirror z -> -z
// reverses U13 and U23 (Grosse-Kunstleve & Adams, J. Appl. Cryst. 35 (2002) 477).
TEST(Expansion, AnisotropicUGoesWithEachImage) {
    Site site{"Fe", "Fe1", 0.11, 0.23, 0.31, 1, 1};
    site.anisotropic = true;
    site.u = {0.010, 0.020, 0.030, 0.002, 0.003, 0.004};
    Outcome<Structure> s =
        makeStructure("x", {5, 5, 7, 90, 90, 90}, group("P 4/m"), std::vector<Site>{site});
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_EQ(s->cellAtoms.size(), 8u);
    const std::vector<SymmetryOperation> ops = cellOperations(s->spaceGroup);
    const struct {
        const char* operation;
        std::array<double, 6> u;
    } cases[] = {
        {"x,y,z", {0.010, 0.020, 0.030, 0.002, 0.003, 0.004}},
        {"-y,x,z", {0.020, 0.010, 0.030, -0.002, -0.004, 0.003}},
        {"-x,-y,z", {0.010, 0.020, 0.030, 0.002, -0.003, -0.004}},
        {"-x,-y,-z", {0.010, 0.020, 0.030, 0.002, 0.003, 0.004}},
        {"x,y,-z", {0.010, 0.020, 0.030, 0.002, -0.003, -0.004}},
    };
    for (const auto& c : cases) {
        const auto atom =
            std::find_if(s->cellAtoms.begin(), s->cellAtoms.end(), [&](const Site& a) {
                return operationText(ops[static_cast<size_t>(a.operation)]) == c.operation;
            });
        ASSERT_NE(atom, s->cellAtoms.end()) << c.operation;
        EXPECT_EQ(atom->site, 0);
        EXPECT_TRUE(atom->anisotropic);
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_NEAR(atom->u[k], c.u[k], 1e-15) << c.operation << " U" << k;
        }
    }
    // An ellipsoid that is none, and an isotropic site beside it.
    site.u = {0.01, 0.01, 0.01, 0.02, 0, 0};
    Outcome<Structure> flat =
        makeStructure("x", {5, 5, 7, 90, 90, 90}, group("P1"), std::vector<Site>{site});
    ASSERT_FALSE(flat.ok());
    EXPECT_EQ(flat.error(), "site Fe1: the anisotropic U is not positive definite (or U_ij "
                            "beyond 100 Angstrom^2)");
}

TEST(Formula, HillOrderAndFractions) {
    auto atoms = [](std::vector<std::pair<const char*, double>> list) {
        std::vector<Site> sites;
        for (const auto& [element, occupancy] : list) {
            Site s;
            s.element = element;
            s.occupancy = occupancy;
            sites.push_back(s);
        }
        return sites;
    };
    EXPECT_EQ(chemicalFormula(atoms({{"Si", 1}, {"Si", 1}})), "Si2");
    EXPECT_EQ(chemicalFormula(atoms({{"O", 1}, {"Ti", 1}, {"O", 1}, {"Sr", 1}, {"O", 1}})),
              "O3 Sr Ti");
    EXPECT_EQ(chemicalFormula(atoms({{"O", 1}, {"H", 1}, {"C", 1}, {"N", 1}, {"H", 1}})),
              "C H2 N O");
    EXPECT_EQ(chemicalFormula(atoms({{"Fe", 0.5}, {"Fe", 0.25}, {"O", 1}})), "Fe0.75 O");
}

// rho = sum of the atoms' masses / (N_A V), with the standard atomic weight
// of Si, 28.085 (IUPAC CIAAW 2013).
TEST(Density, SiliconFromItsCell) {
    const double a = 5.431020511;
    Outcome<Structure> si = makeStructure("Si", {a, a, a, 90, 90, 90}, group("Fd-3m"),
                                          {{"Si", "Si", 0, 0, 0, 1, 0.46}});
    ASSERT_TRUE(si.ok());
    const double expected = 8 * 28.085 / (6.02214076e23 * a * a * a * 1e-24);
    EXPECT_NEAR(density(*si), expected, 2e-4 * expected);
    EXPECT_NEAR(density(*si), 2.3290, 0.0005); // CRC Handbook, 97th ed.
}
