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
constexpr double PI_ = 3.141592653589793;

struct Expected {
    double darwin, incidence, fwhm, peak;
};
// The exact form: widths of the non-absorbing crystal (numpy's quartic) and
// the curve of xrayutilities' 4x4 model.
struct ExpectedExact {
    double incidence, exit, fwhm, peak;
};
// The usual form's curve measured to the last digits (scipy's Brent).
struct ExpectedPrecise {
    double fwhm = 0, peak = 0;
};
struct Case {
    std::string name;
    BraggInput input;
    Expected sigma, pi;
    ExpectedPrecise preciseSigma, precisePi;
    ExpectedExact exactSigma, exactPi;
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
        } else if ((kind == "usual-sigma" || kind == "usual-pi") && !cases.empty()) {
            ExpectedPrecise& x =
                kind == "usual-sigma" ? cases.back().preciseSigma : cases.back().precisePi;
            w >> x.fwhm >> x.peak;
        } else if ((kind == "exact-sigma" || kind == "exact-pi") && !cases.empty()) {
            ExpectedExact& x =
                kind == "exact-sigma" ? cases.back().exactSigma : cases.back().exactPi;
            w >> x.incidence >> x.exit >> x.fwhm >> x.peak;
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
    ADD_FAILURE() << "no case " << name;
    return {};
}

// Without absorption: f'' = 0 and F_h = F_-h = |F_h|.
BraggInput transparent(BraggInput in) {
    in.f0 = {in.f0.real(), 0};
    const double f = std::sqrt(std::abs(in.fh * in.fhbar));
    in.fh = in.fhbar = f;
    return in;
}

double relative(double a, double b) {
    return std::abs(a / b - 1);
}

// Every case against the independent evaluations: in the usual form the
// Darwin widths to the formula and the curve to xrayutilities' two-beam model
// (GaAs: numpy's Darwin-Prins curve), 1 %; in the exact form (the grazing
// (1 1 3) cases) the widths of total reflection to numpy's quartic, 1e-6;
// and in both the curve to xrayutilities' 4x4 model, sigma within 0.25 %
// (the usual form is kept while it stays within 0.2 %), pi within 1 % (that
// model takes |cos 2 theta| at each point, the program at theta_B).
TEST(BraggReflection, WidthsAndCurveMatchTheIndependentEvaluations) {
    const std::vector<Case> cases = readCases();
    ASSERT_EQ(cases.size(), 13u);
    int exact = 0;
    for (const Case& c : cases) {
        auto r = braggReflection(c.input);
        ASSERT_TRUE(r) << c.name << ": " << r.error();
        const bool usual = r->conditions.solution == Solution::Usual;
        exact += !usual;
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const bool sigma = p == Polarisation::Sigma;
            const Expected& x = sigma ? c.sigma : c.pi;
            const ExpectedExact& e = sigma ? c.exactSigma : c.exactPi;
            const PolarisedWidths& w = r->widths(p);
            const std::string what = c.name + (sigma ? " sigma" : " pi");
            ASSERT_TRUE(w.darwinWidth && w.incidenceWidth && w.exitWidth) << what;
            EXPECT_NEAR(*w.darwinWidth, x.darwin, 1e-9 * x.darwin) << what;
            if (usual) {
                EXPECT_NEAR(*w.incidenceWidth, x.incidence, 1e-9 * x.incidence) << what;
                EXPECT_NEAR(*w.exitWidth * *w.incidenceWidth, *w.darwinWidth * *w.darwinWidth,
                            1e-9 * *w.darwinWidth * *w.darwinWidth)
                    << what;
                EXPECT_NEAR(w.curve.fwhm, x.fwhm, 0.01 * x.fwhm) << what;
                EXPECT_NEAR(w.curve.peakReflectivity, x.peak, 0.01 * x.peak) << what;
            } else {
                EXPECT_LT(relative(*w.incidenceWidth, e.incidence), 1e-6) << what;
                EXPECT_LT(relative(*w.exitWidth, e.exit), 1e-6) << what;
            }
            const double tolerance = sigma ? 0.0025 : 0.01;
            EXPECT_LT(relative(w.curve.fwhm, e.fwhm), tolerance) << what;
            EXPECT_LT(relative(w.curve.peakReflectivity, e.peak), tolerance) << what;
        }
    }
    EXPECT_EQ(exact, 4); // the (1 1 3) reflections at 2.8 and 1.6 deg to the surface
}

