#include <gtest/gtest.h>

#include <cmath>

#include "optics/optics.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

// 8 Si in a = 5.4309 A at Cu-Kalfa1 with f' + i f'' = 0.2547 + 0.3302 i, the
// numbers of the refraction report of the user guide's session (whose
// constants are r_e = 2.817938e-5 A and u = 1.6605655e-27 kg, CODATA 1973),
// recomputed from the textbook definitions (Als-Nielsen & McMorrow ch. 3):
// chi0 = -r_e lambda^2 F0 / (pi V), 1 - n = -chi0 / 2, alpha_c = sqrt(2 delta),
// mu = 4 pi beta / lambda.
TEST(ForwardOptics, SiliconAtCuKalfa1) {
    CellSums content;
    addConstituent(content, {"SI", 4, 14, 28.0855, {0.2547, 0.3302}});
    addConstituent(content, {"SI", 4, 14, 28.0855, {0.2547, 0.3302}});
    const double volume = 5.4309 * 5.4309 * 5.4309;
    const double lambda = 1.540562;
    const ForwardOptics o = forwardOptics(content, volume, lambda, {2.817938e-5, 1.6605655e-27});
    EXPECT_DOUBLE_EQ(o.structureFactor.real(), 114.0376);
    EXPECT_DOUBLE_EQ(o.structureFactor.imag(), 2.6416);
    const double k = 2.817938e-5 * lambda * lambda / (PI * volume);
    EXPECT_NEAR(o.chi0.real(), -k * 114.0376, 1e-19);
    EXPECT_NEAR(o.chi0.imag(), -k * 2.6416, 1e-19);
    EXPECT_NEAR(o.decrement.real(), 7.577790e-06, 5e-13);
    EXPECT_NEAR(o.decrement.imag(), 1.755341e-07, 5e-14);
    EXPECT_NEAR(o.criticalAngle * RAD_TO_DEG, 0.2231, 5e-5);
    EXPECT_NEAR(o.massDensity, 2.329232, 5e-7);
    EXPECT_NEAR(o.electronDensity, 0.6992019, 5e-8);
    // mu = 4 pi 1.755341e-7 / 1.540562 A = 1.4318e-6 / A = 143.18 / cm.
    EXPECT_NEAR(o.absorptionCoefficient * 1e8, 143.18, 0.01);
    // 1 / mu = 69.84 micrometres.
    EXPECT_NEAR(o.absorptionLength * 1e-4, 69.84, 0.01);

    // By default CODATA 2018: r_e = 2.8179403262e-15 m, u = 1.66053906660e-27 kg.
    const ForwardOptics codata = forwardOptics(content, volume, lambda);
    const double k2018 = 2.8179403262e-5 * lambda * lambda / (PI * volume);
    EXPECT_NEAR(codata.chi0.real(), -k2018 * 114.0376, 1e-19);
    EXPECT_NEAR(codata.chi0.imag(), -k2018 * 2.6416, 1e-19);
    EXPECT_NEAR(codata.massDensity, 224.684 * 1e27 * 1.66053906660e-27 / volume, 1e-14);
}

} // namespace
