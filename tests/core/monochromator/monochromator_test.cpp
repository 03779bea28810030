#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cost/cost.h"
#include "monochromator/monochromator.h"
#include "monochromator/quadrature.h"
#include "structure/library.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

// --- The reference of monochromator_reference.py ---------------------------------------

struct PolarisedReference {
    double singleFwhm = 0, singleIntegral = 0, twoFwhm = 0, twoIntegral = 0, twoPeak = 0;
    double rockingFwhm = 0, fourFwhm = 0, fourIntegral = 0, plusPlusBand = 0;
};
struct HarmonicReference {
    double fundamental = 0;
    int order = 0;
    double energy = 0;
};
struct Reference {
    double darwinRatio = 0;
    double energy = 0, volume = 0, wavelength = 0, theta = 0;
    std::complex<double> f0, fh, fhbar;
    PolarisedReference sigma, pi;
    std::vector<HarmonicReference> harmonics;
    double detuning = 0, tunedRejection = 0, detunedRejection = 0;
};

const Reference& reference() {
    static const Reference r = [] {
        Reference ref;
        std::ifstream in(XTALYX_MONOCHROMATOR_REFERENCE);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "darwin-correlation-ratio") {
                words >> ref.darwinRatio;
            } else if (kind == "crystal") {
                double a, b, c, d, e, f;
                words >> ref.energy >> ref.volume >> ref.wavelength >> ref.theta >> a >> b >> c >>
                    d >> e >> f;
                ref.f0 = {a, b};
                ref.fh = {c, d};
                ref.fhbar = {e, f};
            } else if (kind == "sigma" || kind == "pi") {
                PolarisedReference& p = kind == "sigma" ? ref.sigma : ref.pi;
                words >> p.singleFwhm >> p.singleIntegral >> p.twoFwhm >> p.twoIntegral >>
                    p.twoPeak >> p.rockingFwhm >> p.fourFwhm >> p.fourIntegral >> p.plusPlusBand;
            } else if (kind == "harmonic") {
                HarmonicReference h;
                words >> h.fundamental >> h.order >> h.energy;
                ref.harmonics.push_back(h);
            } else if (kind == "detuning") {
                double energy;
                words >> energy >> ref.detuning >> ref.tunedRejection >> ref.detunedRejection;
            }
        }
        return ref;
    }();
    return r;
}

// Si 111 at 8 keV from the reference's structure factors; without absorption
// with the imaginary parts left out.
BraggReflection siliconReflection(bool absorbing = true) {
    const Reference& ref = reference();
    BraggInput in;
    in.volume = ref.volume;
    in.wavelength = ref.wavelength;
    in.braggAngle = ref.theta;
    in.f0 = absorbing ? ref.f0 : ref.f0.real();
    in.fh = absorbing ? ref.fh : std::abs(ref.fh);
    in.fhbar = absorbing ? ref.fhbar : std::abs(ref.fhbar);
    const Outcome<BraggReflection> r = braggReflection(in);
    EXPECT_TRUE(r.ok()) << r.error();
    return *r;
}

// One reflection on every bounce: two crystals (+,-) or (+,+), or two
// channel-cuts (+,-,+,-).
BounceSequence sequenceOf(const BraggReflection& r, std::vector<int> senses) {
    const Outcome<BounceResponse> response = perfectCrystalResponse(r);
    EXPECT_TRUE(response.ok()) << response.error();
    BounceSequence s;
    for (std::size_t j = 0; j < senses.size(); ++j) {
        Bounce b;
        b.response = *response;
        b.sense = senses[j];
        b.crystal = static_cast<int>(senses.size() == 4 ? j / 2 : j);
        b.setting = response->centre;
        s.bounces.push_back(b);
    }
    return s;
}

SequenceReport analysed(SequenceInput in) {
    const Outcome<SequenceReport> r = analyseSequence(in);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : SequenceReport{};
}

SequenceInput inputOf(BounceSequence s) {
    SequenceInput in;
    in.sequence = std::move(s);
    return in;
}

ScatteringCrystal libraryCrystal(const char* name, double energy) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, name);
    EXPECT_TRUE(s.ok()) << s.error();
    const Outcome<ScatteringCrystal> c =
        prepareCrystal(*s, XTALYX_ATOMSF, wavelengthFromEnergy(energy));
    EXPECT_TRUE(c.ok()) << c.error();
    return *c;
}

MonochromatorInput siliconMonochromator(double energy) {
    MonochromatorInput in;
    in.first = {libraryCrystal("Si", energy), {1, 1, 1}, {}};
    in.second = in.first;
    in.sampling.rockingPoints = 0;
    return in;
}

MonochromatorReport built(const MonochromatorInput& in) {
    const Outcome<MonochromatorReport> r = monochromator(in);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : MonochromatorReport{};
}

void expectRelative(double value, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(value / expected, 1, tolerance) << what << ": " << value << " against " << expected;
}

// --- One reflection on every bounce against the Darwin-Prins formula -------------------

