#include "mirror/mirror.h"
#include "optics/optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace xtalyx {
namespace {

// 1 - n at 8 keV, from xraylib 4 with the densities of Si (2.329 g/cm3) and Au (19.32 g/cm3):
//   /usr/bin/python3 -c "import xraylib as x; print(repr(1 - x.Refractive_Index_Re('Si', 8.0,
//   2.329)), repr(x.Refractive_Index_Im('Si', 8.0, 2.329)))"      (and 'Au', 19.32)
constexpr double LAMBDA_8KEV = 1.5498024125; // Angstrom, xraylib.KEV2ANGST / 8
const MirrorSurface si{7.66909084326528e-06, 1.858110232696329e-07, 0, LAMBDA_8KEV};
const MirrorSurface au{4.738506129409181e-05, 4.9367399389319145e-06, 0, LAMBDA_8KEV};

MirrorSurface rough(MirrorSurface s, double sigma) {
    s.roughness = sigma;
    return s;
}

// R from q = sqrt(a^2 - 2d + 2ib), r = (a - q)/(a + q) * exp(-2 k^2 a q s^2) with Python's cmath:
//   import cmath, math
//   def R(a, d, b, s, lam):
//       q = cmath.sqrt(a*a - 2*d + 2j*b); k = 2*math.pi/lam
//       return abs((a - q)/(a + q) * cmath.exp(-2*k*k*a*q*s*s))**2
TEST(MirrorReflectivity, MatchesFresnelFormulaEvaluatedInPython) {
    struct Case {
        const MirrorSurface& surface;
        double alpha, sigma, expected;
    } cases[] = {
        {si, 0.0005, 0.0, 9.937842314737e-01}, {si, 0.0035, 0.0, 9.082175124457e-01},
        {si, 0.004, 0.0, 4.261828757359e-01},  {si, 0.004, 5.0, 4.238277335200e-01},
        {si, 0.005, 0.0, 5.443812243381e-02},  {si, 0.01, 5.0, 1.488699350239e-03},
        {si, 0.02, 0.0, 9.560055745700e-05},   {si, 0.02, 5.0, 5.017166693700e-05},
        {au, 0.002, 0.0, 9.574919526323e-01},  {au, 0.009, 0.0, 6.240153902154e-01},
        {au, 0.0097, 0.0, 4.280664079127e-01}, {au, 0.0097, 5.0, 4.136634021854e-01},
        {au, 0.012, 0.0, 6.873306883380e-02},  {au, 0.02, 5.0, 2.592078858024e-03},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mirrorReflectivity(rough(c.surface, c.sigma), c.alpha), c.expected, 1e-9)
            << "delta " << c.surface.delta << " alpha " << c.alpha << " sigma " << c.sigma;
}

// Fresnel's s-polarised coefficient without small-angle approximation, n = 1 - delta - i beta:
// r = (sin a - sqrt(n^2 - cos^2 a)) / (sin a + sqrt(n^2 - cos^2 a)) (Born & Wolf 1.5.2).
// The small-angle form drops terms of order a^4 and delta^2; over 0-20 mrad that moves R by
// at most 8e-6 for Si and 1.9e-5 for Au at 8 keV.
double exactFresnel(const MirrorSurface& s, double a) {
    const std::complex<double> n(1 - s.delta, -s.beta);
    const std::complex<double> kz = std::sqrt(n * n - std::cos(a) * std::cos(a));
    return std::norm((std::sin(a) - kz) / (std::sin(a) + kz));
}

TEST(MirrorReflectivity, AgreesWithExactFresnelOverTheUsefulRange) {
    for (const MirrorSurface* s : {&si, &au})
        for (int i = 0; i <= 400; ++i) {
            const double alpha = i * 5e-5;
            EXPECT_NEAR(mirrorReflectivity(*s, alpha), exactFresnel(*s, alpha), 2.5e-5)
                << "delta " << s->delta << " alpha " << alpha;
        }
}

TEST(MirrorReflectivity, TotalBelowAndFallingToHalfAtTheCriticalAngle) {
    // A lossless surface reflects totally below sqrt(2 delta); no surface reflects more than
    // it receives (the wrong root of q would give 1/R past the critical angle).
    const MirrorSurface lossless{si.delta, 0};
    EXPECT_NEAR(mirrorReflectivity(lossless, 0.5 * criticalAngle(si.delta)), 1, 1e-15);
    EXPECT_NEAR(mirrorReflectivity(lossless, 0.99 * criticalAngle(si.delta)), 1, 1e-15);
    for (const MirrorSurface& s : {si, au, rough(au, 5)})
        for (int i = 0; i <= 400; ++i)
            EXPECT_LE(mirrorReflectivity(s, i * 5e-5), 1) << i;
    EXPECT_DOUBLE_EQ(mirrorReflectivity(si, 0), 1);
    EXPECT_DOUBLE_EQ(mirrorReflectivity(au, 0), 1);
    // R = 1/2 (bisection of the Python R above) lies 1.3 % above the critical angle for Si and
    // 2.5 % below it for Au: 3.96635 and 9.49583 mrad against 3.91640 and 9.73499 mrad.
    EXPECT_NEAR(criticalAngle(si.delta), 3.916399071408653e-3, 1e-15);
    EXPECT_NEAR(criticalAngle(au.delta), 9.734994740018283e-3, 1e-15);
    EXPECT_GT(mirrorReflectivity(si, 3.96635e-3), 0.5);
    EXPECT_LT(mirrorReflectivity(si, 3.96636e-3), 0.5);
    EXPECT_GT(mirrorReflectivity(au, 9.49582e-3), 0.5);
    EXPECT_LT(mirrorReflectivity(au, 9.49583e-3), 0.5);
    for (const MirrorSurface* s : {&si, &au}) {
        const double ac = criticalAngle(s->delta);
        EXPECT_GT(mirrorReflectivity(*s, 0.97 * ac), 0.5);
        EXPECT_LT(mirrorReflectivity(*s, 1.03 * ac), 0.5);
    }
}

TEST(MirrorReflectivity, BadAngleIsNotANumber) {
    EXPECT_TRUE(std::isnan(mirrorReflectivity(si, -1e-3)));
    EXPECT_TRUE(std::isnan(mirrorReflectivity(si, NAN)));
    EXPECT_EQ(mirrorReflectivity(MirrorSurface{}, 0), 0); // vacuum on vacuum
}

TEST(MirrorCurve, ReflectivityAtEachAngle) {
    std::vector<double> alpha;
    for (int i = 0; i <= 400; ++i)
        alpha.push_back(i * 5e-5);
    const std::vector<double> curve = mirrorCurve(au, alpha);
    ASSERT_EQ(curve.size(), alpha.size());
    EXPECT_EQ(curve[200], mirrorReflectivity(au, alpha[200]));
    for (std::size_t i = 1; i < curve.size(); ++i)
        EXPECT_LE(curve[i], curve[i - 1]) << i;
    EXPECT_TRUE(mirrorCurve(au, {}).empty());
}

} // namespace
} // namespace xtalyx