// Published: Si(111) at Cu-Kalfa1, sigma, thick crystal: total reflection
// over about 7.0", full width at half maximum about 7.4" (Als-Nielsen &
// McMorrow, Elements of Modern X-ray Physics, 2nd ed., ch. 6, as quoted in
// doc/physics.md).
TEST(BraggReflection, SiliconOneOneOneAsPublished) {
    const Case si = find(readCases(), "Si-111");
    auto r = braggReflection(si.input);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->conditions.solution, Solution::Usual);
    EXPECT_NEAR(*r->sigma.darwinWidth / ARCSEC, 7.0, 0.1);
    EXPECT_NEAR(r->sigma.curve.fwhm / ARCSEC, 7.4, 0.1);
    // Refraction shift -Re chi_0 / sin 2 theta_B, positive. mu from Im chi_0 (f''
    // by Cromer-Liberman) against Scofield's photoabsorption cross-section:
    // xraylib.CS_Photo(14, 8.04805) = 62.689 cm^2/g times 8 Si in 160.195 A^3
    // gives 146.0 1/cm; the two tables agree to a few per cent.
    ASSERT_TRUE(r->refractionShift);
    EXPECT_GT(*r->refractionShift, 0);
    EXPECT_NEAR(*r->refractionShift, -r->chi.chi0.real() / std::sin(2 * si.input.braggAngle),
                1e-15);
    EXPECT_NEAR(r->absorptionCoefficient * 1e8, 146.0, 0.03 * 146.0);
    EXPECT_NEAR(r->absorptionLength * r->absorptionCoefficient, 1, 1e-12);
}

// Where the usual form holds, FWHM and peak are those of the Darwin-Prins
// curve to 1e-9 (scipy's Brent method on numpy's formula): the bisection on
// the curve loses nothing against the fine scan it replaces.
TEST(BraggReflection, UsualFormCurveMeasuredToTheLastDigits) {
    int usual = 0;
    for (const Case& c : readCases()) {
        auto r = braggReflection(c.input);
        ASSERT_TRUE(r) << c.name;
        if (r->conditions.solution != Solution::Usual) {
            continue;
        }
        ++usual;
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const ExpectedPrecise& x = p == Polarisation::Sigma ? c.preciseSigma : c.precisePi;
            const CurveMeasures& m = r->widths(p).curve;
            EXPECT_LT(relative(m.fwhm, x.fwhm), 1e-9) << c.name;
            EXPECT_LT(relative(m.peakReflectivity, x.peak), 1e-9) << c.name;
        }
    }
    EXPECT_EQ(usual, 9);
}

// The half-maximum points are where the curve is at half its peak, and
// without absorption the Darwin curve's FWHM is 3 / (2 sqrt 2) of the
// Darwin width (R = (|eta| - sqrt(eta^2 - 1))^2 = 1/2 at |eta| = 3 / (2 sqrt 2)),
// asymmetric too, with peak 1.
TEST(BraggReflection, FullWidthAtHalfMaximumIsFoundExactly) {
    for (const Case& c : readCases()) {
        auto r = braggReflection(c.input);
        ASSERT_TRUE(r) << c.name;
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const CurveMeasures& m = r->widths(p).curve;
            for (double side : {-0.5, 0.5}) {
                const double at = reflectivity(*r, p, m.fwhmCentre + side * m.fwhm);
                EXPECT_NEAR(at, m.peakReflectivity / 2, 1e-9 * m.peakReflectivity) << c.name;
            }
        }
        if (c.name.rfind("GaAs", 0) == 0 || c.name.find("113") != std::string::npos) {
            continue;
        }
        auto clear = braggReflection(transparent(c.input));
        ASSERT_TRUE(clear);
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const PolarisedWidths& w = clear->widths(p);
            EXPECT_NEAR(w.curve.fwhm, 3 / (2 * std::sqrt(2.0)) * *w.incidenceWidth,
                        1e-12 * *w.incidenceWidth)
                << c.name;
            EXPECT_NEAR(w.curve.peakReflectivity, 1, 1e-12) << c.name;
        }
    }
}