TEST(MonochromatorSequence, OneReflectionOnEveryBounceAgreesWithDarwinPrins) {
    const Reference& ref = reference();
    const BraggReflection si = siliconReflection();
    const double w = si.sigma.curve.fwhm;
    for (const bool pi : {false, true}) {
        const PolarisedReference& expected = pi ? ref.pi : ref.sigma;
        const auto of = [pi](const SequenceReport& r) -> const SequenceFigures& {
            return pi ? r.figures.pi : r.figures.sigma;
        };
        const std::string p = pi ? "pi: " : "sigma: ";
        SequenceInput two = inputOf(sequenceOf(si, {1, -1}));
        two.sampling.curvePoints = 2;
        const SequenceReport r2 = analysed(two);
        // At a fixed energy every ray meets both crystals at one deviation: R^2.
        expectRelative(of(r2).angle.fwhm, expected.twoFwhm, 2e-4, p + "acceptance");
        expectRelative(of(r2).angle.integral, expected.twoIntegral, 2e-4, p + "int R^2");
        expectRelative(of(r2).angle.peak, expected.twoPeak, 1e-6, p + "peak");
        // A white beam: the rocking curve is R's correlation with itself.
        expectRelative((pi ? r2.rocking.pi : r2.rocking.sigma).fwhm, expected.rockingFwhm, 1e-3,
                       p + "rocking curve");
        // Its value at the centre: int R^2 over E / tan theta_B, to the first
        // order in the energy (chi goes as lambda^2).
        const double passed = of(r2).band.integral * std::tan(ref.theta) / ref.energy;
        expectRelative(passed, expected.twoIntegral, 1e-3, p + "passed band");
        expectRelative((pi ? r2.angleAfter[0].pi : r2.angleAfter[0].sigma).integral,
                       expected.singleIntegral, 2e-4, p + "after the first bounce");

        SequenceInput four = inputOf(sequenceOf(si, {1, -1, 1, -1}));
        four.curves = false;
        const SequenceReport r4 = analysed(four);
        expectRelative(of(r4).angle.fwhm, expected.fourFwhm, 2e-4, p + "four bounces' acceptance");
        expectRelative(of(r4).angle.integral, expected.fourIntegral, 2e-4, p + "int R^4");

        // (+,+) with a divergence far above the widths: the band is the
        // convolution of R with itself at 2 e tan theta_B, whatever the divergence.
        SequenceInput plus = inputOf(sequenceOf(si, {1, 1}));
        plus.curves = false;
        plus.source.divergence = 250 * w;
        const SequenceReport rp = analysed(plus);
        expectRelative(of(rp).band.fwhm / ref.energy, expected.plusPlusBand, 1e-3,
                       p + "(+,+) band");
    }
}

TEST(MonochromatorSequence, NonAbsorbingCrystalKeepsTheDarwinCurvesRatios) {
    const BraggReflection si = siliconReflection(false);
    const double single = si.sigma.curve.integrated;
    SequenceInput two = inputOf(sequenceOf(si, {1, -1}));
    two.sampling.curvePoints = 2;
    const SequenceReport r2 = analysed(two);
    // eta = cosh t, R = exp(-4t) beyond the plateau: int R^2 = 32/15, int R = 8/3.
    EXPECT_NEAR(r2.figures.sigma.angle.integral / single, 4.0 / 5, 1e-3 * 4 / 5);
    EXPECT_NEAR(r2.rocking.sigma.fwhm / si.sigma.curve.fwhm, reference().darwinRatio,
                1e-3 * reference().darwinRatio);
    EXPECT_NEAR(reference().darwinRatio, 1.32, 0.005); // the figure usually quoted
    SequenceInput four = inputOf(sequenceOf(si, {1, -1, 1, -1}));
    four.curves = false;
    EXPECT_NEAR(analysed(four).figures.sigma.angle.integral / single, 16.0 / 21, 1e-3 * 16 / 21);
}

// The same figures from the program's own single-crystal curve, sampled evenly
// and correlated by a plain sum here.
TEST(MonochromatorSequence, RockingCurveIsTheCorrelationOfTheSingleCurve) {
    const BraggReflection si = siliconReflection();
    const double w = si.sigma.curve.fwhm;
    const int perWidth = 200, reach = 40;
    const double step = w / perWidth;
    std::vector<double> r;
    for (int i = -reach * perWidth; i <= reach * perWidth; ++i) {
        r.push_back(reflectivity(si, Polarisation::Sigma, si.curveCentre + i * step));
    }
    const auto correlation = [&](int lag) {
        double sum = 0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < r.size(); ++i) {
            sum += r[i] * r[i + static_cast<std::size_t>(lag)];
        }
        return sum * step;
    };
    const double top = correlation(0);
    int lag = 0;
    double below = top, above = top;
    while ((below = correlation(lag + 1)) >= top / 2) {
        above = below;
        ++lag;
    }
    const double half = 2 * step * (lag + (above - top / 2) / (above - below));
    SequenceInput two = inputOf(sequenceOf(si, {1, -1}));
    two.sampling.curvePoints = 2;
    const SequenceReport report = analysed(two);
    expectRelative(report.rocking.sigma.fwhm, half, 1e-3, "FWHM of the correlation");
    expectRelative(report.figures.sigma.angle.integral, top, 1e-3, "int R^2");
}

