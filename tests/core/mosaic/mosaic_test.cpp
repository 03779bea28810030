#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "attenuation/attenuation.h"
#include "mosaic/mosaic.h"
#include "mosaic/notes.h"
#include "structure/library.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

// One polarisation of a case of mosaic_reference.py.
struct ReferenceCurve {
    double factor = 0, q = 0, qBack = 0, ep = 0;
    double integrated = 0, peak = 0, fwhm = 0, noExtinction = 0;
    std::optional<double> penetration;
};

struct ReferenceCase {
    std::string name, crystal;
    Miller hkl;
    double energy = 0, asymmetry = 0, thickness = 0, spread = 0, blockSize = 0;
    Geometry geometry = Geometry::Bragg;
    MosaicShape shape = MosaicShape::Gaussian;
    double wavelength = 0, braggAngle = 0, volume = 0, fh = 0, fhbar = 0;
    double mu = 0, muPhoto = 0; // total attenuation (xraylib), photoabsorption (gemmi's f'')
    double gamma0 = 0, gammaH = 0;
    ReferenceCurve sigma, pi;
};

struct Reference {
    std::vector<ReferenceCase> cases;
    std::vector<std::pair<double, double>> laueBlocks; // A, E_p
};

Reference readReference() {
    Reference r;
    std::ifstream in(XTALYX_MOSAIC_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "case") {
            ReferenceCase c;
            std::string geometry, shape;
            words >> c.name >> c.crystal >> c.hkl.h >> c.hkl.k >> c.hkl.l >> c.energy >> geometry >>
                c.asymmetry >> c.thickness >> shape >> c.spread >> c.blockSize;
            c.geometry = geometry == "laue" ? Geometry::Laue : Geometry::Bragg;
            c.shape = shape == "lorentzian" ? MosaicShape::Lorentzian : MosaicShape::Gaussian;
            r.cases.push_back(c);
        } else if (kind == "crystal" && !r.cases.empty()) {
            ReferenceCase& c = r.cases.back();
            words >> c.wavelength >> c.braggAngle >> c.volume >> c.fh >> c.fhbar >> c.mu >>
                c.muPhoto >> c.gamma0 >> c.gammaH;
        } else if ((kind == "sigma" || kind == "pi") && !r.cases.empty()) {
            ReferenceCurve& p = kind == "sigma" ? r.cases.back().sigma : r.cases.back().pi;
            std::string depth;
            words >> p.factor >> p.q >> p.qBack >> p.ep >> p.integrated >> p.peak >> p.fwhm >>
                depth >> p.noExtinction;
            if (depth != "none") {
                p.penetration = std::stod(depth);
            }
        } else if (kind == "primary-laue") {
            double a = 0, ep = 0;
            words >> a >> ep;
            r.laueBlocks.emplace_back(a, ep);
        }
    }
    return r;
}

const Reference& reference() {
    static const Reference r = readReference();
    return r;
}

MosaicCase caseOf(const ReferenceCase& c, const ReferenceCurve& p) {
    MosaicCase m;
    m.reflectingPower = p.q * p.ep;
    m.reflectingPowerBack = p.qBack * p.ep;
    m.attenuation = c.mu;
    m.gamma0 = c.gamma0;
    m.gammaH = c.gammaH;
    m.geometry = c.geometry;
    m.thickness = c.thickness;
    m.shape = c.shape;
    m.spread = c.spread;
    return m;
}

void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, tolerance * std::abs(expected)) << what;
}

// The input the program's own core gives a reflection of a library crystal:
// its structure factors, Bragg angle and cut, as the perfect crystal takes
// them (analysed as a thick crystal, whose curves cost least).
BraggInput libraryInput(const ReferenceCase& c) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, c.crystal);
    EXPECT_TRUE(s.ok()) << c.name;
    const Outcome<ScatteringCrystal> crystal =
        prepareCrystal(*s, XTALYX_ATOMSF, wavelengthFromEnergy(c.energy));
    EXPECT_TRUE(crystal.ok()) << c.name;
    CrystalCut cut;
    cut.asymmetry = c.asymmetry;
    cut.geometry = c.geometry;
    const Outcome<ReflectionReport> report = analyseReflection(*crystal, c.hkl, cut);
    EXPECT_TRUE(report.ok() && report->bragg) << c.name;
    BraggInput input = report->bragg->input;
    input.thickness = c.thickness;
    return input;
}