// Integrated reflectivity against its limits (doc/physics.md; Zachariasen
// 1945 eqs. 3.140-3.141): a thick non-absorbing crystal (8/3) |C| |chi_h| /
// sin 2 theta_B (Darwin 1914), asymmetric over sqrt|b|; a non-absorbing plate
// pi/2 w tanh(A) with A = pi t / Lambda_0, which for t << Lambda_0 is the
// kinematical Q t / gamma_0, Q = pi^2 C^2 |chi_h|^2 / (lambda sin 2 theta_B).
TEST(BraggReflection, IntegratedReflectivityMeetsDarwinAndKinematicalLimits) {
    const std::vector<Case> cases = readCases();
    for (const char* name : {"Si-111", "Si-333", "Ge-111"}) {
        const BraggInput in = transparent(find(cases, name).input);
        const double theta = in.braggAngle, sin2 = std::sin(2 * theta);
        auto thick = braggReflection(in);
        ASSERT_TRUE(thick);
        const double chih = std::abs(thick->chi.chih);
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const double c = thick->widths(p).factor;
            EXPECT_LT(relative(thick->widths(p).curve.integrated, 8.0 / 3 * c * chih / sin2), 1e-9)
                << name;
            const double lambda0 = *thick->widths(p).pendelloesungDistance;
            const double w = *thick->widths(p).incidenceWidth;
            for (double fraction : {1e-3, 0.25, 1.0, 3.0}) {
                BraggInput plate = in;
                plate.thickness = fraction * lambda0;
                auto r = braggReflection(plate);
                ASSERT_TRUE(r);
                const double a = PI_ * plate.thickness / lambda0;
                const double zachariasen = PI_ / 2 * w * std::tanh(a);
                EXPECT_LT(relative(r->widths(p).curve.integrated, zachariasen), 2e-6)
                    << name << " t/Lambda_0 " << fraction;
                if (fraction < 0.01) {
                    const double q = PI_ * PI_ * c * c * chih * chih / (in.wavelength * sin2);
                    EXPECT_LT(
                        relative(r->widths(p).curve.integrated, q * plate.thickness / r->gamma0),
                        1e-5)
                        << name;
                }
            }
        }
    }
}