// A model that gives a sampled curve plugs in as the perfect crystal's callable does.
TEST(MonochromatorSequence, SampledCurveStandsForTheCallable) {
    const BraggReflection si = siliconReflection();
    const Outcome<BounceResponse> exact = perfectCrystalResponse(si);
    ASSERT_TRUE(exact.ok());
    SampledCurve c;
    c.braggAngle = si.input.braggAngle;
    c.energy = si.energy;
    c.edges = exact->edges;
    const double w = exact->width;
    for (int i = -4000; i <= 4000; ++i) {
        const double offset = si.curveCentre + i * w / 200;
        c.offset.push_back(offset);
        c.sigma.push_back(reflectivity(si, Polarisation::Sigma, offset));
        c.pi.push_back(reflectivity(si, Polarisation::Pi, offset));
    }
    const Outcome<BounceResponse> sampled = sampledResponse(c);
    ASSERT_TRUE(sampled.ok()) << sampled.error();
    EXPECT_NEAR(sampled->width, w, 1e-4 * w);
    EXPECT_NEAR(sampled->centre, si.sigma.curve.fwhmCentre, 1e-3 * w);
    BounceSequence s = sequenceOf(si, {1, -1});
    for (Bounce& b : s.bounces) {
        b.response = *sampled;
    }
    SequenceInput in = inputOf(s);
    in.curves = false;
    const SequenceFigures a = analysed(in).figures.sigma;
    in.sequence = sequenceOf(si, {1, -1});
    const SequenceFigures b = analysed(in).figures.sigma;
    expectRelative(a.angle.fwhm, b.angle.fwhm, 1e-3, "acceptance");
    expectRelative(a.angle.integral, b.angle.integral, 1e-3, "int R^2");
    expectRelative(a.energy.fwhm, b.energy.fwhm, 1e-3, "band at a fixed angle");
    // What is no curve.
    SampledCurve backwards = c;
    std::swap(backwards.offset.front(), backwards.offset.back());
    EXPECT_FALSE(sampledResponse(backwards).ok());
    SampledCurve negative = c;
    negative.pi[3] = -0.1;
    EXPECT_FALSE(sampledResponse(negative).ok());
    SampledCurve shorter = c;
    shorter.sigma.pop_back();
    EXPECT_FALSE(sampledResponse(shorter).ok());
    SampledCurve dark = c;
    std::fill(dark.sigma.begin(), dark.sigma.end(), 0.0);
    EXPECT_FALSE(sampledResponse(dark).ok());
}

// A mosaic crystal plugs in through its closed form: at each ray the curve of
// mosaicAt, moved with the Bragg angle; one bounce's figures are the mosaic
// reflection's own (0.5 mrad Gaussian spread on Si 111 at 8 keV).
TEST(MonochromatorSequence, MosaicCrystalIsItsClosedForm) {
    const BraggReflection si = siliconReflection();
    MosaicCrystal spread;
    spread.spread = 5e-4;
    const Outcome<MosaicReflection> mosaic = mosaicReflection(si.input, spread);
    ASSERT_TRUE(mosaic.ok()) << mosaic.error();
    const Outcome<BounceResponse> response = mosaicResponse(*mosaic);
    ASSERT_TRUE(response.ok()) << response.error();
    const MosaicCase sigma = mosaicCaseOf(*mosaic, Polarisation::Sigma);
    const double tanB = std::tan(si.input.braggAngle);
    for (const double x : {-1e-3, -2e-4, 0.0, 3e-4}) {
        EXPECT_DOUBLE_EQ(response->at(x, 0).sigma, mosaicAt(sigma, x).reflected);
        EXPECT_DOUBLE_EQ(response->at(x, 1e-4).sigma, mosaicAt(sigma, x + 1e-4 * tanB).reflected);
    }
    EXPECT_EQ(response->exitGain, -1);
    EXPECT_DOUBLE_EQ(response->exitDispersion, -2 * tanB);
    Bounce b;
    b.response = *response;
    b.setting = response->centre;
    SequenceInput in;
    in.sequence.bounces = {b};
    in.curves = false;
    const SequenceReport r = analysed(in);
    const CurveMeasures& own = mosaic->sigma.measures.curve;
    expectRelative(r.figures.sigma.angle.fwhm, own.fwhm, 1e-3, "the mosaic curve's FWHM");
    expectRelative(r.figures.sigma.angle.integral, own.integrated, 1e-3, "its integral");
    expectRelative(r.figures.sigma.angle.peak, own.peakReflectivity, 1e-3, "its peak");
}

