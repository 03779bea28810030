#include "deformed/takagi_taupin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fixture.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

const fixture::Fixture& reference() {
    static const fixture::Fixture f = fixture::read(XTALYX_TAKAGI_REFERENCE);
    return f;
}

const fixture::Curve& curveNamed(const std::string& name, const std::string& polarisation = "S") {
    static const fixture::Curve none;
    for (const fixture::Curve& c : reference().curves) {
        if (c.name == name && c.polarisation == polarisation) {
            return c;
        }
    }
    ADD_FAILURE() << "no curve " << name << " in the fixture";
    return none;
}

TwoBeamCase caseOf(const fixture::Curve& c) {
    TwoBeamCase t;
    t.wavelength = HC / c.energy;
    t.braggAngle = c.theta;
    t.asymmetry = c.phi;
    t.geometry = c.laue ? Geometry::Laue : Geometry::Bragg;
    t.thickness = c.thickness;
    t.factor = c.factor;
    t.chi0 = c.chi0;
    t.chih = c.chih;
    t.chihbar = c.chihbar;
    return t;
}

// The usual form's incidence width and centre, where the curves are taken.
double widthOf(const TwoBeamSetup& s) {
    return 2 * std::sqrt(std::abs(s.couplingSquared)) /
           (std::abs(s.sin2) * std::sqrt(std::abs(s.asymmetryFactor)));
}
double centreOf(const TwoBeamSetup& s) {
    const double b = s.asymmetryFactor;
    return (1 - b) * s.input.chi0.real() / (2 * b * s.sin2);
}

// The curve's bending strain and strain profile.
Deformation deformationOf(const fixture::Curve& c) {
    Deformation d;
    d.bending.xx = c.exx;
    d.bending.zz = c.ezz;
    d.bending.xz = c.exz;
    d.profile = c.profile;
    return d;
}

TakagiTaupinSetup setup(const TwoBeamCase& c, const Deformation& d,
                        double tolerance = TAKAGI_TAUPIN_TOLERANCE) {
    const Outcome<TakagiTaupinSetup> s = takagiTaupinSetup(twoBeamSetup(c), d, tolerance);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
    return s.ok() ? *s : TakagiTaupinSetup{};
}

} // namespace

// Without deformation, or bent to 1000 km, or with a strain profile of zeros,
// the solver's R and T meet the flat crystal's closed form at every point of
// a curve: Bragg plates thin and thick, a half-space, asymmetric cuts either
// way, Laue plates symmetric and asymmetric (the normal turned), pi, and
// points of an energy scan.
TEST(TakagiTaupin, MeetsTheFlatCrystal) {
    const fixture::Curve& bragg = curveNamed("bragg-111-20um-1m");
    const fixture::Curve& laue = curveNamed("laue-111-300um-1m");
    const struct {
        const char* name;
        const fixture::Curve* crystal;
        double thickness, phi, factor;
    } cases[] = {
        {"Bragg 10 um", &bragg, 10e4, 0, 1},
        {"Bragg 200 um", &bragg, 200e4, 0, 1},
        {"Bragg half-space", &bragg, 0, 0, 1},
        {"Bragg 20 um, pi", &bragg, 20e4, 0, 0.879},
        {"Bragg 20 um, grazing incidence", &bragg, 20e4, 0.15, 1},
        {"Bragg 20 um, grazing exit", &bragg, 20e4, -0.15, 1},
        {"Laue 300 um, asymmetric", &laue, 300e4, laue.phi, 1},
        {"Laue 1 mm, symmetric", &laue, 1e7, PI / 2, 1},
        {"Laue 200 um, other side", &laue, 200e4, -1.2, 1},
    };
    Deformation zeros;
    zeros.profile.nodes = {{0, 0}, {3e4, 0}, {3e4, 0}, {5e4, 0}};
    Deformation far; // 1000 km, Si's (111) plate (its strain ratios)
    far.bending.xx = 1 / 1e16;
    far.bending.zz = -0.162 / 1e16;
    for (const auto& c : cases) {
        TwoBeamCase flat = caseOf(*c.crystal);
        flat.thickness = c.thickness;
        flat.asymmetry = c.phi;
        flat.factor = c.factor;
        const TwoBeamSetup closed = twoBeamSetup(flat);
        for (const Deformation* d : {&zeros, &far}) {
            if (c.thickness == 0 && d == &far) {
                continue;
            }
            const TakagiTaupinSetup s = setup(flat, *d);
            const double w = widthOf(closed), centre = centreOf(closed);
            double peak = 0;
            for (int i = 0; i <= 40; ++i) {
                peak = std::max(peak, twoBeamAt(closed, centre + w * (i - 20) / 5.0).reflected);
            }
            for (int i = 0; i <= 40; ++i) {
                const double offset = centre + w * (i - 20) / 5.0;
                const double relative = i % 4 == 1 ? -w * 0.3 / closed.tanB : 0;
                const TwoBeamIntensities expected = twoBeamAt(closed, offset, relative);
                const DeformedAmplitudes got = takagiTaupinAt(s, offset, relative);
                ASSERT_TRUE(got.complete);
                const std::string what = std::string(c.name) +
                                         (d == &far ? ", 1000 km" : ", zeros") + " at " +
                                         std::to_string((offset - centre) / w) + " widths";
                EXPECT_NEAR(got.reflectivity, expected.reflected,
                            1e-3 * expected.reflected + 1e-6 * peak)
                    << what;
                EXPECT_NEAR(got.transmissivity, c.thickness > 0 ? expected.transmitted : 0,
                            1e-3 * expected.transmitted + 1e-9)
                    << what;
            }
        }
    }
}