// Plates without absorption have closed forms of their integrated
// reflectivity (Zachariasen 1945 sec. 3.8-3.9): Bragg case (w/2) pi tanh A,
// symmetric Laue case (w/2) (pi/2) int_0^2A J0, A = pi t / Lambda_0, w the
// incidence width; int_0^x J0 from Abramowitz & Stegun, Table 11.1. The
// same plates with an absorption too weak to matter (f'' of 1e-9) take the
// budgeted integral of their curves, fringes resolved and averaged, which
// must meet the same values; they are also the plates whose curves hold many
// fringes (t up to 100 Lambda_0).
TEST(BraggReflection, PlatesMeetZachariasensClosedForms) {
    const struct {
        double twoA, integral; // 2A and int_0^2A J0(x) dx
    } bessel[] = {{1, 0.9197304101}, {2, 1.4257702932}, {5, 0.7153119178}, {10, 1.0670113040}};
    for (bool weak : {false, true}) {
        BraggInput in = transparent(find(readCases(), "Si-220").input);
        if (weak) {
            in.f0 += std::complex<double>(0, 1e-9);
        }
        in.geometry = Geometry::Laue;
        in.asymmetry = PI_ / 2;
        const double lambda0 = *braggReflection(in)->sigma.pendelloesungDistance;
        for (const auto& b : bessel) {
            in.thickness = b.twoA / 2 / PI_ * lambda0;
            auto r = braggReflection(in);
            ASSERT_TRUE(r);
            const double w = *r->sigma.incidenceWidth;
            EXPECT_LT(relative(r->sigma.curve.integrated, w / 2 * PI_ / 2 * b.integral), 2e-6)
                << (weak ? "weakly absorbing" : "transparent") << " Laue, 2A = " << b.twoA;
        }
        BraggInput bragg = transparent(find(readCases(), "Si-111").input);
        if (weak) {
            bragg.f0 += std::complex<double>(0, 1e-9);
        }
        const double braggLambda0 = *braggReflection(bragg)->sigma.pendelloesungDistance;
        for (double fraction : {0.5, 10.0, 100.0}) {
            bragg.thickness = fraction * braggLambda0;
            auto r = braggReflection(bragg);
            ASSERT_TRUE(r);
            const double w = *r->sigma.incidenceWidth;
            EXPECT_LT(relative(r->sigma.curve.integrated, w / 2 * PI_ * std::tanh(PI_ * fraction)),
                      2e-5)
                << (weak ? "weakly absorbing" : "transparent") << " Bragg, t/Lambda_0 " << fraction;
        }
    }
}

// Near 2 theta = 90 deg the pi coupling |C| = |cos 2 theta| vanishes: a plate
// is then deeply kinematical for pi, |eta| reaches 1e8 over the curve, and the
// integral must still be Q t / gamma_0 with Q proportional to C^2.
TEST(BraggReflection, PiNearNinetyDegreesMeetsTheKinematicalLimit) {
    const BraggInput si = transparent(find(readCases(), "Si-111").input);
    for (double epsilon : {1e-4, 1e-6, 1e-8}) {
        BraggInput in = si;
        in.braggAngle = PI_ / 4 + epsilon / 2; // 2 theta = 90 deg + epsilon
        in.thickness = 1e5;                    // 10 um
        auto r = braggReflection(in);
        ASSERT_TRUE(r);
        const double c = std::cos(2 * in.braggAngle), sin2 = std::sin(2 * in.braggAngle);
        const double chih = std::abs(r->chi.chih);
        const double q = PI_ * PI_ * c * c * chih * chih / (in.wavelength * sin2);
        EXPECT_LT(relative(r->pi.curve.integrated, q * in.thickness / r->gamma0), 1e-5)
            << "2 theta - 90 deg = " << epsilon;
    }
}