// The total attenuation of a library crystal from the program's attenuation
// data, 1/Angstrom, as a command finds it.
double libraryAttenuation(const ReferenceCase& c) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, c.crystal);
    std::map<std::string, double> counts;
    for (const Site& atom : s->cellAtoms) {
        counts[atom.element] += atom.occupancy;
    }
    std::vector<FormulaPart> formula;
    for (const auto& [symbol, count] : counts) {
        formula.push_back({symbol, count});
    }
    const auto table = readAttenuationTable(XTALYX_ATTENUATION);
    EXPECT_TRUE(table.ok());
    const auto a = attenuation(*table, formula, density(*s), c.energy);
    EXPECT_TRUE(a.ok()) << c.name;
    return a->totalCoefficientPerCm / ANGSTROM_PER_CM;
}

} // namespace

// The closed form against the power equations integrated numerically, with
// the reference's own Q, mu and geometry: the model and its integrals alone.
TEST(MosaicReference, ClosedFormMeetsTheIntegratedPowerEquations) {
    ASSERT_EQ(reference().cases.size(), 15u);
    for (const ReferenceCase& c : reference().cases) {
        for (const ReferenceCurve* p : {&c.sigma, &c.pi}) {
            const std::string what = c.name + (p == &c.sigma ? " sigma" : " pi");
            const MosaicMeasures m = measureMosaic(caseOf(c, *p), c.energy, c.braggAngle);
            ASSERT_TRUE(m.curve.measured) << what;
            expectRelative(m.curve.integrated, p->integrated, 1e-6, what + " integral");
            expectRelative(m.curve.peakReflectivity, p->peak, 1e-6, what + " peak");
            expectRelative(m.curve.fwhm, p->fwhm, 1e-4, what + " FWHM");
            expectRelative(m.noExtinction, p->noExtinction, 1e-9, what + " no extinction");
            EXPECT_LE(m.curve.integrated, m.noExtinction) << what;
            ASSERT_EQ(m.penetrationDepth.has_value(), p->penetration.has_value()) << what;
            if (p->penetration) {
                expectRelative(*m.penetrationDepth, *p->penetration, 1e-6, what + " depth");
            }
            expectRelative(m.curve.integratedEnergy,
                           m.curve.integrated * c.energy / std::tan(c.braggAngle), 1e-12, what);
        }
    }
}

// The program's structure factors and total attenuation (its own data files)
// against gemmi's and xraylib's, through the model: within 3 %.
TEST(MosaicReference, LibraryCrystalsWithinThreePercent) {
    for (const ReferenceCase& c : reference().cases) {
        MosaicCrystal mosaic;
        mosaic.spread = c.spread;
        mosaic.shape = c.shape;
        mosaic.blockSize = c.blockSize;
        mosaic.attenuation = libraryAttenuation(c);
        const Outcome<MosaicReflection> r = mosaicReflection(libraryInput(c), mosaic);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        expectRelative(r->gamma0, c.gamma0, 1e-12, c.name);
        expectRelative(r->gammaH, c.gammaH, 1e-12, c.name);
        for (Polarisation p : {Polarisation::Sigma, Polarisation::Pi}) {
            const ReferenceCurve& expected = p == Polarisation::Sigma ? c.sigma : c.pi;
            const MosaicPolarised& w = r->polarised(p);
            const std::string what = c.name + (p == Polarisation::Sigma ? " sigma" : " pi");
            expectRelative(w.primaryExtinction, expected.ep, 0.03, what + " E_p");
            expectRelative(w.measures.curve.integrated, expected.integrated, 0.03,
                           what + " integral");
            expectRelative(w.measures.curve.peakReflectivity, expected.peak, 0.03, what + " peak");
            expectRelative(w.measures.curve.fwhm, expected.fwhm, 0.03, what + " FWHM");
        }
        const double unpolarised = (c.sigma.integrated + c.pi.integrated) / 2;
        expectRelative(r->beam.curve.integrated, unpolarised, 0.03, c.name + " beam");
    }
}

