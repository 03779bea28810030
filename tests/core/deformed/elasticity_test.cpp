#include "deformed/elasticity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "deformed/elastic_table.h"
#include "deformed/takagi_taupin.h"
#include "fixture.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

const fixture::Fixture& reference() {
    static const fixture::Fixture f = fixture::read(XTALYX_TAKAGI_REFERENCE);
    return f;
}

const ElasticTable& table() {
    static const ElasticTable t = [] {
        Outcome<ElasticTable, ElasticError> read = readElasticTable(XTALYX_ELASTIC_PATH);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
        return read.ok() ? *read : ElasticTable{};
    }();
    return t;
}

Elasticity elasticityOf(const std::string& crystal) {
    if (crystal.rfind("nu=", 0) == 0) {
        return *isotropicElasticity(std::stod(crystal.substr(3)));
    }
    const std::optional<ElasticEntry> e = findElastic(table(), crystal);
    EXPECT_TRUE(e.has_value()) << crystal;
    return e ? e->elasticity : Elasticity{};
}

Vec3 unit(const Vec3& v) {
    return (1 / norm(v)) * v;
}

// Strains agree to 1e-9 of the curvature: the table's five digits are the
// data file's, read back.
void expectStrain(const BentPlateStrain& e, double exx, double eyy, double ezz, double exz,
                  double scale, const std::string& what) {
    const double tolerance = 1e-9 * scale;
    EXPECT_NEAR(e.xx, exx, tolerance) << what;
    EXPECT_NEAR(e.yy, eyy, tolerance) << what;
    EXPECT_NEAR(e.zz, ezz, tolerance) << what;
    EXPECT_NEAR(e.xz, exz, tolerance) << what;
}

} // namespace

// The strains of bent plates of Si, Ge, diamond and isotropic plates, against
// numpy's inversion and rotation of xrayutilities' stiffnesses and the
// textbook formulas: each cut bent meridionally alone, cylindrically,
// spherically, to a saddle and sagittally alone.
TEST(BentPlate, StrainsMeetTheIndependentElasticity) {
    ASSERT_FALSE(reference().elastic.empty());
    for (const fixture::Elastic& c : reference().elastic) {
        const Vec3 z = unit(c.normal), x = unit(c.meridional);
        const PlateAxes axes{x, cross(z, x), z};
        Bending bending;
        bending.meridionalRadius = c.rx;
        bending.sagittalRadius = c.ry;
        const Outcome<BentPlateStrain> e = bentPlateStrain(elasticityOf(c.crystal), axes, bending);
        ASSERT_TRUE(e.ok()) << e.error();
        const std::string what = c.crystal + " normal " + std::to_string(c.normal[0]) +
                                 std::to_string(c.normal[1]) + std::to_string(c.normal[2]) + " x " +
                                 std::to_string(x[0]) + " Rx " + std::to_string(c.rx);
        expectStrain(*e, c.exx, c.eyy, c.ezz, c.exz, 1, what);
    }
}

// The plate's axes from the reflection and the surface, and the strain
// gradient d^2(h.u)/ds_0 ds_h they give, against differences of an explicit
// displacement: symmetric and asymmetric Bragg cuts, Laue cuts from either
// side, one that shears, spherical bending, isotropic plates (whose symmetric
// Laue case has none).
TEST(BentPlate, StrainGradientMeetsTheDisplacement) {
    ASSERT_FALSE(reference().gradients.empty());
    for (const fixture::Gradient& g : reference().gradients) {
        PlateOrientation cut{g.h, g.normal, g.meridional};
        const Outcome<PlateAxes> axes = plateAxes(cut, g.theta, g.phi);
        ASSERT_TRUE(axes.ok()) << g.name << ": " << axes.error();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(axes->x[i], g.x[i], 1e-12) << g.name;
        }
        Bending bending;
        bending.meridionalRadius = g.rx * ANGSTROM_PER_METRE;
        if (g.ry) {
            bending.sagittalRadius = *g.ry * ANGSTROM_PER_METRE;
        }
        const Outcome<BentPlateStrain> e = bentPlateStrain(elasticityOf(g.crystal), *axes, bending);
        ASSERT_TRUE(e.ok()) << e.error();
        const double curvature = 1 / bending.meridionalRadius;
        EXPECT_NEAR(e->xx, g.exx, 1e-9 * curvature) << g.name;
        EXPECT_NEAR(e->zz, g.ezz, 1e-9 * curvature) << g.name;
        EXPECT_NEAR(e->xz, g.exz, 1e-9 * curvature) << g.name;
        TwoBeamCase c;
        c.wavelength = HC / g.energy;
        c.braggAngle = g.theta;
        c.asymmetry = g.phi;
        c.geometry = std::abs(g.phi) > g.theta ? Geometry::Laue : Geometry::Bragg;
        c.chi0 = {-1e-5, -1e-7};
        c.chih = c.chihbar = {-5e-6, 0};
        const TwoBeamSetup s = twoBeamSetup(c);
        // B is of the order of |h| / R.
        const double scale = 2 * s.k * std::sin(g.theta) * curvature;
        EXPECT_NEAR(strainGradient(*e, s), g.b, 1e-8 * scale) << g.name;
    }
}

TEST(BentPlate, DefaultMeridionalIsTheAxisLeastAlongTheNormal) {
    const struct {
        Vec3 normal, expected;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{1, 1, 1}, unit({2, -1, -1})},
        {{1, 1, 0}, {0, 0, 1}},
        {{0, 3, -1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 m = defaultMeridional(c.normal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m[i], c.expected[i], 1e-15);
        }
    }
}