// A plate many absorption lengths thick reflects as the half-space, in both
// forms of the solution; the two forms agree where the usual one holds.
TEST(BraggReflection, ThickPlateIsTheHalfSpaceAndTheFormsAgree) {
    const BraggInput in = find(readCases(), "Si-111").input;
    auto thick = braggReflection(in);
    ASSERT_TRUE(thick);
    BraggInput plate = in;
    plate.thickness = 2e7; // 2 mm: mu t = 29
    auto far = braggReflection(plate);
    ASSERT_TRUE(far);
    const double w = *thick->sigma.incidenceWidth;
    for (Solution form : {Solution::Usual, Solution::Exact}) {
        TwoBeamCase half;
        half.wavelength = in.wavelength;
        half.braggAngle = in.braggAngle;
        half.chi0 = thick->chi.chi0;
        half.chih = thick->chi.chih;
        half.chihbar = thick->chi.chihbar;
        half.solution = form;
        TwoBeamCase deep = half;
        deep.thickness = plate.thickness;
        const TwoBeamSetup a = twoBeamSetup(half), b = twoBeamSetup(deep);
        for (double x = -5; x <= 5; x += 0.25) {
            const double offset = thick->curveCentre + x * w;
            const double r = reflectivity(*thick, Polarisation::Sigma, offset);
            // The forms differ by 1e-4 of a width in position: up to 1e-3 on
            // the steep edges of total reflection.
            EXPECT_NEAR(twoBeamAt(a, offset).reflected, r, 1e-3) << x;
            EXPECT_NEAR(twoBeamAt(b, offset).reflected, r, 1e-3) << x;
            EXPECT_NEAR(reflectivity(*far, Polarisation::Sigma, offset), r, 1e-9) << x;
        }
    }
    // A 1 um plate (mu t = 0.014) and the Laue case: the exact form as the usual.
    for (Geometry g : {Geometry::Bragg, Geometry::Laue}) {
        TwoBeamCase c;
        c.wavelength = in.wavelength;
        c.braggAngle = in.braggAngle;
        c.asymmetry = g == Geometry::Laue ? PI_ / 2 : 0;
        c.geometry = g;
        c.thickness = g == Geometry::Laue ? 3e5 : 1e4;
        c.chi0 = thick->chi.chi0;
        c.chih = thick->chi.chih;
        c.chihbar = thick->chi.chihbar;
        TwoBeamCase e = c;
        e.solution = Solution::Exact;
        const TwoBeamSetup u = twoBeamSetup(c), x = twoBeamSetup(e);
        for (double k = -8; k <= 8; k += 0.125) {
            const double offset = (g == Geometry::Laue ? 0 : thick->curveCentre) + k * w;
            EXPECT_NEAR(twoBeamAt(x, offset).reflected, twoBeamAt(u, offset).reflected, 5e-4)
                << (g == Geometry::Laue ? "Laue " : "Bragg ") << k;
            EXPECT_NEAR(twoBeamAt(x, offset).transmitted, twoBeamAt(u, offset).transmitted, 5e-4)
                << (g == Geometry::Laue ? "Laue " : "Bragg ") << k;
        }
    }
}

// The symmetric Laue case without absorption: at the centre R = sin^2(pi t /
// Lambda_0) and R + T = 1 (the Pendelloesung, Authier 2001 sec. 4.7); with
// absorption each wave field's intensity falls as exp(-mu t) with mu = 2 pi
// (|Im chi_0| -+ C |Im chi_h|) / (lambda gamma_0) for a centrosymmetric
// crystal (the Borrmann effect, Authier 2001 sec. 5.3).
TEST(BraggReflection, LaueCasePendelloesungAndAnomalousTransmission) {
    BraggInput in = transparent(find(readCases(), "Si-220").input);
    in.geometry = Geometry::Laue;
    in.asymmetry = PI_ / 2;
    auto r0 = braggReflection(in);
    ASSERT_TRUE(r0);
    EXPECT_DOUBLE_EQ(r0->asymmetryFactor, 1);
    // Zero by symmetry is zero, on both sides of the symmetric cut: no refraction
    // shift, b exactly 1, one width and one angle for either beam.
    for (const double phi : {PI_ / 2, -PI_ / 2}) {
        BraggInput cut = find(readCases(), "Si-220").input;
        cut.geometry = Geometry::Laue;
        cut.asymmetry = phi;
        cut.thickness = 1e6;
        const auto symmetric = braggReflection(cut);
        ASSERT_TRUE(symmetric);
        EXPECT_EQ(symmetric->asymmetryFactor, 1) << phi;
        EXPECT_EQ(symmetric->gamma0, symmetric->gammaH) << phi;
        ASSERT_TRUE(symmetric->refractionShift);
        EXPECT_EQ(*symmetric->refractionShift, 0) << phi;
        EXPECT_EQ(symmetric->sigma.incidenceWidth, symmetric->sigma.exitWidth) << phi;
    }
    EXPECT_TRUE(r0->conditions.needsThickness);
    EXPECT_FALSE(r0->sigma.curve.measured);
    const double lambda0 = *r0->sigma.pendelloesungDistance;
    EXPECT_LT(relative(lambda0, in.wavelength * std::cos(in.braggAngle) / std::abs(r0->chi.chih)),
              1e-12);
    for (double fraction : {0.25, 0.5, 1.0, 3.3}) {
        in.thickness = fraction * lambda0;
        auto r = braggReflection(in);
        ASSERT_TRUE(r);
        const TwoBeamIntensities at = twoBeamAt(setupOf(*r, Polarisation::Sigma), 0);
        const double s = std::sin(PI_ * fraction);
        EXPECT_NEAR(at.reflected, s * s, 1e-9) << fraction;
        EXPECT_NEAR(at.reflected + at.transmitted, 1, 1e-9) << fraction;
    }
    BraggInput absorbing = find(readCases(), "Si-220").input;
    absorbing.geometry = Geometry::Laue;
    absorbing.asymmetry = -PI_ / 2;
    auto r = braggReflection(absorbing);
    ASSERT_TRUE(r);
    for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
        const PolarisedWidths& w = r->widths(p);
        const double k = 2 * PI_ / absorbing.wavelength / std::cos(absorbing.braggAngle);
        const double im0 = -r->chi.chi0.imag(), imh = std::abs(r->chi.chih.imag());
        ASSERT_TRUE(w.weakFieldAbsorption && w.strongFieldAbsorption);
        EXPECT_LT(relative(*w.weakFieldAbsorption, k * (im0 - w.factor * imh)), 1e-9);
        EXPECT_LT(relative(*w.strongFieldAbsorption, k * (im0 + w.factor * imh)), 1e-9);
    }
}