// A deformed crystal plugs in as its solver's curve sampled once: without a
// deformation the flat plate's figures; a 20 um plate bent to 1 m has the
// integral of the deformed reflection's own measures and a wider curve (its
// fringes averaged, as a beam's divergence averages them).
TEST(MonochromatorSequence, DeformedCrystalIsItsSampledCurve) {
    BraggInput plate = siliconReflection().input;
    plate.thickness = 20 * ANGSTROM_PER_MICROMETRE;
    const Outcome<BraggReflection> flat = braggReflection(plate);
    ASSERT_TRUE(flat.ok()) << flat.error();
    const auto oneBounce = [](const BounceResponse& response) {
        Bounce b;
        b.response = response;
        b.setting = response.centre;
        SequenceInput in;
        in.sequence.bounces = {b};
        in.curves = false;
        return analysed(in).figures.sigma.angle;
    };
    const Outcome<BounceResponse> exact = perfectCrystalResponse(*flat);
    ASSERT_TRUE(exact.ok());
    const CurveFigures perfect = oneBounce(*exact);
    const Outcome<DeformedCrystal> unbent = deformedCrystal(*flat, DeformedInput{});
    ASSERT_TRUE(unbent.ok()) << unbent.error();
    const Outcome<BounceResponse> same = deformedResponse(*unbent);
    ASSERT_TRUE(same.ok()) << same.error();
    const CurveFigures sampled = oneBounce(*same);
    expectRelative(sampled.fwhm, perfect.fwhm, 1e-3, "flat: FWHM");
    expectRelative(sampled.integral, perfect.integral, 1e-3, "flat: integral");
    EXPECT_EQ(deformedResponseWork(*unbent), 0);

    DeformedInput bent;
    // Silicon's (111) plate bent by a meridional moment (tests/core/deformed).
    bent.deformation.bending.xx = 1 / ANGSTROM_PER_METRE;
    bent.deformation.bending.zz = -0.16206225591318388 * bent.deformation.bending.xx;
    bent.mostSamples = 1025;
    const Outcome<DeformedCrystal> d = deformedCrystal(*flat, bent);
    ASSERT_TRUE(d.ok()) << d.error();
    const Outcome<BounceResponse> response = deformedResponse(*d);
    ASSERT_TRUE(response.ok()) << response.error();
    const Outcome<CurveMeasures> own = deformedMeasure(*d, Polarisation::Sigma);
    ASSERT_TRUE(own.ok()) << own.error();
    const CurveFigures figures = oneBounce(*response);
    expectRelative(figures.integral, own->integrated, 2e-3, "bent: integral");
    EXPECT_GT(figures.fwhm, 1.3 * perfect.fwhm);
    EXPECT_LT(figures.fwhm, own->fwhm);
    EXPECT_GT(deformedResponseWork(*d), 0);
}

// --- Dispersion --------------------------------------------------------------------

TEST(Monochromator, BandFollowsTheDispersionOfTheArrangement) {
    const double energy = 8000;
    MonochromatorInput si = siliconMonochromator(energy);
    si.highestOrder = 1;
    MonochromatorInput ge = si;
    ge.second = {libraryCrystal("Ge", energy), {2, 2, 0}, {}};
    MonochromatorInput plus = si;
    plus.arrangement = Arrangement::Dispersive;
    struct Case {
        const char* name;
        MonochromatorInput input;
        int sign; // the second tangent's sign in Delta theta_2 - Delta theta_1
    };
    for (Case c : {Case{"(+,+) Si 111", plus, 1}, Case{"(+,-) Si 111, Ge 220", ge, -1}}) {
        const Outcome<BounceSequence> s = fundamentalSequence(c.input);
        ASSERT_TRUE(s.ok()) << s.error();
        const double t1 = std::tan(s->bounces[0].response.braggAngle);
        const double t2 = std::tan(s->bounces[1].response.braggAngle);
        const double w = s->bounces[0].response.width;
        // Rays of every angle (a Gaussian flat over the crossing of the bands to
        // 1e-4): the band lies where both crystals reflect one ray.
        c.input.source.divergence = 200 * w;
        std::vector<double> centres;
        for (double rotation : {-w / 2, w / 2}) {
            c.input.detuning = {DetuningKind::Angle, rotation};
            centres.push_back(built(c.input).fundamental.figures.sigma.band.fwhmCentre);
        }
        // Turning the second crystal by d selects dE/E = -d / (tan theta_2 +- tan theta_1).
        const double expected = -w * energy / (t2 + c.sign * t1);
        expectRelative(centres[1] - centres[0], expected, 2e-3, c.name);
    }
    // (+,-) of one reflection passes every energy at some angle: both bands in
    // the DuMond diagram have one slope, and the band at a fixed angle stays.
    const MonochromatorReport same = built(si);
    const std::vector<DuMondBand>& bands = same.fundamental.dumond.bands;
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_NEAR(bands[0].slope, bands[1].slope, 1e-12 * std::abs(bands[0].slope));
    EXPECT_NEAR(bands[0].slope, std::tan(same.bounces[0].reflection.bragg->input.braggAngle), 1e-9);
    const MonochromatorReport other = built(plus);
    EXPECT_NEAR(other.fundamental.dumond.bands[1].slope, -bands[0].slope, 1e-9);
}

// A pair of asymmetric crystals cut +phi and -phi: the first compresses the
// beam's divergence by |b|, and the pair stays non-dispersive with the
// acceptance of the first.
TEST(Monochromator, AsymmetricPairCompressesAndStaysNonDispersive) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    const double phi = 10 * DEG_TO_RAD;
    in.first.cut.asymmetry = phi;
    in.second.cut.asymmetry = -phi;
    const MonochromatorReport r = built(in);
    const std::vector<DuMondBand>& bands = r.fundamental.dumond.bands;
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_NEAR(bands[0].slope, bands[1].slope, 1e-9 * std::abs(bands[0].slope));
    // The acceptance over the first crystal's width is the symmetric pair's R^2 over R.
    const double single = r.bounces[0].reflection.bragg->sigma.curve.fwhm;
    const PolarisedReference& ref = reference().sigma;
    EXPECT_NEAR(r.fundamental.figures.sigma.angle.fwhm / single, ref.twoFwhm / ref.singleFwhm,
                0.01);
    // Mirrors would bring the second crystal only |b| of that acceptance.
    EXPECT_GT(single, 1.5 * r.bounces[1].reflection.bragg->sigma.curve.fwhm);
}

