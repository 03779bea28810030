#include "deformed/deformed_reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "optics/optics.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

const fixture::Fixture& reference() {
    static const fixture::Fixture f = fixture::read(XTALYX_TAKAGI_REFERENCE);
    return f;
}

const fixture::Curve& curveNamed(const std::string& name) {
    static const fixture::Curve none;
    for (const fixture::Curve& c : reference().curves) {
        if (c.name == name && c.polarisation == "S") {
            return c;
        }
    }
    ADD_FAILURE() << "no curve " << name << " in the fixture";
    return none;
}

// A silicon reflection with the fixture's susceptibilities (F = chi / the
// susceptibility factor of the cell and wavelength).
BraggInput silicon(double energy, double theta, std::complex<double> chi0,
                   std::complex<double> chih, std::complex<double> chihbar, double phi,
                   Geometry geometry, double thickness) {
    BraggInput in;
    const double a = 5.431020511;
    in.volume = a * a * a;
    in.wavelength = HC / energy;
    in.braggAngle = theta;
    const double k = susceptibilityFactor(in.volume, in.wavelength);
    in.f0 = chi0 / k;
    in.fh = chih / k;
    in.fhbar = chihbar / k;
    in.asymmetry = phi;
    in.geometry = geometry;
    in.thickness = thickness;
    return in;
}

BraggInput fromCurve(const fixture::Curve& c, double phi, Geometry geometry, double thickness) {
    return silicon(c.energy, c.theta, c.chi0, c.chih, c.chihbar, phi, geometry, thickness);
}

BraggReflection flatOf(const BraggInput& in) {
    const Outcome<BraggReflection> r = braggReflection(in);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : BraggReflection{};
}

// Under the sanitizers (tests/core/deformed/CMakeLists.txt) the longest tests
// keep to a case of each path.
#ifdef XTALYX_SANITIZED
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

DeformedCrystal deformed(const BraggReflection& flat, const DeformedInput& in) {
    const Outcome<DeformedCrystal> c = deformedCrystal(flat, in);
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error());
    return c.ok() ? *c : DeformedCrystal{};
}

// A bent isotropic plate's strain with Poisson ratio 0.22, radius in metres.
BentPlateStrain bentTo(double metres) {
    const double r = metres * ANGSTROM_PER_METRE;
    BentPlateStrain e;
    e.xx = 1 / r;
    e.zz = -0.22 / r;
    return e;
}

} // namespace

// A radius of 1000 km reproduces the flat crystal's peak and integral to
// 1e-3 (and its FWHM, where the flat curve's is sure), for sigma, pi and the
// partly polarised beam: Bragg plates thin and thick, Laue plates thin and
// thick (anomalous transmission).
TEST(DeformedReflection, FarRadiusMeetsTheFlatCrystal) {
    const fixture::Curve& si111 = curveNamed("bragg-111-20um-1m");
    const fixture::Curve& si111hot = curveNamed("laue-111-300um-1m");
    const struct {
        const char* name;
        BraggInput input;
        // The thin Bragg plate's pi curve has a side fringe a little above half its
        // peak, which the flat crystal's sampling passes over (3.16e-5 for 3.45e-5).
        bool width;
    } cases[] = {
        {"Bragg 10 um", fromCurve(si111, 0, Geometry::Bragg, 10e4), false},
        {"Bragg 150 um, asymmetric", fromCurve(si111, 0.1, Geometry::Bragg, 150e4), true},
        {"Laue 100 um at 30 keV", fromCurve(si111hot, si111hot.phi, Geometry::Laue, 100e4), true},
        {"Laue 1 mm at 8 keV", fromCurve(si111, PI / 2, Geometry::Laue, 1e7), true},
    };
    for (auto c : cases) {
        if (SANITIZED && c.input.thickness > 10e4) {
            continue;
        }
        c.input.polarisationDegree = 0.6;
        const BraggReflection flat = flatOf(c.input);
        DeformedInput in;
        in.deformation.bending = bentTo(1e6);
        const DeformedCrystal d = deformed(flat, in);
        ASSERT_TRUE(d.integrated);
        const Outcome<DeformedMeasures> m = deformedMeasures(d);
        ASSERT_TRUE(m.ok()) << m.error();
        const std::pair<const CurveMeasures*, const CurveMeasures*> pairs[] = {
            {&m->sigma, &flat.sigma.curve}, {&m->pi, &flat.pi.curve}, {&m->beam, &flat.beam}};
        for (const auto& [got, expected] : pairs) {
            EXPECT_NEAR(got->peakReflectivity, expected->peakReflectivity,
                        1e-3 * expected->peakReflectivity)
                << c.name;
            EXPECT_NEAR(got->integrated, expected->integrated, 1e-3 * expected->integrated)
                << c.name;
            if (c.width) {
                EXPECT_NEAR(got->fwhm, expected->fwhm, 1e-3 * expected->fwhm) << c.name;
            }
            EXPECT_NEAR(got->integratedEnergy, expected->integratedEnergy,
                        1e-3 * expected->integratedEnergy)
                << c.name;
        }
        EXPECT_LE(static_cast<double>(m->steps), deformedMeasuresWork(d)) << c.name;
    }
}