// What secondary extinction does to the 1 mm plates at 8 keV (the reference's
// numbers, unpolarised): graphite 002 lies well below the no-extinction limit
// at 2 deg, LiF 200 a few per cent; at 20 deg both come within 3 %.
TEST(MosaicReference, SecondaryExtinctionOfGraphiteAndLithiumFluoride) {
    std::map<std::string, double> deficit;
    for (const ReferenceCase& c : reference().cases) {
        const double r = c.sigma.integrated + c.pi.integrated;
        deficit[c.name] = 1 - r / (c.sigma.noExtinction + c.pi.noExtinction);
    }
    EXPECT_GT(deficit["graphite-002-2"], 0.10);
    EXPECT_LT(deficit["graphite-002-2"], 0.20);
    EXPECT_GT(deficit["LiF-200-2"], 0.03);
    EXPECT_LT(deficit["LiF-200-2"], 0.05);
    EXPECT_LT(deficit["graphite-002-20"], 0.03);
    EXPECT_LT(deficit["LiF-200-20"], 0.03);
    for (const char* crystal : {"graphite-002-", "LiF-200-"}) {
        const std::string name = crystal;
        EXPECT_GT(deficit[name + "0.4"], deficit[name + "2"]);
        EXPECT_GT(deficit[name + "2"], deficit[name + "20"]);
    }
}

// The thick symmetric Bragg crystal against the expansion of its closed form
// R = x / (1 + x + sqrt(1 + 2x)), x = sigma / mu, in powers of x (sympy):
// x/2 - x^2/2 + 5/8 x^3 - 7/8 x^4 + 21/16 x^5 - ..., so the integral's deficit
// from Q / (2 mu) is sum_n c_n (Q / mu)^n (integral of W^(n+1)), c = 1, -5/4,
// 7/4, -21/8, 33/8: to first order g Q / mu (Zachariasen 1945 ch. 4, Q / (2 (mu + g Q))).
TEST(Mosaic, WeakSecondaryExtinctionAsZachariasensExpansion) {
    const double mu = 1e-7, q = 1.5e-9;
    // Integral of W^n over the line: (2 pi sd^2)^((1 - n)/2) / sqrt n (Gaussian);
    // pi^-n h^(1 - n) sqrt(pi) Gamma(n - 1/2) / Gamma(n), h = eta / 2 (Lorentzian).
    const auto power = [](MosaicShape shape, double eta, int n) {
        if (shape == MosaicShape::Gaussian) {
            const double sd = eta / (2 * std::sqrt(2 * std::log(2.0)));
            return std::pow(2 * PI * sd * sd, (1 - n) / 2.0) / std::sqrt(n);
        }
        const double h = eta / 2;
        return std::pow(PI, -n) * std::pow(h, 1 - n) * std::sqrt(PI) * std::tgamma(n - 0.5) /
               std::tgamma(n);
    };
    const double c[] = {1, -1.25, 1.75, -2.625};
    for (MosaicShape shape : {MosaicShape::Gaussian, MosaicShape::Lorentzian}) {
        for (double eta : {10 * DEG_TO_RAD, 30 * DEG_TO_RAD}) {
            MosaicCase k;
            k.reflectingPower = k.reflectingPowerBack = q;
            k.attenuation = mu;
            k.gamma0 = 0.3;
            k.gammaH = -0.3;
            k.shape = shape;
            k.spread = eta;
            const MosaicMeasures m = measureMosaic(k, 8000, 0.3);
            const double g = secondaryExtinctionCoefficient(shape, eta);
            EXPECT_NEAR(g, power(shape, eta, 2), 1e-12 * g);
            double expected = 0;
            for (int n = 1; n <= 4; ++n) {
                expected += c[n - 1] * std::pow(q / mu, n) * power(shape, eta, n + 1);
            }
            const double x = g * q / mu;
            const double deficit = 1 - m.curve.integrated / (q / (2 * mu));
            // Within twice the first term left out.
            EXPECT_NEAR(deficit, expected, 2 * 4.125 * std::pow(q / mu, 5) * power(shape, eta, 6))
                << eta;
            EXPECT_GT(deficit, 0.3 * x) << eta;
            EXPECT_NEAR(m.noExtinction, q / (2 * mu), 1e-12 * q / mu);
        }
    }
    // Zachariasen's g: W(0) / sqrt 2 of the Gaussian, 1 / (pi eta) of the Lorentzian.
    EXPECT_NEAR(secondaryExtinctionCoefficient(MosaicShape::Gaussian, 1.0),
                std::sqrt(2 * std::log(2.0) / PI), 1e-15);
    EXPECT_NEAR(secondaryExtinctionCoefficient(MosaicShape::Lorentzian, 1.0), 1 / PI, 1e-15);
}