// A plate far thicker than the absorption length (its fringes averaged) passes
// what a thick crystal does; one thinner than the extinction length less.
TEST(Monochromator, ThicknessOfEachCrystal) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    const SequenceFigures thick = built(in).fundamental.figures.beam;
    in.second.cut.thickness = 1e7; // 1 mm, 15 absorption lengths
    const SequenceFigures plate = built(in).fundamental.figures.beam;
    expectRelative(plate.angle.integral, thick.angle.integral, 1e-4, "1 mm plate");
    expectRelative(plate.angle.fwhm, thick.angle.fwhm, 1e-4, "1 mm plate's acceptance");
    in.second.cut.thickness = 5e3; // 0.5 um
    const SequenceFigures thin = built(in).fundamental.figures.beam;
    EXPECT_LT(thin.angle.peak, thick.angle.peak / 2);
    EXPECT_LT(thin.angle.integral, thick.angle.integral / 2);
}

// A bent crystal of a radius far beyond its plate's Darwin range passes what
// the flat crystal passes (the solver's curve sampled meets the closed form); a
// mosaic one is its own model, far wider than the perfect crystal.
TEST(Monochromator, BentAndMosaicCrystalsTakeTheirResponses) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    in.second.cut.thickness = 1e5;
    const MonochromatorReport flat = built(in);
    CrystalDeformation bent;
    bent.bending.meridionalRadius = 1e13; // 1000 km
    bent.elasticity = *isotropicElasticity(0.22);
    in.second.cut.deformation = bent;
    EXPECT_GT(monochromatorWork(in).solverSteps, 0);
    const MonochromatorReport deformed = built(in);
    for (const auto& [a, b] :
         {std::pair{flat.fundamental.figures.sigma.angle, deformed.fundamental.figures.sigma.angle},
          {flat.fundamental.figures.pi.angle, deformed.fundamental.figures.pi.angle}}) {
        EXPECT_NEAR(b.peak / a.peak, 1, 1e-3);
        EXPECT_NEAR(b.integral / a.integral, 1, 1e-3);
    }
    in.second.cut.deformation.reset();
    in.second.cut.mosaic = MosaicCrystal{0.01, MosaicShape::Gaussian, 0, std::nullopt};
    const MonochromatorReport mosaic = built(in);
    EXPECT_EQ(monochromatorWork(in).solverSteps, 0);
    EXPECT_GT(mosaic.fundamental.angleAfter[1].sigma.fwhm, 0);
    EXPECT_LT(mosaic.fundamental.figures.sigma.angle.peak,
              flat.fundamental.figures.sigma.angle.peak);
    // A wide spread's tails reach far in energy, where a ray meets no bounce: the
    // perfect first crystal's figures are its own, as in the flat pair.
    in.first.cut.thickness = in.second.cut.thickness = 1e7;
    in.second.cut.mosaic->spread = 0.4 * PI / 180;
    const MonochromatorReport wide = built(in);
    for (const auto& [a, b] :
         {std::pair{flat.fundamental.energyAfter[0].sigma, wide.fundamental.energyAfter[0].sigma},
          {flat.fundamental.angleAfter[0].sigma, wide.fundamental.angleAfter[0].sigma}}) {
        EXPECT_NEAR(b.fwhm / a.fwhm, 1, 1e-3);
        EXPECT_NEAR(b.integral / a.integral, 1, 1e-3);
    }
    EXPECT_TRUE(std::isfinite(wide.fundamental.figures.sigma.energy.integral));
}

TEST(Monochromator, WideDivergencePassesDivergenceTimesCotTheta) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    const Outcome<BounceSequence> s = fundamentalSequence(in);
    ASSERT_TRUE(s.ok());
    const double w = s->bounces[0].response.width, theta = s->bounces[0].response.braggAngle;
    in.source.divergence = 50 * w;
    const MonochromatorReport r = built(in);
    const double passed = r.fundamental.figures.beam.band.fwhm / r.energy;
    EXPECT_NEAR(passed / (in.source.divergence / std::tan(theta)), 1, 0.2);
    // (+,+) passes at most the widths over tan theta_1 + tan theta_2, whatever
    // the divergence.
    in.arrangement = Arrangement::Dispersive;
    const double plus = built(in).fundamental.figures.beam.band.fwhm / r.energy;
    EXPECT_LT(plus, 2 * w / (2 * std::tan(theta)));
    EXPECT_LT(plus, passed / 10);
}

// --- Harmonics and detuning ---------------------------------------------------------