// No deformation, or a profile of zeros, is the flat crystal's closed form
// itself: its measures and its curve.
TEST(DeformedReflection, NoDeformationIsTheClosedForm) {
    const fixture::Curve& si004 = curveNamed("bragg-004-profile");
    const BraggReflection flat = flatOf(fromCurve(si004, 0, Geometry::Bragg, 0));
    DeformedInput zeros;
    zeros.deformation.profile.nodes = {{0, 0}, {1e4, 0}};
    for (const DeformedInput& in : {DeformedInput{}, zeros}) {
        const DeformedCrystal d = deformed(flat, in);
        EXPECT_FALSE(d.integrated);
        EXPECT_EQ(deformedMeasuresWork(d), 0);
        const Outcome<DeformedMeasures> m = deformedMeasures(d);
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(m->sigma.integrated, flat.sigma.curve.integrated);
        EXPECT_EQ(m->beam.peakReflectivity, flat.beam.peakReflectivity);
        const ScanWindow w = deformedWindow(d, 6);
        EXPECT_EQ(w.centre, flat.curveCentre);
        EXPECT_EQ(w.window, rockingWindow(flat, 6));
        const Outcome<RockingCurve> curve = deformedRockingCurve(d, w, 11);
        const RockingCurve closed = rockingCurve(flat, w.window, 11);
        ASSERT_TRUE(curve.ok());
        EXPECT_EQ(curve->sigma, closed.sigma);
        EXPECT_EQ(curve->beamT, closed.beamT);
    }
}

// A strongly bent thin Bragg plate (Si(111), 8048 eV, 10 um) approaches the
// kinematical integral Q t / gamma_0 with its absorption factor as the bending
// moves the Bragg condition across far more than the Darwin width, and its
// integral never falls as the radius shrinks: within 10 % at 1 mm.
TEST(DeformedReflection, StrongBendingApproachesTheKinematicalIntegral) {
    if (SANITIZED) {
        GTEST_SKIP() << "minutes under the sanitizers; the regular build checks it";
    }
    const auto found = reference().kinematic.find("Si111-10um");
    ASSERT_NE(found, reference().kinematic.end());
    const fixture::Limit& k = found->second;
    const BraggReflection flat = flatOf(
        silicon(k.energy, k.theta, k.chi0, k.chih, k.chihbar, 0, Geometry::Bragg, k.thickness));
    double previous = flat.sigma.curve.integrated;
    EXPECT_LT(previous, 0.3 * k.integral); // the flat plate is far from it
    for (const double metres : {10.0, 1.0, 0.2, 0.05, 0.01, 0.003, 0.001}) {
        DeformedInput in;
        // Silicon's (111) plate bent by a meridional moment (tests/core/deformed: its
        // strain ratio from the elastic constants).
        in.deformation.bending.xx = 1 / (metres * ANGSTROM_PER_METRE);
        in.deformation.bending.zz = -0.16206225591318388 * in.deformation.bending.xx;
        in.mostSamples = 1025;
        const DeformedCrystal d = deformed(flat, in);
        const Outcome<CurveMeasures> m = deformedMeasure(d, Polarisation::Sigma);
        ASSERT_TRUE(m.ok()) << m.error();
        EXPECT_GE(m->integrated, previous) << metres << " m";
        EXPECT_LE(m->integrated, k.integral * 1.01) << metres << " m";
        previous = m->integrated;
    }
    EXPECT_NEAR(previous, k.integral, 0.1 * k.integral);
}

