#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "lattice/geometry.h"
#include "lattice/lattice.h"
#include "linalg/linalg.h"
#include "support/console_session.h"

using namespace xtalyx;

namespace {

// Runs the lattice dialogue on the given answers; returns the cell volume.
double enter(const std::string& answers) {
    ConsoleSession session(answers);
    return enterLattice();
}

void expectRow(const Matrix& m, int i, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(m.at(i, 0), x, tolerance) << "row " << i;
    EXPECT_NEAR(m.at(i, 1), y, tolerance) << "row " << i;
    EXPECT_NEAR(m.at(i, 2), z, tolerance) << "row " << i;
}

TEST(EnterLattice, CubicIsExactlyDiagonal) {
    const double volume = enter("C\n5.4309\n");
    EXPECT_EQ(volume, 5.4309 * 5.4309 * 5.4309);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(directLattice.at(i, j), i == j ? 5.4309 : 0.0);
            EXPECT_EQ(reciprocalLattice.at(i, j), i == j ? TWO_PI / 5.4309 : 0.0);
        }
    }
    EXPECT_EQ(crystalSystemLine, "Crystal system:\tCubic");
    EXPECT_EQ(latticeParametersLine,
              "a=5.4309 A, b=5.4309 A, c=5.4309 A, alfa=90 deg, beta=90 deg, gama=90 deg");
}

TEST(EnterLattice, HexagonalRowsAndReciprocalRows) {
    const double volume = enter("h\n3\n5\n");
    const double s3 = std::sqrt(3.0);
    EXPECT_NEAR(volume, 22.5 * s3, 1e-12);
    expectRow(directLattice, 0, 3, 0, 0, 0);
    expectRow(directLattice, 1, -1.5, 1.5 * s3, 0, 1e-14);
    expectRow(directLattice, 2, 0, 0, 5, 0); // rounding residues snapped to exact zeros
    expectRow(reciprocalLattice, 0, 2 * PI / 3, 2 * PI / (3 * s3), 0, 1e-14);
    expectRow(reciprocalLattice, 1, 0, 4 * PI / (3 * s3), 0, 1e-14);
    expectRow(reciprocalLattice, 2, 0, 0, 2 * PI / 5, 1e-15);
    EXPECT_EQ(latticeParametersLine, "a=3 A, b=3 A, c=5 A, alfa=90 deg, beta=90 deg, gama=120 deg");
}

TEST(EnterLattice, TrigonalAndTetragonal) {
    EXPECT_NEAR(enter("r\n4\n60\n"), 32 * std::sqrt(2.0), 1e-12);
    expectRow(directLattice, 1, 2, 2 * std::sqrt(3.0), 0, 1e-14);
    expectRow(directLattice, 2, 2, 2 / std::sqrt(3.0), 4 * std::sqrt(2.0 / 3), 1e-14);
    EXPECT_EQ(enter("t\n4\n6\n"), 96);
    EXPECT_EQ(crystalSystemLine, "Crystal system:\tTetragonal");
}

TEST(EnterLattice, ImpossibleTriclinicFlowsThroughAsNotANumber) {
    EXPECT_TRUE(std::isnan(enter("i\n3\n4\n5\n10\n10\n90\n")));
    EXPECT_TRUE(std::isnan(directLattice.at(2, 2)));
    EXPECT_TRUE(std::isnan(reciprocalLattice.at(0, 0)));
}

class CubicGeometry : public testing::Test {
  protected:
    void SetUp() override {
        enter("c\n5.4309\n");
        buildReciprocalMetric();
    }
    static constexpr double a = 5.4309;
};