TEST(Monochromator, HarmonicEnergiesFromTheRefractionCorrectedBraggCondition) {
    std::map<double, MonochromatorReport> reports;
    for (const HarmonicReference& h : reference().harmonics) {
        if (!reports.count(h.fundamental)) {
            MonochromatorInput in = siliconMonochromator(h.fundamental);
            in.highestOrder = 4;
            reports[h.fundamental] = built(in);
        }
        const MonochromatorReport& r = reports[h.fundamental];
        ASSERT_EQ(r.harmonics.size(), 3u);
        const Harmonic& harmonic = r.harmonics[static_cast<std::size_t>(h.order - 2)];
        EXPECT_EQ(harmonic.order, h.order);
        EXPECT_EQ(harmonic.bounces[0].hkl.h, h.order);
        // 1e-7 of E is 1e-3 of its distance from n E.
        expectRelative(harmonic.energy, h.energy, 1e-7, "E_" + std::to_string(h.order));
        // About 1e-4 below n E.
        EXPECT_NEAR(1 - harmonic.energy / harmonic.nominal, 1.1e-4, 0.3e-4);
        EXPECT_TRUE(harmonic.passes);
    }
    // Si 222: allowed by Fd-3m, cancelled by the structure.
    const Harmonic& second = reports.begin()->second.harmonics.front();
    EXPECT_EQ(second.order, 2);
    EXPECT_FALSE(second.passes);
    EXPECT_EQ(second.bounces[0].block, HarmonicBlock::Weak);
    EXPECT_EQ(second.rejection.beam, 0);
    EXPECT_FALSE(second.tuned.has_value());
    EXPECT_EQ(second.notes.size(), 1u);
    // The f' f'' data end at 100 keV: from 30 keV only the orders 2 and 3.
    MonochromatorInput high = siliconMonochromator(30000);
    const MonochromatorReport r = built(high);
    EXPECT_EQ(r.harmonics.size(), 2u);
    ASSERT_TRUE(r.firstOrderBeyondData.has_value());
    EXPECT_EQ(*r.firstOrderBeyondData, 4);
}

TEST(Monochromator, DetuningRejectsHarmonicsFasterThanTheFundamentalFalls) {
    const Reference& ref = reference();
    MonochromatorInput in = siliconMonochromator(ref.energy);
    in.polarisationDegree = 1;
    in.detuning = {DetuningKind::Fraction, 0, 0.5};
    const MonochromatorReport r = built(in);
    expectRelative(r.detuning, ref.detuning, 2e-3, "the rotation for half the peak");
    ASSERT_TRUE(r.tuned.has_value());
    EXPECT_NEAR(r.fundamental.figures.beam.band.integral / r.tuned->figures.beam.band.integral, 0.5,
                1e-4);
    ASSERT_GE(r.harmonics.size(), 2u);
    const Harmonic& third = r.harmonics[1];
    ASSERT_EQ(third.order, 3);
    expectRelative(third.rejection.sigma, ref.tunedRejection, 0.01, "third harmonic, tuned");
    expectRelative(third.detunedRejection.sigma, ref.detunedRejection, 0.02,
                   "third harmonic, detuned");
    for (const Harmonic& h : r.harmonics) {
        if (h.passes) {
            // The harmonic keeps less than the half the fundamental keeps.
            EXPECT_LT(h.detunedRejection.beam, h.rejection.beam / 10) << "order " << h.order;
        }
    }
    // The same rotation given as an angle.
    MonochromatorInput angle = in;
    angle.detuning = {DetuningKind::Angle, r.detuning};
    angle.highestOrder = 1;
    EXPECT_NEAR(built(angle).fundamental.figures.beam.band.integral,
                r.fundamental.figures.beam.band.integral,
                1e-9 * r.fundamental.figures.beam.band.integral);
}

// --- The source's band ----------------------------------------------------------------

TEST(Monochromator, FlatBandsAndSpectraWeighTheBand) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    const MonochromatorReport white = built(in);
    const double band = white.fundamental.figures.beam.band.fwhm;
    // A flat band narrower than the passed one: it is the band.
    in.source.band = BandKind::Flat;
    in.source.bandwidth = band / 4;
    const SequenceFigures narrow = built(in).fundamental.figures.beam;
    EXPECT_NEAR(narrow.band.fwhm, band / 4, 1e-9 * band);
    ASSERT_TRUE(narrow.fraction.has_value());
    EXPECT_NEAR(*narrow.fraction, narrow.band.integral / (band / 4), 1e-12);
    EXPECT_GT(*narrow.fraction, 0.8 * white.fundamental.figures.beam.energy.peak);
    // A spectrum constant far beyond the band passes what the white band does.
    in.source.band = BandKind::Tabulated;
    in.source.spectrum = {{7000, 7500, 8500, 9000}, {2, 2, 2, 2}};
    const SequenceFigures flat = built(in).fundamental.figures.beam;
    expectRelative(flat.band.integral, 2 * white.fundamental.figures.beam.band.integral, 1e-6,
                   "a constant spectrum");
    ASSERT_TRUE(flat.fraction.has_value());
    expectRelative(*flat.fraction, flat.band.integral / (2 * 2000), 1e-12, "its fraction");
}

// A bounded range's panels reach both its ends whatever the rounding of its
// steps: a flat band 1e-5 eV wide at 8 keV lost its last panel (1/24 of it).
TEST(MonochromatorQuadrature, BoundedNodesCoverTheWholeRange) {
    for (const double half : {1e-5 / 16000, 2e-5 / 16000, 1e-7 / 16000, 0.5, 1e-300}) {
        for (const std::vector<Feature>& features :
             {std::vector<Feature>{}, std::vector<Feature>{{0, 1e-4}}}) {
            const Nodes nodes = featureNodes(features, 24, -half, half);
            double sum = 0;
            for (double w : nodes.weight) {
                sum += w;
            }
            EXPECT_NEAR(sum / (2 * half), 1, 1e-12) << "half-width " << half;
        }
    }
}