// Thin plates reflect kinematically: Q t / gamma_0 over a curve as wide as W,
// in both geometries and for both shapes.
TEST(Mosaic, ThinPlatesMeetTheKinematicalLimitWithTheSpreadAsWidth) {
    const struct {
        Geometry geometry;
        double gamma0, gammaH;
        MosaicShape shape;
    } cases[] = {
        {Geometry::Bragg, 0.23, -0.23, MosaicShape::Gaussian},
        {Geometry::Bragg, 0.1, -0.5, MosaicShape::Lorentzian},
        {Geometry::Laue, 0.97, 0.97, MosaicShape::Gaussian},
        {Geometry::Laue, 0.6, 0.9, MosaicShape::Lorentzian},
    };
    for (const auto& k : cases) {
        MosaicCase c;
        c.reflectingPower = c.reflectingPowerBack = 1.5e-9;
        c.attenuation = 1e-7;
        c.gamma0 = k.gamma0;
        c.gammaH = k.gammaH;
        c.geometry = k.geometry;
        c.thickness = 100; // 10 nm: mu t / gamma and sigma t / gamma below 1e-4
        c.shape = k.shape;
        c.spread = 0.4 * DEG_TO_RAD;
        const MosaicMeasures m = measureMosaic(c, 8000, 0.23);
        const double thin = c.reflectingPower * c.thickness / c.gamma0;
        EXPECT_NEAR(m.thinLimit, thin, 1e-15 * thin);
        EXPECT_NEAR(m.curve.integrated, thin, 1e-3 * thin) << k.gamma0;
        EXPECT_NEAR(m.curve.fwhm, c.spread, 1e-3 * c.spread) << k.gamma0;
        EXPECT_NEAR(m.curve.peakReflectivity, thin * mosaicDistribution(k.shape, c.spread, 0),
                    1e-3 * m.curve.peakReflectivity);
    }
}

// Graphite 002 at 8 keV, 1 mm, unpolarised: the integral stays below the
// no-extinction limit and rises towards it with the spread; the width of the
// extinguished curve exceeds the spread and follows it once extinction fades.
TEST(Mosaic, GraphiteRisesTowardsTheLimitAsTheSpreadGrows) {
    ReferenceCase graphite;
    for (const ReferenceCase& c : reference().cases) {
        if (c.name == "graphite-002-2") {
            graphite = c;
        }
    }
    ASSERT_FALSE(graphite.name.empty());
    BraggInput input = libraryInput(graphite);
    double previous = 0;
    for (double degrees : {0.05, 0.1, 0.4, 1.0, 2.0, 5.0, 20.0, 60.0}) {
        MosaicCrystal mosaic;
        mosaic.spread = degrees * DEG_TO_RAD;
        mosaic.attenuation = graphite.mu;
        const Outcome<MosaicReflection> r = mosaicReflection(input, mosaic);
        ASSERT_TRUE(r.ok());
        const CurveMeasures& beam = r->beam.curve;
        EXPECT_LT(beam.integrated, r->beam.noExtinction) << degrees;
        EXPECT_GT(beam.integrated, previous) << degrees;
        previous = beam.integrated;
        EXPECT_GT(beam.fwhm, mosaic.spread) << degrees;
        if (degrees >= 20) {
            EXPECT_LT(beam.fwhm, 1.03 * mosaic.spread) << degrees;
            EXPECT_GT(beam.integrated, (degrees > 20 ? 0.985 : 0.97) * r->beam.noExtinction)
                << degrees;
        }
    }
}