TEST_F(CubicGeometry, InterplanarDistance) {
    EXPECT_NEAR(interplanarDistance(1, 1, 1), a / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(interplanarDistance(4, 0, 0), a / 4, 1e-15);
    EXPECT_TRUE(std::isinf(interplanarDistance(0, 0, 0)));
}

TEST_F(CubicGeometry, BraggAngle) {
    double d = -1;
    EXPECT_NEAR(braggAngle(1.540562, 1, 1, 1, d), std::asin(1.540562 * std::sqrt(3.0) / (2 * a)),
                1e-15);
    EXPECT_NEAR(d, a / std::sqrt(3.0), 1e-15);
    EXPECT_EQ(braggAngle(1.540562, 8, 0, 0, d), NO_DIFFRACTION_ANGLE);
    EXPECT_NEAR(d, a / 8, 1e-15);
    d = -1;
    EXPECT_EQ(braggAngle(1.540562, 0, 0, 0, d), 0);
    EXPECT_EQ(d, -1);
    const double twiceSpacing = 2 * interplanarDistance(2, 2, 0);
    EXPECT_EQ(braggAngle(twiceSpacing, 2, 2, 0, d), PI / 2);
}

TEST_F(CubicGeometry, AngleBetweenPlanes) {
    EXPECT_NEAR(angleBetweenPlanes(1, 0, 0, 1, 1, 0), PI / 4, 1e-15);
    EXPECT_NEAR(angleBetweenPlanes(1, 1, 1, 1, 1, -1), std::acos(1.0 / 3), 1e-15);
    EXPECT_EQ(angleBetweenPlanes(1, 0, 0, 1, 0, 0), 0);
    EXPECT_TRUE(std::isnan(angleBetweenPlanes(0, 0, 0, 1, 0, 0)));
}

TEST_F(CubicGeometry, DebugModeWritesBothCosines) {
    ConsoleSession session("");
    debugMode = true;
    angleBetweenPlanes(1, 1, 1, 1, 1, -1);
    debugMode = false;
    EXPECT_EQ(session.printed(),
              "Testing purposes: first x=0.333333\nTesting purposes: second x=0.333333\n");
}

TEST(HexagonalGeometry, AnglesBetweenPlanes) {
    enter("h\n3\n5\n");
    buildReciprocalMetric();
    EXPECT_NEAR(angleBetweenPlanes(1, 0, 0, 0, 1, 0) * RAD_TO_DEG, 60, 1e-12);
    EXPECT_NEAR(angleBetweenPlanes(1, 0, 0, 1, 1, 0) * RAD_TO_DEG, 30, 1e-12);
    EXPECT_NEAR(angleBetweenPlanes(1, 0, 0, 0, 0, 1) * RAD_TO_DEG, 90, 1e-12);
}

TEST(AngleBetweenVectors, RightAngleAndZeroVector) {
    EXPECT_EQ(angleBetweenVectors(Vec3(1, 0, 0), Vec3(0, 2, 0)), PI / 2);
    EXPECT_TRUE(std::isnan(angleBetweenVectors(Vec3(0, 0, 0), Vec3(1, 0, 0))));
}

// Cell parameters drawn for one crystal system, as the dialogue asks for them.
struct RandomCell {
    std::string answers;
    double a, b, c, alfa, beta, gamma; // degrees
};

RandomCell randomCell(char key, std::mt19937& random) {
    std::uniform_real_distribution<double> length(2, 20), angle(60, 120);
    RandomCell cell{};
    cell.a = length(random);
    cell.b = cell.c = cell.a;
    cell.alfa = cell.beta = cell.gamma = 90;
    auto put = [&cell](double value) { cell.answers += std::to_string(value) + "\n"; };
    cell.answers = std::string(1, key) + "\n";
    // Values go through their decimal text, so use what the dialogue will read.
    auto typed = [](double value) { return std::stod(std::to_string(value)); };
    cell.a = typed(cell.a);
    put(cell.a);
    cell.b = cell.c = cell.a;
    if (key == 'o' || key == 'm' || key == 'i') {
        cell.b = typed(length(random));
        put(cell.b);
    }
    if (key != 'c' && key != 'r') {
        cell.c = typed(length(random));
        put(cell.c);
    }
    for (;;) {
        double al = 90, be = 90, ga = 90;
        if (key == 'r') {
            al = be = ga = typed(angle(random));
        } else if (key == 'm') {
            ga = typed(angle(random));
        } else if (key == 'i') {
            al = typed(angle(random));
            be = typed(angle(random));
            ga = typed(angle(random));
        } else if (key == 'h') {
            ga = 120;
        }
        const double ca = std::cos(al * DEG_TO_RAD), cb = std::cos(be * DEG_TO_RAD),
                     cg = std::cos(ga * DEG_TO_RAD);
        if (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 0.05) {
            cell.alfa = al;
            cell.beta = be;
            cell.gamma = ga;
            break;
        }
    }
    if (key == 'r') {
        put(cell.alfa);
    }
    if (key == 'i') {
        put(cell.alfa);
        put(cell.beta);
    }
    if (key == 'm' || key == 'i') {
        put(cell.gamma);
    }
    return cell;
}

// 1 / d^2 = h G*^-1 h with the direct metric G built from the cell parameters.
double spacingFromMetricTensor(const RandomCell& cell, int h, int k, int l) {
    const double ca = std::cos(cell.alfa * DEG_TO_RAD), cb = std::cos(cell.beta * DEG_TO_RAD),
                 cg = std::cos(cell.gamma * DEG_TO_RAD);
    const double g[3][3] = {{cell.a * cell.a, cell.a * cell.b * cg, cell.a * cell.c * cb},
                            {cell.a * cell.b * cg, cell.b * cell.b, cell.b * cell.c * ca},
                            {cell.a * cell.c * cb, cell.b * cell.c * ca, cell.c * cell.c}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            inv[i][j] = (g[r1][c1] * g[r2][c2] - g[r1][c2] * g[r2][c1]) / det;
        }
    }
    const double p[3] = {double(h), double(k), double(l)};
    double s = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            s += p[i] * inv[i][j] * p[j];
        }
    }
    return 1 / std::sqrt(s);
}