TEST(SpectrumReader, ReadsPairsAndRefusesWhatIsNoSpectrum) {
    const Outcome<Spectrum, SpectrumError> good =
        parseSpectrum("# energy flux\n1000 5\n\n2000,  6 # a comment\n+3000\t7e0\n");
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_EQ(good->energy, (std::vector<double>{1000, 2000, 3000}));
    EXPECT_EQ(good->flux, (std::vector<double>{5, 6, 7}));
    const struct {
        const char* text;
        SpectrumFault fault;
        const char* message;
    } bad[] = {
        {"1000 5\n2000\n", SpectrumFault::BadLine, "line 2: expected an energy"},
        {"1000 5 6\n", SpectrumFault::BadLine, "line 1"},
        {"1000,,5\n", SpectrumFault::BadLine, "line 1"},
        {"1000 five\n", SpectrumFault::BadLine, "line 1"},
        {"1000 nan\n2000 1\n", SpectrumFault::BadLine, "line 1"},
        {"1000 5\n", SpectrumFault::BadSpectrum, "at least two points"},
        {"", SpectrumFault::BadSpectrum, "at least two points"},
        {"2000 5\n1000 5\n", SpectrumFault::BadSpectrum, "must increase"},
        {"1000 5\n1000 5\n", SpectrumFault::BadSpectrum, "must increase"},
        {"-1000 5\n2000 5\n", SpectrumFault::BadSpectrum, "positive"},
        {"1000 -5\n2000 5\n", SpectrumFault::BadSpectrum, "not negative"},
        {"1000 0\n2000 0\n", SpectrumFault::BadSpectrum, "all 0"},
    };
    for (const auto& c : bad) {
        const Outcome<Spectrum, SpectrumError> r = parseSpectrum(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().fault, c.fault) << c.text;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
    // Files: through the safe reader, the path named.
    const std::string dir = ::testing::TempDir();
    const Outcome<Spectrum, SpectrumError> directory = readSpectrum(dir);
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().fault, SpectrumFault::NotRegularFile);
    EXPECT_EQ(readSpectrum(dir + "/no-such-spectrum").error().fault, SpectrumFault::CannotOpen);
    const std::string path = dir + "/spectrum.txt";
    std::ofstream(path) << "1000 1\n2000 x\n";
    const Outcome<Spectrum, SpectrumError> file = readSpectrum(path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().message.rfind(path + ": line 2", 0), 0u) << file.error().message;
    std::filesystem::remove(path);
}

// --- Refusals --------------------------------------------------------------------------

TEST(Monochromator, RefusesWhatItCannotCompute) {
    const MonochromatorInput good = siliconMonochromator(8000);
    const auto with = [&](auto change) {
        MonochromatorInput in = good;
        change(in);
        return in;
    };
    const struct {
        MonochromatorInput input;
        const char* message;
    } cases[] = {
        {with([](MonochromatorInput& in) { in.bounces = 3; }), "2 or 4 bounces"},
        {with([](MonochromatorInput& in) {
             in.detuning = {DetuningKind::Fraction, 0, 1.5};
         }),
         "between 0 and 1"},
        {with([](MonochromatorInput& in) {
             in.detuning = {DetuningKind::Angle, 1, 1};
         }),
         "within 0.1 rad"},
        {with([](MonochromatorInput& in) { in.source.divergence = -1e-5; }), "divergence"},
        {with([](MonochromatorInput& in) { in.source.divergence = 0.1; }), "divergence"},
        {with([](MonochromatorInput& in) { in.source.band = BandKind::Flat; }), "bandwidth"},
        {with([](MonochromatorInput& in) { in.source.band = BandKind::Tabulated; }),
         "at least two points"},
        {with([](MonochromatorInput& in) { in.highestOrder = 0; }), "highest harmonic order"},
        {with([](MonochromatorInput& in) { in.polarisationDegree = 2; }), "polarisation"},
        {with([](MonochromatorInput& in) { in.sampling.panelsPerFeature = 1; }), "panels"},
        {with([](MonochromatorInput& in) {
             in.second.hkl = {2, 0, 0};
         }),
         "the second crystal's (2 0 0) is forbidden"},
        {with([](MonochromatorInput& in) {
             in.first.hkl = {2, 2, 2};
         }),
         "the first crystal's (2 2 2) is weak"},
        {with([](MonochromatorInput& in) { in.first.cut.asymmetry = 30 * DEG_TO_RAD; }),
         "the first crystal's (1 1 1)"},
        {with([](MonochromatorInput& in) {
             in.second.cut.geometry = Geometry::Laue;
             in.second.cut.asymmetry = PI / 2;
         }),
         "no curve"},
        {with([](MonochromatorInput& in) { in.second.crystal = libraryCrystal("Si", 9000); }),
         "one wavelength"},
    };
    for (const auto& c : cases) {
        const Outcome<MonochromatorReport> r = monochromator(c.input);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
    }
}