// Bent and strained crystals against scipy's integration of the same
// equations (the linear pair, DOP853 to 1e-11): a bent Bragg plate in sigma,
// pi and an energy scan, bent Laue plates from either side (one that shears),
// a strained layer with a step on a half-space. At the default tolerance to
// 1e-3, at 1e-9 to 1e-6.
TEST(TakagiTaupin, MeetsAnIndependentIntegrator) {
    ASSERT_GE(reference().curves.size(), 5u);
    for (const double tolerance : {TAKAGI_TAUPIN_TOLERANCE, 1e-9}) {
        const double relative = tolerance == TAKAGI_TAUPIN_TOLERANCE ? 1e-3 : 1e-6;
        for (const fixture::Curve& c : reference().curves) {
            const TakagiTaupinSetup s = setup(caseOf(c), deformationOf(c), tolerance);
            ASSERT_FALSE(c.points.empty()) << c.name;
            double peak = 0;
            for (const fixture::Point& p : c.points) {
                peak = std::max(peak, p.reflected);
            }
            for (const fixture::Point& p : c.points) {
                const DeformedAmplitudes got = takagiTaupinAt(s, p.offset, p.relative);
                const std::string what = c.name + " " + c.polarisation + " at " +
                                         std::to_string(p.offset) + ", " +
                                         std::to_string(p.relative);
                EXPECT_NEAR(got.reflectivity, p.reflected,
                            relative * p.reflected + 1e-3 * relative * peak)
                    << what;
                EXPECT_NEAR(got.transmissivity, p.transmitted, relative * p.transmitted + 1e-12)
                    << what;
            }
        }
    }
}

// The estimate of the steps, made before the point is solved, is at least
// what the solver takes and no more than three times as much, over curves of
// flat, bent and strained crystals at several tolerances.
TEST(TakagiTaupin, WorkEstimateBoundsTheSteps) {
    for (const double tolerance : {1e-4, TAKAGI_TAUPIN_TOLERANCE, 1e-8}) {
        for (const fixture::Curve& c : reference().curves) {
            for (const Deformation& which : {deformationOf(c), Deformation{}}) {
                const TakagiTaupinSetup s = setup(caseOf(c), which, tolerance);
                double estimated = 0, taken = 0;
                for (const fixture::Point& p : c.points) {
                    const double e = takagiTaupinWork(s, p.offset, p.relative);
                    const long steps = takagiTaupinAt(s, p.offset, p.relative).steps;
                    EXPECT_GE(e, static_cast<double>(steps))
                        << c.name << " at " << p.offset << ", tolerance " << tolerance;
                    estimated += e;
                    taken += static_cast<double>(steps);
                }
                EXPECT_LE(estimated, 3 * taken) << c.name << ", tolerance " << tolerance;
            }
        }
    }
}

