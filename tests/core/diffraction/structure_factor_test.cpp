#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "diffraction/fixture.h"
#include "diffraction/structure_factor.h"

using namespace xtalyx;

namespace {

xtalyx::CrystalSystem systemOf(const CellParameters& p) {
    return p.gamma == 120 ? CrystalSystem::Hexagonal : CrystalSystem::Cubic;
}

// Agreement to 0.5 % of |F|, or to 1e-9 F_0 for reflections that vanish.
void expectClose(std::complex<double> got, std::complex<double> want, double f0,
                 const std::string& what) {
    EXPECT_LE(std::abs(got - want), std::max(5e-3 * std::abs(want), 1e-9 * f0))
        << what << ": " << got << " against " << want;
}

class StructureFactor : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        crystals_ = fixture::read(XTALYX_STRUCTURE_FACTORS, XTALYX_ATOMSF_PATH);
    }
    static std::vector<fixture::Crystal> crystals_;
};
std::vector<fixture::Crystal> StructureFactor::crystals_;

// Si, Ge, GaAs, diamond, NaCl, Al2O3, quartz and ZnO at Cu-Kalfa1 and 12 keV,
// against the sum of structure_factors.py (xrayutilities' atom positions, numpy's sum).
TEST_F(StructureFactor, MatchesTheIndependentSumForEachCrystal) {
    ASSERT_EQ(crystals_.size(), 16u);
    for (const fixture::Crystal& c : crystals_) {
        ASSERT_TRUE(checkCellContents(c.contents).empty()) << c.name;
        auto cell = makeCell(systemOf(c.parameters), c.parameters);
        ASSERT_TRUE(cell) << c.name;
        const double f0 = std::abs(c.f0);
        expectClose(forwardStructureFactor(c.contents).fh, c.f0, f0, c.name + " F0");

        std::vector<Miller> hkl;
        std::vector<double> s;
        for (const fixture::Expected& e : c.reflections) {
            const double mine = sinThetaOverLambda(spacing(*cell, e.hkl));
            EXPECT_NEAR(mine, e.s, 1e-9 * e.s) << c.name;
            const std::string what = c.name + " (" + std::to_string(e.hkl.h) + " " +
                                     std::to_string(e.hkl.k) + " " + std::to_string(e.hkl.l) + ")";
            const xtalyx::StructureFactor f = structureFactor(c.contents, e.hkl, mine);
            expectClose(f.fh, e.fh, f0, what);
            expectClose(f.fhbar, e.fhbar, f0, what + " bar");
            hkl.push_back(e.hkl);
            s.push_back(mine);
        }
        // The tabulated sum for many reflections gives the same numbers.
        CellScatterers contents = c.contents;
        contents.reciprocalMetric = cell->reciprocalMetric;
        const std::vector<StructureFactorPair> many = structureFactors(contents, hkl, s);
        for (size_t i = 0; i < hkl.size(); ++i) {
            expectClose(many[i].fh, c.reflections[i].fh, f0, c.name + " tabulated");
            expectClose(many[i].fhbar, c.reflections[i].fhbar, f0, c.name + " tabulated bar");
        }
    }
}

// The values a report prints: per group f0(s) from the coefficients, f' f'',
// exp(-B s^2), and their product; f0(0) is sum a + c, not rounded to Z.
TEST_F(StructureFactor, ReportsTheFactorsOfEachAtomType) {
    const fixture::Crystal& gaas = crystals_.at(4);
    ASSERT_EQ(gaas.name, "GaAs-Cu-Kalfa1");
    const xtalyx::StructureFactor f = structureFactor(gaas.contents, Miller{1, 1, 1}, 0.2);
    ASSERT_EQ(f.groups.size(), 2u);
    const GroupScattering& ga = f.groups[0];
    EXPECT_EQ(ga.atomCount, 4);
    const double* a = gaas.contents.types[0].element.coefficients;
    double f0 = a[8];
    for (int i = 0; i < 8; i += 2) {
        f0 += a[i] * std::exp(-a[i + 1] * 0.04);
    }
    EXPECT_DOUBLE_EQ(ga.f0, f0);
    EXPECT_DOUBLE_EQ(ga.debyeWaller, std::exp(-0.62 * 0.04));
    EXPECT_DOUBLE_EQ(ga.dispersion.fPrime, -1.2805);
    EXPECT_NEAR(std::abs(ga.f - std::complex<double>(f0 - 1.2805, 0.7762) * ga.debyeWaller), 0,
                1e-12);
    const xtalyx::StructureFactor forward = forwardStructureFactor(gaas.contents);
    // Ga: 15.2354 + 6.7006 + 4.3591 + 2.9623 + 1.7189 = 30.9763 (data/atomsf.dat), not 31.
    EXPECT_NEAR(forward.groups[0].f0, 30.9763, 1e-12);
    EXPECT_EQ(forward.groups[0].debyeWaller, 1.0);
}

// A triclinic cell whose atoms each have their own B, and some an
// anisotropic tensor: every Debye-Waller factor has all six terms, and the
// tabulated sum agrees with the direct one to 1e-12 of |F| (of F_0 where the
// atoms all but cancel).
TEST_F(StructureFactor, TabulatedDebyeWallerFactorsOfEveryAtom) {
    const fixture::Crystal& gaas = crystals_.at(4);
    auto cell = makeCell(CrystalSystem::Triclinic, {7.3, 8.1, 9.4, 81, 97, 108});
    ASSERT_TRUE(cell);
    CellScatterers contents;
    contents.types = gaas.contents.types;
    contents.reciprocalMetric = cell->reciprocalMetric;
    for (int i = 0; i < 40; ++i) {
        CellAtom a;
        a.type = i % 2;
        a.x = std::fmod(0.137 * i + 0.05, 1);
        a.y = std::fmod(0.291 * i + 0.11, 1);
        a.z = std::fmod(0.419 * i + 0.23, 1);
        a.occupancy = i % 3 == 0 ? 0.5 : 1;
        a.bIso = 0.3 + 0.05 * i;
        if (i % 4 == 1) {
            a.anisotropic = true;
            a.beta = {0.004 + 1e-4 * i, 0.003, 0.0025, 0.0004, -0.0003 * (i % 3), 0.0002 * i / 10};
        }
        contents.atoms.push_back(a);
    }
    ASSERT_TRUE(checkCellContents(contents).empty());
    std::vector<Miller> hkl;
    std::vector<double> s;
    for (int h = -6; h <= 6; ++h) {
        for (int k = -5; k <= 7; ++k) {
            for (int l = -7; l <= 4; ++l) {
                if (h || k || l) {
                    hkl.push_back({h, k, l});
                    s.push_back(sinThetaOverLambda(spacing(*cell, hkl.back())));
                }
            }
        }
    }
    const double f0 = std::abs(forwardStructureFactor(contents).fh);
    const std::vector<StructureFactorPair> many =
        structureFactors(contents, hkl, s, StructureFactorSum::CellAtoms);
    double worst = 0;
    for (size_t i = 0; i < hkl.size(); ++i) {
        const xtalyx::StructureFactor f = structureFactor(contents, hkl[i], s[i]);
        const double scale = std::max(std::abs(f.fh), 1e-3 * f0);
        worst = std::max({worst, std::abs(many[i].fh - f.fh) / scale,
                          std::abs(many[i].fhbar - f.fhbar) / scale});
    }
    EXPECT_LT(worst, 1e-12);
}

} // namespace