// --- The work estimate -----------------------------------------------------------------

// The estimate bounds the calls the computation makes of the bounces' responses.
TEST(MonochromatorWork, EstimateBoundsTheCallsMade) {
    MonochromatorInput mono = siliconMonochromator(8000);
    const Outcome<BounceSequence> s = fundamentalSequence(mono);
    ASSERT_TRUE(s.ok());
    const auto calls = std::make_shared<double>(0);
    BounceSequence counted = *s;
    for (Bounce& b : counted.bounces) {
        const auto at = b.response.at;
        b.response.at = [at, calls](double offset, double e) {
            ++*calls;
            return at(offset, e);
        };
    }
    const double w = s->bounces[0].response.width;
    for (const double divergence : {0.0, 20 * w}) {
        for (const BandKind band : {BandKind::White, BandKind::Flat}) {
            SequenceInput in = inputOf(counted);
            in.source.divergence = divergence;
            in.source.band = band;
            in.source.bandwidth = 1;
            in.sampling.rockingPoints = 11;
            *calls = 0;
            ASSERT_TRUE(analyseSequence(in).ok());
            EXPECT_LE(*calls, sequenceWork(in));
            EXPECT_GT(*calls, sequenceWork(in) / 20); // a bound, not a guess
            *calls = 0;
            ASSERT_TRUE(sequenceDetuning(in, 0.5).ok());
            EXPECT_LE(*calls, detuningWork(in));
        }
    }
    // The whole request weighs more with each thing asked.
    mono.sampling.rockingPoints = 0;
    const MonochromatorWork base = monochromatorWork(mono);
    MonochromatorInput more = mono;
    more.sampling.rockingPoints = 121;
    EXPECT_GT(monochromatorWork(more).rays, base.rays);
    more = mono;
    more.source.divergence = 1e-4;
    EXPECT_GT(monochromatorWork(more).rays, 10 * base.rays);
    more = mono;
    more.highestOrder = 1;
    EXPECT_LT(monochromatorWork(more).reflections, base.reflections);
    MonochromatorInput four = more;
    four.bounces = 4;
    EXPECT_GT(monochromatorWork(four).rays, 2 * monochromatorWork(more).rays);
}

// A bent crystal's solver is weighed before it runs: each bounce's curve at the
// fundamental and at each harmonic counted, none for a flat or mosaic crystal;
// plates found on either side of the limit are let through and refused.
TEST(MonochromatorWork, BentCrystalsSolverWeighedAtItsLimit) {
    MonochromatorInput in = siliconMonochromator(8000);
    in.highestOrder = 1;
    EXPECT_EQ(monochromatorWork(in).solverSteps, 0);
    CrystalDeformation bent;
    bent.bending.meridionalRadius = ANGSTROM_PER_METRE; // 1 m
    bent.elasticity = *isotropicElasticity(0.22);
    const auto steps = [&in, &bent](double thickness, bool both, int order, int bounces) {
        MonochromatorInput m = in;
        m.highestOrder = order;
        m.bounces = bounces;
        for (MonochromatorCrystal* c : {&m.first, &m.second}) {
            c->cut.thickness = thickness;
        }
        m.second.cut.deformation = bent;
        if (both) {
            m.first.cut.deformation = bent;
        }
        return monochromatorWork(m).solverSteps;
    };
    const double t = 20 * ANGSTROM_PER_MICROMETRE;
    const double one = steps(t, false, 1, 2);
    EXPECT_GT(one, 0);
    EXPECT_DOUBLE_EQ(steps(t, true, 1, 2), 2 * one); // the same crystal bent twice
    EXPECT_DOUBLE_EQ(steps(t, true, 1, 4), 4 * one); // two symmetric channel-cuts
    EXPECT_GT(steps(t, false, 3, 2), 1.5 * one);     // the harmonics' curves too
    MonochromatorInput mosaic = in;
    mosaic.second.cut.mosaic = MosaicCrystal{0.01, MosaicShape::Gaussian, 0, std::nullopt};
    mosaic.second.cut.thickness = t;
    EXPECT_EQ(monochromatorWork(mosaic).solverSteps, 0);
    // The thickness at the limit, bisected between a plate let through and one refused.
    double thin = ANGSTROM_PER_MICROMETRE, thick = ANGSTROM_PER_MILLIMETRE;
    ASSERT_LT(steps(thin, true, 1, 2), MOST_TAKAGI_TAUPIN_STEPS);
    ASSERT_GT(steps(thick, true, 1, 2), MOST_TAKAGI_TAUPIN_STEPS);
    while (thick / thin > 1.001) {
        const double mid = std::sqrt(thin * thick);
        (steps(mid, true, 1, 2) > MOST_TAKAGI_TAUPIN_STEPS ? thick : thin) = mid;
    }
    EXPECT_FALSE(weighTakagiTaupin(steps(thin, true, 1, 2), "a thinner plate"));
    const std::optional<Refusal> refused =
        weighTakagiTaupin(steps(thick, true, 1, 2), "a thinner plate");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("a thinner plate"), std::string::npos);
    EXPECT_NEAR(steps(thick, true, 1, 2) / MOST_TAKAGI_TAUPIN_STEPS, 1, 0.05);
}

} // namespace