// R = (1 + P)/2 R_sigma + (1 - P)/2 R_pi: the pure beams are the polarisations'.
TEST(Mosaic, PartlyPolarisedBeam) {
    const ReferenceCase& lif = reference().cases.at(4); // LiF 200, 2 deg
    ASSERT_EQ(lif.name, "LiF-200-2");
    BraggInput input = libraryInput(lif);
    MosaicCrystal mosaic;
    mosaic.spread = lif.spread;
    for (double p : {1.0, -1.0, 0.3}) {
        input.polarisationDegree = p;
        const Outcome<MosaicReflection> r = mosaicReflection(input, mosaic);
        ASSERT_TRUE(r.ok());
        const MosaicMeasures& s = r->sigma.measures;
        const MosaicMeasures& q = r->pi.measures;
        const auto mixed = [p](double a, double b) { return (1 + p) / 2 * a + (1 - p) / 2 * b; };
        const CurveMeasures& beam = r->beam.curve;
        EXPECT_DOUBLE_EQ(beam.integrated, mixed(s.curve.integrated, q.curve.integrated));
        EXPECT_DOUBLE_EQ(beam.peakReflectivity,
                         mixed(s.curve.peakReflectivity, q.curve.peakReflectivity));
        EXPECT_DOUBLE_EQ(r->beam.noExtinction, mixed(s.noExtinction, q.noExtinction));
        const MosaicMeasures& pure = p > 0 ? s : q;
        if (std::abs(p) == 1) {
            EXPECT_NEAR(beam.fwhm, pure.curve.fwhm, 1e-12 * beam.fwhm);
            EXPECT_NEAR(*r->beam.penetrationDepth, *pure.penetrationDepth,
                        1e-9 * *pure.penetrationDepth);
        } else {
            EXPECT_GT(beam.fwhm, std::min(s.curve.fwhm, q.curve.fwhm));
            EXPECT_LT(beam.fwhm, std::max(s.curve.fwhm, q.curve.fwhm));
            EXPECT_GT(*r->beam.penetrationDepth, *s.penetrationDepth);
            EXPECT_LT(*r->beam.penetrationDepth, *q.penetrationDepth);
        }
    }
}

// Perfect blocks: Zachariasen's E_p, tanh(A) / A (Bragg) and (1/2A) of the
// integral of J0 to 2A (Laue, scipy's quad in the reference), to the
// asymptotic form beyond 2A = 1000.
TEST(Mosaic, PrimaryExtinctionOfPerfectBlocks) {
    for (double a : {1e-6, 0.01, 1.0, 30.0, 1e4}) {
        EXPECT_NEAR(primaryExtinctionFactor(Geometry::Bragg, a), std::tanh(a) / a, 1e-15) << a;
    }
    EXPECT_EQ(primaryExtinctionFactor(Geometry::Bragg, 0), 1);
    EXPECT_EQ(primaryExtinctionFactor(Geometry::Laue, 0), 1);
    EXPECT_NEAR(primaryExtinctionFactor(Geometry::Laue, 1e-4), 1, 1e-8);
    ASSERT_EQ(reference().laueBlocks.size(), 7u);
    for (const auto& [a, ep] : reference().laueBlocks) {
        EXPECT_NEAR(primaryExtinctionFactor(Geometry::Laue, a), ep, 1e-7 * ep) << a;
    }
}