double angleFromReciprocalVectors(int h1, int k1, int l1, int h2, int k2, int l2) {
    Vector g1(0, 0, 0), g2(0, 0, 0);
    for (int j = 0; j < 3; ++j) {
        g1.elements[j] = h1 * reciprocalLattice.at(0, j) + k1 * reciprocalLattice.at(1, j) +
                         l1 * reciprocalLattice.at(2, j);
        g2.elements[j] = h2 * reciprocalLattice.at(0, j) + k2 * reciprocalLattice.at(1, j) +
                         l2 * reciprocalLattice.at(2, j);
    }
    return std::acos(static_cast<double>(dot(g1, g2) / (norm(g1) * norm(g2))));
}

TEST(GeometryProperty, SpacingAndAngleAgreeWithIndependentForms) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> index(-6, 6);
    for (char key : std::string("ctohmri")) {
        for (int trial = 0; trial < 20; ++trial) {
            const RandomCell cell = randomCell(key, random);
            enter(cell.answers);
            buildReciprocalMetric();
            for (int n = 0; n < 20; ++n) {
                int h = index(random), k = index(random), l = index(random);
                int h2 = index(random), k2 = index(random), l2 = index(random);
                if ((h == 0 && k == 0 && l == 0) || (h2 == 0 && k2 == 0 && l2 == 0)) {
                    continue;
                }
                const double expected = spacingFromMetricTensor(cell, h, k, l);
                EXPECT_NEAR(interplanarDistance(h, k, l), expected, 1e-12 * expected)
                    << key << " " << cell.answers << h << " " << k << " " << l;
                EXPECT_NEAR(angleBetweenPlanes(h, k, l, h2, k2, l2),
                            angleFromReciprocalVectors(h, k, l, h2, k2, l2), 1e-7)
                    << key << " " << cell.answers;
            }
        }
    }
}

} // namespace