// A strongly bent Laue plate (Si(111) at 30 keV from a (001) surface, 200 um,
// R = 0.1 m) has the integrated reflectivity of the multilamellar
// approximation, which holds where the bending moves the Bragg condition by
// far more than the width a lamella reflects.
TEST(DeformedReflection, StrongBendingMeetsTheMultilamellarLimit) {
    if (SANITIZED) {
        GTEST_SKIP() << "a minute under the sanitizers; the regular build checks it";
    }
    const auto found = reference().multilamellar.find("Si111-laue-200um-0.1m");
    ASSERT_NE(found, reference().multilamellar.end());
    const fixture::Limit& ml = found->second;
    const BraggReflection flat = flatOf(silicon(ml.energy, ml.theta, ml.chi0, ml.chih, ml.chihbar,
                                                ml.phi, Geometry::Laue, ml.thickness));
    DeformedInput in;
    in.deformation.bending.xx = ml.exx;
    in.deformation.bending.zz = ml.ezz;
    in.deformation.bending.xz = ml.exz;
    in.mostSamples = 1025;
    const Outcome<CurveMeasures> m = deformedMeasure(deformed(flat, in), Polarisation::Sigma);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_NEAR(m->integrated, ml.integral, 0.02 * ml.integral);
    // Far above the flat plate's.
    EXPECT_GT(m->integrated, 10 * flat.sigma.curve.integrated);
}

