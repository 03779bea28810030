#include <gtest/gtest.h>

#include <cmath>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

struct SystemCase {
    CrystalSystem system;
    double free[6];
    double volume;      // gemmi.UnitCell(a, b, c, alpha, beta, gamma).volume
    double d123, d2m11; // .calculate_d([1, 2, 3]), .calculate_d([2, -1, 1])
};

// Expected values from python3-gemmi 0.5.7, e.g.
//   gemmi.UnitCell(4.9134, 4.9134, 5.4052, 90, 90, 120).calculate_d([1, 2, 3])
const SystemCase SYSTEMS[] = {
    {CrystalSystem::Cubic, {5.4309}, 160.18262942562902, 1.4514690787021856, 2.2171556406801938},
    {CrystalSystem::Tetragonal,
     {4.5937, 2.9587},
     62.434723178803,
     0.8890887745687127,
     1.6874706544946747},
    {CrystalSystem::Orthorhombic,
     {4.76, 10.22, 5.99},
     291.396728,
     1.7322227969446276,
     2.161759660336707},
    {CrystalSystem::Hexagonal,
     {4.9134, 5.4052},
     113.00733747372153,
     1.1998155979311116,
     2.2365299158015985},
    {CrystalSystem::Monoclinic,
     {5.1, 6.2, 7.3, 103.5},
     224.44825924571407,
     1.6882852259165138,
     2.372249180747956},
    {CrystalSystem::Trigonal, {5.1, 55.3}, 83.55388921394277, 1.5926121234836859, 1.50665963774762},
    {CrystalSystem::Triclinic,
     {4.1, 5.2, 6.3, 81.2, 97.4, 101.9},
     129.22378364353077,
     1.4638431048356295,
     1.8160206016819262},
};

TEST(Cell, SevenSystemsAgainstGemmi) {
    for (const SystemCase& c : SYSTEMS) {
        const CellParameters p = parametersFromFree(c.system, c.free);
        EXPECT_EQ(checkCell(p), "") << crystalSystemName(c.system);
        const Outcome<Cell> cell = makeCell(c.system, p);
        ASSERT_TRUE(cell.ok()) << crystalSystemName(c.system);
        EXPECT_NEAR(cell->volume, c.volume, 1e-11 * c.volume) << crystalSystemName(c.system);
        EXPECT_NEAR(spacing(*cell, {1, 2, 3}), c.d123, 1e-12) << crystalSystemName(c.system);
        EXPECT_NEAR(spacing(*cell, {2, -1, 1}), c.d2m11, 1e-12) << crystalSystemName(c.system);
        // The metrics against each other: G G* = 1.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) {
                    sum += cell->directMetric.at(i, k) * cell->reciprocalMetric.at(k, j);
                }
                EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-12);
            }
        }
    }
}

TEST(Cell, SystemNamesAndFreeParameters) {
    CrystalSystem s{};
    ASSERT_TRUE(crystalSystemFromName("Hexagonal", s));
    EXPECT_EQ(s, CrystalSystem::Hexagonal);
    ASSERT_TRUE(crystalSystemFromName("orthorhombic", s));
    EXPECT_EQ(s, CrystalSystem::Orthorhombic);
    ASSERT_TRUE(crystalSystemFromName("rhombohedral", s));
    EXPECT_EQ(s, CrystalSystem::Trigonal);
    EXPECT_FALSE(crystalSystemFromName("cubical", s));
    EXPECT_EQ(freeParameterCount(CrystalSystem::Monoclinic), 4);
    EXPECT_STREQ(freeParameterName(CrystalSystem::Monoclinic, 3), "gamma");
    const double free[] = {4, 60};
    const CellParameters p = parametersFromFree(CrystalSystem::Trigonal, free);
    EXPECT_EQ(p.c, 4);
    EXPECT_EQ(p.beta, 60);
}

TEST(Cell, DegenerateCellsAreValuesNotExits) {
    // gamma = 360 makes b parallel to a: the determinant is exactly zero.
    const double free[] = {1, 1, 1, 360};
    const CellParameters p = parametersFromFree(CrystalSystem::Monoclinic, free);
    EXPECT_FALSE(makeCell(CrystalSystem::Monoclinic, p).ok());
    EXPECT_NE(checkCell(p), "");
    CellParameters impossible{1, 1, 1, 10, 10, 150};
    EXPECT_EQ(checkCell(impossible), "these cell angles make no cell");
    EXPECT_EQ(checkCell({-1, 1, 1, 90, 90, 90}), "cell lengths must lie between 0.001 and 10000 A");
    // Lengths from 0.001 to 10000 A; an absurd one (1e308) would overflow the metric.
    for (double length : {1e-4, 1e5, 1e308, double(NAN), double(INFINITY)}) {
        EXPECT_NE(checkCell({length, 1, 1, 90, 90, 90}), "") << length;
    }
    EXPECT_EQ(checkCell({1e-3, 1e4, 1, 90, 90, 90}), "");
}