// Curves sampled over a window agree with the reported measures: their sums
// with the integrals, against the angle and against the energy.
TEST(Mosaic, CurvesAgreeWithTheirMeasures) {
    for (const ReferenceCase& c : reference().cases) {
        if (c.name != "graphite-002-0.4" && c.name != "LiF-200-laue") {
            continue;
        }
        MosaicCrystal mosaic;
        mosaic.spread = c.spread;
        mosaic.shape = c.shape;
        const Outcome<MosaicReflection> r = mosaicReflection(libraryInput(c), mosaic);
        ASSERT_TRUE(r.ok());
        // The Lorentzian's tails beyond the window: 2 (1/pi) (eta/2) / X of W.
        const double widths = 400;
        const double tails = c.shape == MosaicShape::Lorentzian
                                 ? 2 / PI * (c.spread / 2) / (widths / 2 * c.spread)
                                 : 0;
        for (ScanVariable v : {ScanVariable::Angle, ScanVariable::Energy}) {
            const double window = mosaicWindow(*r, widths, v);
            const int points = 40001;
            const RockingCurve curve = mosaicRockingCurve(*r, window, points, v);
            ASSERT_EQ(curve.beam.size(), static_cast<std::size_t>(points));
            double sum = 0;
            for (double value : curve.beam) {
                sum += value * window / (points - 1);
            }
            const CurveMeasures& m = r->beam.curve;
            const double expected = v == ScanVariable::Angle ? m.integrated : m.integratedEnergy;
            EXPECT_NEAR(sum, expected * (1 - tails), 2e-3 * expected) << c.name;
            EXPECT_NEAR(curve.beam[points / 2], m.peakReflectivity, 1e-12) << c.name;
            EXPECT_NEAR(curve.unpolarised[points / 2], m.peakReflectivity, 1e-12) << c.name;
            EXPECT_NEAR(curve.offset[points / 2], v == ScanVariable::Angle ? r->curveCentre : 0,
                        1e-9 * window);
        }
    }
}

// A plate lets through what it neither reflects nor absorbs: without
// absorption R + T = 1 in both geometries; with it, less.
TEST(Mosaic, PowerIsConserved) {
    for (Geometry geometry : {Geometry::Bragg, Geometry::Laue}) {
        for (double mu : {0.0, 1e-7}) {
            MosaicCase c;
            c.reflectingPower = c.reflectingPowerBack = 1.5e-9;
            c.attenuation = mu;
            c.gamma0 = 0.3;
            c.gammaH = geometry == Geometry::Bragg ? -0.6 : 0.6;
            c.geometry = geometry;
            c.thickness = 1e7;
            c.spread = 0.4 * DEG_TO_RAD;
            for (double offset : {0.0, 1e-3, 1e-2}) {
                const MosaicIntensities i = mosaicAt(c, offset);
                EXPECT_GT(i.reflected, 0);
                EXPECT_GT(i.transmitted, 0);
                if (mu == 0) {
                    EXPECT_NEAR(i.reflected + i.transmitted, 1, 1e-12) << offset;
                } else {
                    EXPECT_LT(i.reflected + i.transmitted, 1) << offset;
                }
            }
        }
    }
}

// The incident beam's 1/e depth: gamma_0 / mu without extinction, shorter at
// the peak of a strongly reflecting crystal; none where a plate passes it.
TEST(Mosaic, PenetrationDepth) {
    MosaicCase c;
    c.attenuation = 1e-7;
    c.gamma0 = 0.25;
    c.gammaH = -0.25;
    c.spread = 0.4 * DEG_TO_RAD;
    c.reflectingPower = c.reflectingPowerBack = 1e-16;
    EXPECT_NEAR(*measureMosaic(c, 8000, 0.25).penetrationDepth, c.gamma0 / c.attenuation,
                1e-6 * c.gamma0 / c.attenuation);
    c.reflectingPower = c.reflectingPowerBack = 1.5e-9;
    const double extinguished = *measureMosaic(c, 8000, 0.25).penetrationDepth;
    EXPECT_LT(extinguished, 0.5 * c.gamma0 / c.attenuation);
    c.thickness = 2 * extinguished;
    EXPECT_LT(*measureMosaic(c, 8000, 0.25).penetrationDepth, c.thickness);
    c.thickness = extinguished / 2;
    EXPECT_FALSE(measureMosaic(c, 8000, 0.25).penetrationDepth.has_value());
}