// Beam quantities of P = 1 are sigma's, of P = -1 pi's; integrals mix linearly.
TEST(BraggReflection, PartlyPolarisedBeam) {
    BraggInput in = find(readCases(), "Si-004").input;
    for (double p : {1.0, -1.0, 0.3}) {
        in.polarisationDegree = p;
        auto r = braggReflection(in);
        ASSERT_TRUE(r);
        const CurveMeasures& s = r->sigma.curve;
        const CurveMeasures& q = r->pi.curve;
        EXPECT_NEAR(r->beam.integrated, (1 + p) / 2 * s.integrated + (1 - p) / 2 * q.integrated,
                    1e-15);
        if (p == 1) {
            EXPECT_NEAR(r->beam.fwhm, s.fwhm, 1e-12 * s.fwhm);
            EXPECT_NEAR(r->beam.peakReflectivity, s.peakReflectivity, 1e-12);
        } else if (p == -1) {
            EXPECT_NEAR(r->beam.fwhm, q.fwhm, 1e-12 * q.fwhm);
        } else {
            EXPECT_GT(r->beam.fwhm, q.fwhm);
            EXPECT_LT(r->beam.fwhm, s.fwhm);
        }
    }
}

// Si(222) with spherical atoms, and the pi case at 2 theta = 90 degrees:
// no coupling, so nothing reflects and nothing divides by zero.
TEST(BraggReflection, VanishingCouplingGivesZeroWidths) {
    BraggInput in = find(readCases(), "Si-111").input;
    in.fh = in.fhbar = 0;
    auto r = braggReflection(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->sigma.darwinWidth, 0);
    EXPECT_EQ(r->sigma.curve.fwhm, 0);
    EXPECT_EQ(r->sigma.curve.peakReflectivity, 0);
    EXPECT_TRUE(std::isinf(*r->sigma.extinctionLength));
    EXPECT_EQ(reflectivity(*r, Polarisation::Sigma, r->curveCentre), 0);
    in.thickness = 1e4;
    r = braggReflection(in);
    ASSERT_TRUE(r);
    // A plate without reflection transmits exp(-mu t / gamma_0).
    const double t = twoBeamAt(setupOf(*r, Polarisation::Sigma), 0).transmitted;
    EXPECT_NEAR(t, std::exp(-r->absorptionCoefficient * in.thickness / r->gamma0), 1e-12);
    in = find(readCases(), "Si-111").input;
    in.braggAngle = std::atan(1.0);
    r = braggReflection(in);
    ASSERT_TRUE(r);
    EXPECT_LT(*r->pi.darwinWidth, 1e-20);
    EXPECT_GT(r->sigma.curve.fwhm, 0);
}