// A cut given by its asymmetry alone has the normal at phi to the planes and
// axes that plateAxes accepts, symmetric and asymmetric, Bragg and Laue.
TEST(BentPlate, CutOfAnAsymmetryAngle) {
    const Vec3 h{1, 1, 1};
    const double theta = 0.25;
    for (const double phi : {0.0, 0.1, -0.2, 0.9, -1.2, PI / 2}) {
        const PlateOrientation cut = cutOfAsymmetry(h, theta, phi);
        const Outcome<PlateAxes> axes = plateAxes(cut, theta, phi);
        ASSERT_TRUE(axes.ok()) << phi << ": " << axes.error();
        const Vec3 u = unit(h);
        const double sigma = std::sin(theta - phi) < 0 ? -1 : 1;
        // h / |h| = -(sin phi x + sigma cos phi z) in the plate's axes.
        EXPECT_NEAR(dot(u, axes->x), -std::sin(phi), 1e-12) << phi;
        EXPECT_NEAR(dot(u, axes->z), -sigma * std::cos(phi), 1e-12) << phi;
        EXPECT_NEAR(dot(axes->x, axes->z), 0, 1e-12) << phi;
    }
}

TEST(BentPlate, RefusesWhatNoPlateIs) {
    const double theta = 0.3;
    // phi must be the angle between h and the normal; the meridional direction in
    // the surface and the plane of diffraction.
    EXPECT_FALSE(plateAxes({{1, 1, 1}, {0, 0, 1}, std::nullopt}, theta, 0.2).ok());
    EXPECT_FALSE(plateAxes({{0, 0, 0}, {0, 0, 1}, std::nullopt}, theta, 0).ok());
    EXPECT_FALSE(plateAxes({{1, 1, 1}, {NAN, 0, 1}, std::nullopt}, theta, 0).ok());
    EXPECT_FALSE(plateAxes({{1, 1, 1}, {1, 1, 1}, Vec3{1, 1, 1}}, theta, 0).ok());
    const double phi = std::acos(1 / std::sqrt(3.0));
    EXPECT_FALSE(plateAxes({{1, 1, 1}, {0, 0, 1}, Vec3{1, -1, 0}}, theta, phi).ok());
    EXPECT_TRUE(plateAxes({{1, 1, 1}, {0, 0, 1}, Vec3{-1, -1, 0}}, theta, phi).ok());
    // Elastic constants that let a strain cost no energy, and radii of zero.
    EXPECT_FALSE(cubicElasticity({100, 120, 50}).ok());
    EXPECT_FALSE(cubicElasticity({100, -60, 50}).ok());
    EXPECT_FALSE(cubicElasticity({100, 50, 0}).ok());
    EXPECT_FALSE(isotropicElasticity(0.5).ok());
    EXPECT_FALSE(isotropicElasticity(-1).ok());
    EXPECT_FALSE(isotropicElasticity(NAN).ok());
    const Elasticity iso = *isotropicElasticity(0.3);
    Bending zero;
    zero.meridionalRadius = 0;
    EXPECT_FALSE(bentPlateStrain(iso, {}, zero).ok());
    Bending nan;
    nan.sagittalRadius = NAN;
    EXPECT_FALSE(bentPlateStrain(iso, {}, nan).ok());
    // Flat: no strain.
    EXPECT_FALSE(bentPlateStrain(iso, {}, Bending{})->bent());
}

// The table names the crystal library's Si, Ge and diamond (and their
// aliases, letter case ignored), and nothing else.
TEST(ElasticTable, FindsTheLibrarysCubicCrystals) {
    for (const char* name : {"Si", "silicon", "GERMANIUM", "diamond", "C"}) {
        EXPECT_TRUE(findElastic(table(), name).has_value()) << name;
    }
    EXPECT_FALSE(findElastic(table(), "GaAs").has_value());
    const std::optional<ElasticEntry> si = findElastic(table(), "Si");
    ASSERT_TRUE(si.has_value());
    EXPECT_FALSE(si->elasticity.isotropic);
    EXPECT_EQ(si->elasticity.stiffness.c11, 165.77);
    EXPECT_NE(si->source.find("xrayutilities"), std::string::npos);
}

TEST(ElasticTable, RefusesBadFiles) {
    const std::string path = ::testing::TempDir() + "elastic_test.txt";
    const struct {
        const char* text;
        ElasticFault fault;
    } cases[] = {
        {"Si - 165 63 79\n", ElasticFault::BadLine},           // no source
        {"Si - 165 x 79 source\n", ElasticFault::BadLine},     // no number
        {"Si - 165 200 79 source\n", ElasticFault::BadLine},   // c12 > c11
        {"Si a,,b 165 63 79 source\n", ElasticFault::BadLine}, // an empty alias
        {"Si - 165 63 79 s\nsi - 1 0 1 s\n", ElasticFault::DuplicateName},
        {"Si x 165 63 79 s\nGe X 1 0 1 s\n", ElasticFault::DuplicateName},
    };
    for (const auto& c : cases) {
        std::ofstream(path) << c.text;
        const Outcome<ElasticTable, ElasticError> t = readElasticTable(path);
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_EQ(t.error().fault, c.fault) << c.text;
        EXPECT_EQ(t.error().message.rfind(path, 0), 0u) << t.error().message;
    }
    std::remove(path.c_str());
    EXPECT_EQ(readElasticTable(path).error().fault, ElasticFault::CannotOpen);
    EXPECT_EQ(readElasticTable(::testing::TempDir()).error().fault, ElasticFault::NotRegularFile);
}