TEST(Mosaic, InputsWithoutAnAnswer) {
    const ReferenceCase& graphite = reference().cases.front();
    const BraggInput input = libraryInput(graphite);
    const auto failure = [](const BraggInput& in, const MosaicCrystal& m) {
        const Outcome<MosaicReflection> r = mosaicReflection(in, m);
        return r.ok() ? std::string("ok") : r.error();
    };
    MosaicCrystal good;
    good.spread = 0.01;
    const std::string spread = "the mosaic spread must lie between 1e-9 rad and 90 degrees";
    const struct {
        double spread, blockSize;
        std::optional<double> attenuation;
        const char* message;
    } cases[] = {
        {0, 0, {}, spread.c_str()},
        {-0.01, 0, {}, spread.c_str()},
        {0.99e-9, 0, {}, spread.c_str()},
        {PI / 2 + 1e-9, 0, {}, spread.c_str()},
        {std::nan(""), 0, {}, spread.c_str()},
        {0.01, -1, {}, "the block size must be zero or positive"},
        {0.01, INFINITY, {}, "the block size must be zero or positive"},
        {0.01, 2e7, {}, "the blocks cannot be thicker than the crystal"},
        {0.01, 0, -1e-7, "the attenuation coefficient must be zero or positive"},
        {0.01, 0, std::nan(""), "the attenuation coefficient must be zero or positive"},
        {PI / 2, 1e7, 0.0, "ok"},
        {1e-9, 0, {}, "ok"},
    };
    for (const auto& c : cases) {
        MosaicCrystal m;
        m.spread = c.spread;
        m.blockSize = c.blockSize;
        m.attenuation = c.attenuation;
        EXPECT_EQ(failure(input, m), c.message) << c.spread << " " << c.blockSize;
    }
    BraggInput thick = input;
    thick.thickness = 0;
    MosaicCrystal clear = good;
    clear.attenuation = 0.0;
    EXPECT_EQ(failure(thick, clear), "a thick mosaic crystal without absorption reflects every "
                                     "angle totally: give its thickness");
    BraggInput beyond = input;
    beyond.braggAngle = PI / 2;
    EXPECT_EQ(failure(beyond, good), "the Bragg angle must lie between 0 and 90 degrees");
    // A Laue case without a thickness has no curve, as a perfect crystal's.
    BraggInput laue = input;
    laue.geometry = Geometry::Laue;
    laue.asymmetry = PI / 2;
    laue.thickness = 0;
    const Outcome<MosaicReflection> open = mosaicReflection(laue, good);
    ASSERT_TRUE(open.ok());
    EXPECT_TRUE(open->conditions.needsThickness);
    EXPECT_FALSE(open->beam.curve.measured);
    EXPECT_FALSE(open->sigma.measures.curve.measured);
}

// What the numbers rest on: the attenuation used, the spread against the
// blocks' own width and against the angles of the beams to the surface.
TEST(Mosaic, ConditionsAndNotes) {
    const ReferenceCase& graphite = reference().cases.front();
    const BraggInput input = libraryInput(graphite);
    MosaicCrystal m;
    m.spread = graphite.spread;
    const Outcome<MosaicReflection> usual = mosaicReflection(input, m);
    ASSERT_TRUE(usual.ok());
    EXPECT_FALSE(usual->conditions.attenuationGiven);
    EXPECT_NEAR(usual->attenuation, graphite.muPhoto, 0.01 * graphite.muPhoto);
    EXPECT_FALSE(usual->conditions.narrowSpread);
    EXPECT_FALSE(usual->conditions.wideSpread);
    const std::vector<std::string> plain = mosaicNotes(*usual);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].rfind("mosaic crystal: Gaussian spread 0.4 deg (FWHM), kinematical blocks; "
                             "mu 9.",
                             0),
              0u);
    EXPECT_EQ(plain[0].substr(plain[0].size() - 23), " 1/cm (photoabsorption)");
    m.attenuation = 1.1e-7;
    m.spread = 2 * usual->blockWidth;
    m.blockSize = 5e4;
    const Outcome<MosaicReflection> narrow = mosaicReflection(input, m);
    ASSERT_TRUE(narrow.ok());
    EXPECT_TRUE(narrow->conditions.attenuationGiven);
    EXPECT_EQ(narrow->attenuation, 1.1e-7);
    EXPECT_TRUE(narrow->conditions.narrowSpread);
    m.spread = 20 * DEG_TO_RAD;
    const Outcome<MosaicReflection> wide = mosaicReflection(input, m);
    ASSERT_TRUE(wide.ok());
    EXPECT_TRUE(wide->conditions.wideSpread);
    const std::vector<std::string> notes = mosaicNotes(*wide);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "mosaic crystal: Gaussian spread 20 deg (FWHM), perfect blocks of 5 um "
                        "(primary extinction E_p 0.22 sigma, 0.24 pi); mu 11 1/cm (given)");
    EXPECT_EQ(notes[1], "the spread is not small against the beams' angles to the surface "
                        "(13.35 deg): the model holds the direction cosines at theta_B");
}