// A long axis beside a short one keeps its components: only the residue of a
// right angle is snapped, relative to its own row (a metric: its own axes).
TEST(Cell, AxesOfVeryDifferentLengths) {
    const double free[] = {1e4, 7, 1e-3};
    const Outcome<Cell> cell = makeCell(CrystalSystem::Orthorhombic,
                                        parametersFromFree(CrystalSystem::Orthorhombic, free));
    ASSERT_TRUE(cell.ok()) << cell.error();
    EXPECT_DOUBLE_EQ(cell->volume, 70);
    EXPECT_DOUBLE_EQ(spacing(*cell, {1, 0, 0}), 1e4);
    EXPECT_DOUBLE_EQ(spacing(*cell, {0, 0, 1}), 1e-3);
    EXPECT_DOUBLE_EQ(cell->reciprocalMetric.at(0, 0), 1e-8);
    EXPECT_DOUBLE_EQ(planeAngle(*cell, {1, 0, 0}, {0, 0, 1}).normals, PI / 2);
    // A monoclinic gamma of 90.001 deg (cos = -1.7e-5) is no right angle and stays one.
    const double tilted[] = {5, 6, 7, 90.001};
    const Outcome<Cell> m =
        makeCell(CrystalSystem::Monoclinic, parametersFromFree(CrystalSystem::Monoclinic, tilted));
    EXPECT_NE(m->direct.at(1, 0), 0);
}

TEST(Geometry, BraggAnglesAndPlaneAngles) {
    const double a[] = {5.4309};
    const Outcome<Cell> si =
        makeCell(CrystalSystem::Cubic, parametersFromFree(CrystalSystem::Cubic, a));
    ASSERT_TRUE(si.ok());
    // Si (111) at Cu-Kalfa1: d = a / sqrt(3), theta = asin(lambda / 2d) = 14.221 deg.
    const double d = spacing(*si, {1, 1, 1});
    EXPECT_NEAR(d, 5.4309 / std::sqrt(3.0), 1e-14);
    const std::optional<double> theta = braggAngleAt(1.540562, d);
    ASSERT_TRUE(theta.has_value());
    EXPECT_NEAR(*theta, std::asin(1.540562 / (2 * d)), 1e-15);
    EXPECT_NEAR(*theta * RAD_TO_DEG, 14.221, 5e-4);
    EXPECT_FALSE(braggAngleAt(7, d).has_value()); // lambda > 2d: no reflection
    EXPECT_TRUE(std::isinf(spacing(*si, {0, 0, 0})));
    // (111)^(110) in a cubic cell: acos(2 / sqrt(6)).
    EXPECT_NEAR(planeAngle(*si, {1, 1, 1}, {1, 1, 0}).normals, std::acos(2 / std::sqrt(6.0)),
                1e-15);
    EXPECT_NEAR(planeCosineFromVectors(si->reciprocal, {1, 1, 1}, {1, 1, 0}), 2 / std::sqrt(6.0),
                1e-15);

    // Hexagonal and triclinic angles from the reciprocal vectors of gemmi's
    // fractionalization matrix F: acos(F^T h . F^T k / |F^T h| |F^T k|).
    const double quartz[] = {4.9134, 5.4052};
    const Outcome<Cell> hex =
        makeCell(CrystalSystem::Hexagonal, parametersFromFree(CrystalSystem::Hexagonal, quartz));
    EXPECT_NEAR(planeAngle(*hex, {1, 0, 1}, {0, 1, 2}).normals * RAD_TO_DEG, 42.880435417072455,
                1e-10);
    EXPECT_NEAR(planeAngle(*hex, {1, 0, 0}, {0, 1, 0}).normals * RAD_TO_DEG, 60, 1e-12);
    const double tri[] = {4.1, 5.2, 6.3, 81.2, 97.4, 101.9};
    const Outcome<Cell> t =
        makeCell(CrystalSystem::Triclinic, parametersFromFree(CrystalSystem::Triclinic, tri));
    EXPECT_NEAR(planeAngle(*t, {1, 2, 3}, {2, -1, 1}).normals * RAD_TO_DEG, 60.343438573386905,
                1e-10);
    EXPECT_NEAR(angleBetweenVectors(Vec3(1, 0, 0), Vec3(1, 1, 0)), PI / 4, 1e-15);
}

} // namespace