// The curves of a bent plate: the window covers the range over which the
// bending moves the Bragg condition, the energy scan is the angle scan seen
// at a fixed angle (a shift d of the angle is one of -d / tan theta_B in dE/E),
// and the work estimate bounds the steps taken.
TEST(DeformedReflection, CurvesOfABentPlate) {
    const fixture::Curve& si111 = curveNamed("bragg-111-20um-1m");
    const BraggReflection flat = flatOf(fromCurve(si111, 0, Geometry::Bragg, 20e4));
    DeformedInput in;
    in.deformation.bending = bentTo(0.5);
    const DeformedCrystal d = deformed(flat, in);
    const double range = d.deviation.most - d.deviation.least;
    ASSERT_GT(range, 3 * *flat.sigma.incidenceWidth);
    const ScanWindow angle = deformedWindow(d, 6);
    EXPECT_NEAR(angle.window, rockingWindow(flat, 6) + range, 1e-15);
    EXPECT_NEAR(angle.centre, flat.curveCentre - (d.deviation.most + d.deviation.least) / 2, 1e-15);
    const int points = 201;
    const Outcome<RockingCurve> a = deformedRockingCurve(d, angle, points);
    ASSERT_TRUE(a.ok());
    const ScanWindow energy = deformedWindow(d, 6, ScanVariable::Energy);
    const double perRadian = flat.energy / std::tan(flat.input.braggAngle);
    EXPECT_NEAR(energy.window, angle.window * perRadian, 1e-3 * energy.window);
    const Outcome<RockingCurve> e = deformedRockingCurve(d, energy, points, ScanVariable::Energy);
    ASSERT_TRUE(e.ok());
    // At a fixed angle the deviation is theta - theta_B + tan theta_B dE/E: the
    // energy scan's point i meets the angle scan's point i.
    double largest = 0;
    for (int i = 0; i < points; ++i) {
        largest = std::max(largest, a->sigma[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < points; i += 20) {
        const std::size_t j = static_cast<std::size_t>(i);
        EXPECT_NEAR(e->sigma[static_cast<std::size_t>(i)], a->sigma[j], 2e-3 * largest) << i;
        EXPECT_NEAR(e->piT[static_cast<std::size_t>(i)], a->piT[j], 2e-3) << i;
    }
    // The work: at least what the curve took, and not three times more.
    long steps = 0;
    for (int i = 0; i < points; ++i) {
        const double x = angle.centre - angle.window / 2 + angle.window * i / (points - 1);
        steps += takagiTaupinAt(d.sigma, x).steps + takagiTaupinAt(d.pi, x).steps;
    }
    const double work = deformedCurveWork(d, angle, points);
    EXPECT_GE(work, static_cast<double>(steps));
    EXPECT_LE(work, 3.0 * static_cast<double>(steps));
}

// Where the usual two-beam form drops too much (a beam a fraction of a degree
// from the surface), a deformed crystal is refused; a bent half-space too.
TEST(DeformedReflection, RefusesWhatTheSolverCannotHold) {
    const fixture::Curve& si111 = curveNamed("bragg-111-20um-1m");
    DeformedInput bent;
    bent.deformation.bending = bentTo(1);
    const BraggReflection grazing =
        flatOf(fromCurve(si111, si111.theta - 0.004, Geometry::Bragg, 20e4));
    ASSERT_GT(grazing.conditions.neglected, DEFORMED_USUAL_FORM_LIMIT);
    const Outcome<DeformedCrystal> g = deformedCrystal(grazing, bent);
    ASSERT_FALSE(g.ok());
    EXPECT_NE(g.error().find("near the surface"), std::string::npos) << g.error();
    EXPECT_FALSE(deformedCrystal(flatOf(fromCurve(si111, 0, Geometry::Bragg, 0)), bent).ok());
    // Below the limit it is solved, and says how much the usual form drops.
    const BraggReflection near =
        flatOf(fromCurve(si111, si111.theta - 0.05, Geometry::Bragg, 20e4));
    ASSERT_GT(near.conditions.neglected, USUAL_FORM_LIMIT);
    const Outcome<DeformedCrystal> n = deformedCrystal(near, bent);
    ASSERT_TRUE(n.ok()) << n.error();
    EXPECT_EQ(n->neglected, near.conditions.neglected);
}

// A reflection without coupling (F_h = 0) reflects nothing, bent or not: no
// measures, a curve of zeros, the transmission that of absorption alone.
TEST(DeformedReflection, NothingReflectsWithoutCoupling) {
    const fixture::Curve& si111 = curveNamed("bragg-111-20um-1m");
    const BraggReflection flat =
        flatOf(silicon(si111.energy, si111.theta, si111.chi0, 0, 0, 0, Geometry::Bragg, 20e4));
    DeformedInput in;
    in.deformation.bending = bentTo(1);
    const DeformedCrystal d = deformed(flat, in);
    const Outcome<DeformedMeasures> m = deformedMeasures(d);
    ASSERT_TRUE(m.ok());
    EXPECT_FALSE(m->sigma.measured);
    EXPECT_EQ(deformedMeasuresWork(d), 0);
    const Outcome<RockingCurve> curve = deformedRockingCurve(d, deformedWindow(d, 6), 5);
    ASSERT_TRUE(curve.ok());
    const double absorbed = std::exp(-flat.absorptionCoefficient * 20e4 / flat.gamma0);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(curve->sigma[i], 0);
        EXPECT_NEAR(curve->sigmaT[i], absorbed, 1e-12);
    }
}