// Extreme inputs give finite numbers within their bounds: tiny and wide
// spreads, no absorption in huge plates, no reflection at all, grazing beams,
// blocks far thicker than the extinction length.
TEST(Mosaic, ExtremeInputsStayFinite) {
    const struct {
        Geometry geometry;
        double q, mu, gamma0, gammaH, thickness, spread;
        MosaicShape shape;
    } cases[] = {
        {Geometry::Bragg, 1.5e-9, 1e-7, 0.23, -0.23, 0, 1e-9, MosaicShape::Gaussian},
        {Geometry::Bragg, 1.5e-9, 1e-7, 0.23, -0.23, 1e7, 1e-9, MosaicShape::Lorentzian},
        {Geometry::Bragg, 1.5e-9, 1e-7, 0.23, -0.23, 0, PI / 2, MosaicShape::Lorentzian},
        {Geometry::Bragg, 1.5e-9, 0, 0.1, -0.7, 1e300, 0.01, MosaicShape::Gaussian},
        {Geometry::Laue, 1.5e-9, 0, 0.6, 0.9, 1e300, 0.01, MosaicShape::Lorentzian},
        {Geometry::Laue, 1.5e-9, 1e-7, 0.6, 0.9, 1e300, 0.01, MosaicShape::Gaussian},
        {Geometry::Bragg, 0, 1e-7, 0.23, -0.23, 1e7, 0.01, MosaicShape::Gaussian},
        {Geometry::Laue, 0, 1e-7, 0.97, 0.97, 1e7, 0.01, MosaicShape::Gaussian},
        {Geometry::Bragg, 1.5e-9, 1e-7, 1e-9, -0.5, 1e7, 0.01, MosaicShape::Gaussian},
        {Geometry::Laue, 1.5e-9, 1e-7, 1e-9, 1e-9, 1e7, 0.01, MosaicShape::Gaussian},
        {Geometry::Bragg, 1e-3, 1e-7, 0.23, -0.23, 1e7, 1e-3, MosaicShape::Lorentzian},
    };
    for (const auto& k : cases) {
        MosaicCase c;
        c.reflectingPower = c.reflectingPowerBack = k.q;
        c.attenuation = k.mu;
        c.gamma0 = k.gamma0;
        c.gammaH = k.gammaH;
        c.geometry = k.geometry;
        c.thickness = k.thickness;
        c.shape = k.shape;
        c.spread = k.spread;
        const MosaicMeasures m = measureMosaic(c, 8000, 0.3);
        const CurveMeasures& r = m.curve;
        const std::string what = std::to_string(k.q) + " " + std::to_string(k.mu) + " " +
                                 std::to_string(k.gamma0) + " " + std::to_string(k.spread);
        for (double v : {r.peakReflectivity, r.fwhm, r.integrated, r.fwhmEnergy, r.integratedEnergy,
                         m.noExtinction, m.thinLimit}) {
            EXPECT_TRUE(std::isfinite(v) && v >= 0) << what << ": " << v;
        }
        EXPECT_LE(r.peakReflectivity, 1) << what;
        EXPECT_LE(r.integrated, m.noExtinction * (1 + 1e-12)) << what;
        if (m.penetrationDepth) {
            EXPECT_TRUE(std::isfinite(*m.penetrationDepth) && *m.penetrationDepth > 0) << what;
        }
        for (double offset : {0.0, 1e-6, 0.1, 1.0}) {
            const MosaicIntensities i = mosaicAt(c, offset);
            EXPECT_TRUE(i.reflected >= 0 && i.transmitted >= 0) << what << " " << offset;
            EXPECT_LE(i.reflected + i.transmitted, 1 + 1e-12) << what << " " << offset;
        }
    }
    for (double a : {1e-300, 1e-8, 499.999, 500.001, 1e8, 1e300}) {
        for (Geometry g : {Geometry::Bragg, Geometry::Laue}) {
            const double ep = primaryExtinctionFactor(g, a);
            EXPECT_TRUE(ep > 0 && ep <= 1) << a;
        }
    }
}