// The shift of the Bragg condition with depth: for a symmetric Bragg case
// tan theta_B Delta d / d of the profile, and for a bent isotropic plate
// (z - t/2)(cot theta_B - nu tan theta_B) / R (doc/physics.md).
TEST(TakagiTaupin, DeviationFollowsTheStrainAndTheBending) {
    TwoBeamCase c = caseOf(curveNamed("bragg-004-profile"));
    Deformation layer;
    layer.profile.nodes = {{0, 3e-4}, {1e4, 0}};
    const TakagiTaupinSetup s = setup(c, layer);
    const double tanB = std::tan(c.braggAngle);
    EXPECT_NEAR(deviationAt(s, 0), tanB * 3e-4, 1e-15);
    EXPECT_NEAR(deviationAt(s, 0.25e4), tanB * 2.25e-4, 1e-15);
    EXPECT_NEAR(deviationAt(s, 2e4), 0, 1e-15);
    EXPECT_NEAR(deviationRange(s).most, tanB * 3e-4, 1e-15);
    EXPECT_NEAR(deviationRange(s).least, 0, 1e-15);

    c.thickness = 50e4;
    const double radius = 2e10, nu = 0.25;
    Deformation bent;
    bent.bending.xx = 1 / radius;
    bent.bending.zz = -nu / radius;
    const TakagiTaupinSetup b = setup(c, bent);
    const double slope = (1 / tanB - nu * tanB) / radius;
    for (const double z : {0.0, 10e4, 50e4}) {
        EXPECT_NEAR(deviationAt(b, z), (z - 25e4) * slope, 1e-12 * std::abs(25e4 * slope)) << z;
    }
    EXPECT_NEAR(deviationRange(b).most - deviationRange(b).least, 50e4 * slope, 1e-18);
}

TEST(TakagiTaupin, RefusesWhatItCannotSolve) {
    TwoBeamCase plate = caseOf(curveNamed("bragg-111-20um-1m"));
    Deformation bent;
    bent.bending.xx = 1e-10;
    TwoBeamCase halfSpace = plate;
    halfSpace.thickness = 0;
    EXPECT_FALSE(takagiTaupinSetup(twoBeamSetup(halfSpace), bent).ok());
    TwoBeamCase laue = caseOf(curveNamed("laue-111-300um-1m"));
    laue.thickness = 0;
    EXPECT_FALSE(takagiTaupinSetup(twoBeamSetup(laue), Deformation{}).ok());
    for (const double tolerance : {0.0, 1e-14, 0.1, std::nan("")}) {
        EXPECT_FALSE(takagiTaupinSetup(twoBeamSetup(plate), bent, tolerance).ok()) << tolerance;
    }
    // A radius so small that the surfaces strain beyond 5 %: 20 um at 0.1 mm.
    Deformation broken;
    broken.bending.xx = 1 / 1e6;
    EXPECT_FALSE(takagiTaupinSetup(twoBeamSetup(plate), broken).ok());
}

// A point that needs more than MOST_STEPS_A_POINT steps gives no values, and
// says so.
TEST(TakagiTaupin, StopsAtTheMostSteps) {
    TwoBeamCase c = caseOf(curveNamed("bragg-111-20um-1m"));
    c.thickness = 2e7; // 2 mm, far from the reflection, at the finest tolerance
    const TakagiTaupinSetup s = setup(c, Deformation{}, 1e-13);
    const double offset = 200 * widthOf(s.flat);
    ASSERT_GT(takagiTaupinWork(s, offset), static_cast<double>(MOST_STEPS_A_POINT));
    const DeformedAmplitudes a = takagiTaupinAt(s, offset);
    EXPECT_FALSE(a.complete);
    EXPECT_EQ(a.steps, MOST_STEPS_A_POINT);
}