TEST(BraggReflection, RejectsImpossibleGeometry) {
    const BraggInput in = find(readCases(), "Si-111").input;
    const double theta = in.braggAngle;
    struct Bad {
        const char* what;
        double asymmetry;
        Geometry geometry;
        std::optional<GeometryProblem> problem;
    } const rows[] = {
        {"beam along the surface", theta, Geometry::Bragg, GeometryProblem::AlongSurface},
        {"through opposite faces", theta + 0.1, Geometry::Bragg, GeometryProblem::NotBragg},
        {"Laue through the entrance face", theta - 0.1, Geometry::Laue, GeometryProblem::NotLaue},
        {"beyond 90 deg", 1.6, Geometry::Laue, GeometryProblem::OutOfRange},
        {"a Laue case", -(theta + 0.1), Geometry::Laue, std::nullopt},
        {"a Bragg case", theta - 0.1, Geometry::Bragg, std::nullopt},
    };
    for (const Bad& row : rows) {
        EXPECT_EQ(geometryProblem(theta, row.asymmetry, row.geometry), row.problem) << row.what;
        BraggInput bad = in;
        bad.asymmetry = row.asymmetry;
        bad.geometry = row.geometry;
        EXPECT_EQ(braggReflection(bad).ok(), !row.problem) << row.what;
    }
    BraggInput bad = in;
    bad.braggAngle = 0;
    EXPECT_FALSE(braggReflection(bad));
    bad = in;
    bad.volume = -1;
    EXPECT_FALSE(braggReflection(bad));
    bad = in;
    bad.thickness = -1;
    EXPECT_FALSE(braggReflection(bad));
    bad = in;
    bad.polarisationDegree = 1.5;
    EXPECT_FALSE(braggReflection(bad));
}

// The sampled curve: centred on the refraction shift, unpolarised the mean,
// and its maximum the reported peak; against the energy at the fixed angle the
// same curve as against the angle (dE/E = dtheta / tan theta_B, chi as
// lambda^2).
TEST(BraggReflection, RockingCurveSamplesTheWindow) {
    auto r = braggReflection(find(readCases(), "Ge-111").input);
    ASSERT_TRUE(r);
    const double window = rockingWindow(*r, 5);
    EXPECT_DOUBLE_EQ(window, 5 * *r->sigma.incidenceWidth);
    const RockingCurve c = rockingCurve(*r, window, 2001);
    ASSERT_EQ(c.offset.size(), 2001u);
    EXPECT_NEAR(c.offset.front(), r->curveCentre - window / 2, 1e-18);
    EXPECT_NEAR(c.offset.back(), r->curveCentre + window / 2, 1e-18);
    double top = 0;
    for (size_t i = 0; i < c.offset.size(); ++i) {
        EXPECT_DOUBLE_EQ(c.unpolarised[i], (c.sigma[i] + c.pi[i]) / 2);
        top = std::max(top, c.sigma[i]);
    }
    EXPECT_NEAR(top, r->sigma.curve.peakReflectivity, 1e-4);
    EXPECT_LT(c.sigma.front(), 0.05);
    const double energyWindow = rockingWindow(*r, 5, ScanVariable::Energy);
    EXPECT_NEAR(energyWindow, window / std::tan(r->input.braggAngle) * r->energy,
                1e-3 * energyWindow);
    const RockingCurve e = rockingCurve(*r, energyWindow, 201, ScanVariable::Energy);
    for (size_t i = 0; i < e.offset.size(); ++i) {
        const double relativeEnergy = e.offset[i] / r->energy;
        const double angle = r->curveCentre + std::tan(r->input.braggAngle) * relativeEnergy;
        // chi scales as lambda^2: a relative change of 2 dE/E in the coupling.
        EXPECT_NEAR(e.sigma[i], reflectivity(*r, Polarisation::Sigma, angle),
                    20 * std::abs(relativeEnergy) + 1e-12);
    }
}

} // namespace
