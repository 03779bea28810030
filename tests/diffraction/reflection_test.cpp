#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diffraction/reflection.h"

using namespace xtalyx;

namespace {

constexpr double ARCSEC = 4.84813681109536e-6; // radians

struct Expected {
    double darwin, incidence, fwhm, peak;
};
struct Case {
    std::string name;
    BraggInput input;
    Expected sigma, pi;
};

// bragg_curves.txt, written by bragg_curves.py.
std::vector<Case> readCases() {
    std::vector<Case> cases;
    std::ifstream in(XTALYX_BRAGG_CURVES);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "case") {
            Case c;
            BraggInput& i = c.input;
            double a, b, d, e, f, g;
            w >> c.name >> i.volume >> i.wavelength >> i.braggAngle >> i.asymmetry >> a >> b >> d >>
                e >> f >> g;
            i.f0 = {a, b};
            i.fh = {d, e};
            i.fhbar = {f, g};
            cases.push_back(c);
        } else if ((kind == "sigma" || kind == "pi") && !cases.empty()) {
            Expected& x = kind == "sigma" ? cases.back().sigma : cases.back().pi;
            w >> x.darwin >> x.incidence >> x.fwhm >> x.peak;
        }
    }
    return cases;
}

Case find(const std::vector<Case>& cases, const std::string& name) {
    for (const Case& c : cases) {
        if (c.name == name) {
            return c;
        }
    }
    return {};
}

// Si, Ge, diamond symmetric and Si(113) asymmetric against xrayutilities'
// two-beam model given our chi; GaAs against numpy's Darwin-Prins curve. 1 %.
TEST(BraggReflection, WidthsAndCurveMatchTheIndependentEvaluation) {
    const std::vector<Case> cases = readCases();
    ASSERT_EQ(cases.size(), 11u);
    for (const Case& c : cases) {
        auto r = braggReflection(c.input);
        ASSERT_TRUE(r) << c.name << ": " << r.error();
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const Expected& x = p == Polarisation::Sigma ? c.sigma : c.pi;
            const PolarisedWidths& w = r->widths(p);
            const std::string what = c.name + (p == Polarisation::Sigma ? " sigma" : " pi");
            EXPECT_NEAR(w.darwinWidth, x.darwin, 1e-9 * x.darwin) << what;
            EXPECT_NEAR(w.incidenceWidth, x.incidence, 1e-9 * x.incidence) << what;
            EXPECT_NEAR(w.fwhm, x.fwhm, 0.01 * x.fwhm) << what;
            EXPECT_NEAR(w.peakReflectivity, x.peak, 0.01 * x.peak) << what;
            EXPECT_NEAR(w.exitWidth * w.incidenceWidth, w.darwinWidth * w.darwinWidth,
                        1e-9 * w.darwinWidth * w.darwinWidth)
                << what;
        }
    }
}

// Published: Si(111) at Cu-Kalfa1, sigma, thick crystal: total reflection
// over about 7.0", full width at half maximum about 7.4" (Als-Nielsen &
// McMorrow, Elements of Modern X-ray Physics, 2nd ed., ch. 6, as quoted in
// doc/physics.md).
TEST(BraggReflection, SiliconOneOneOneAsPublished) {
    const Case si = find(readCases(), "Si-111");
    auto r = braggReflection(si.input);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->sigma.darwinWidth / ARCSEC, 7.0, 0.1);
    EXPECT_NEAR(r->sigma.fwhm / ARCSEC, 7.4, 0.1);
    // Refraction shift -Re chi_0 / sin 2 theta_B, positive. mu from Im chi_0 (f''
    // by Cromer-Liberman) against Scofield's photoabsorption cross-section:
    // xraylib.CS_Photo(14, 8.04805) = 62.689 cm^2/g times 8 Si in 160.195 A^3
    // gives 146.0 1/cm; the two tables agree to a few per cent.
    EXPECT_GT(r->refractionShift, 0);
    EXPECT_NEAR(r->refractionShift, -r->chi.chi0.real() / std::sin(2 * si.input.braggAngle), 1e-15);
    EXPECT_NEAR(r->absorptionCoefficient * 1e8, 146.0, 0.03 * 146.0);
    EXPECT_NEAR(r->absorptionLength * r->absorptionCoefficient, 1, 1e-12);
}

// Si(222) with spherical atoms, and the pi case at 2 theta = 90 degrees:
// no coupling, so nothing reflects and nothing divides by zero.
TEST(BraggReflection, VanishingCouplingGivesZeroWidths) {
    BraggInput in = find(readCases(), "Si-111").input;
    in.fh = in.fhbar = 0;
    auto r = braggReflection(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sigma.darwinWidth, 0);
    EXPECT_EQ(r->sigma.fwhm, 0);
    EXPECT_EQ(r->sigma.peakReflectivity, 0);
    EXPECT_TRUE(std::isinf(r->sigma.extinctionLength));
    EXPECT_EQ(reflectivity(*r, Polarisation::Sigma, r->refractionShift), 0);
    in = find(readCases(), "Si-111").input;
    in.braggAngle = std::atan(1.0);
    r = braggReflection(in);
    ASSERT_TRUE(r);
    EXPECT_LT(r->pi.darwinWidth, 1e-20);
    EXPECT_GT(r->sigma.fwhm, 0);
}

TEST(BraggReflection, RejectsImpossibleGeometry) {
    BraggInput in = find(readCases(), "Si-111").input;
    BraggInput bad = in;
    bad.asymmetry = in.braggAngle; // beam along the surface: no Bragg case
    EXPECT_FALSE(braggReflection(bad));
    bad = in;
    bad.braggAngle = 0;
    EXPECT_FALSE(braggReflection(bad));
    bad = in;
    bad.volume = -1;
    EXPECT_FALSE(braggReflection(bad));
}

// The sampled curve: centred on the refraction shift, unpolarised the mean,
// and its maximum the reported peak.
TEST(BraggReflection, RockingCurveSamplesTheWindow) {
    auto r = braggReflection(find(readCases(), "Ge-111").input);
    ASSERT_TRUE(r);
    const double window = rockingWindow(*r, 5);
    EXPECT_DOUBLE_EQ(window, 5 * r->sigma.incidenceWidth);
    const RockingCurve c = rockingCurve(*r, window, 2001);
    ASSERT_EQ(c.offset.size(), 2001u);
    EXPECT_NEAR(c.offset.front(), r->refractionShift - window / 2, 1e-18);
    EXPECT_NEAR(c.offset.back(), r->refractionShift + window / 2, 1e-18);
    double top = 0;
    for (size_t i = 0; i < c.offset.size(); ++i) {
        EXPECT_DOUBLE_EQ(c.unpolarised[i], (c.sigma[i] + c.pi[i]) / 2);
        top = std::max(top, c.sigma[i]);
    }
    EXPECT_NEAR(top, r->sigma.peakReflectivity, 1e-4);
    EXPECT_LT(c.sigma.front(), 0.05);
}

} // namespace
