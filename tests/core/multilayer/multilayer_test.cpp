#include "multilayer/multilayer.h"

#include "mirror/mirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace xtalyx {
namespace {

// The cases of tests/core/multilayer/multilayer_reference.txt: stacks at 8 keV with delta and
// beta from xraylib, and xrayutilities' reflectivity of each (multilayer_reference.py).
struct Case {
    std::string name;
    LayerStack stack;
    PeriodicMultilayer periodic; // the first two layers repeated, where there are more
    std::vector<std::pair<double, double>> points; // alpha, R
    struct Peak {
        int order;
        double angle, reflectivity, fwhm;
    };
    std::vector<Peak> peaks;
    double scanAlpha = 0;
    std::vector<std::pair<EnergyPoint, double>> scan; // with R
};

struct Reference {
    double wavelength = 0;
    std::vector<std::string> materials; // in the file's order
    std::map<std::string, OpticalConstants> optics;
    std::vector<Case> cases;
};

Layer layerOf(const Reference& r, const std::string& material, double thickness, double roughness) {
    const OpticalConstants& c = r.optics.at(material);
    return Layer{thickness, c.delta, c.beta, roughness};
}

const Reference& reference() {
    static const Reference r = [] {
        Reference out;
        std::ifstream in(XTALYX_MULTILAYER_REFERENCE);
        EXPECT_TRUE(in) << XTALYX_MULTILAYER_REFERENCE;
        std::vector<std::string> layerMaterials; // of the current case, top down
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream w(line);
            std::string kind;
            w >> kind;
            if (kind == "wavelength") {
                w >> out.wavelength;
            } else if (kind == "material") {
                std::string name;
                OpticalConstants c;
                w >> name >> c.delta >> c.beta;
                out.materials.push_back(name);
                out.optics[name] = c;
            } else if (kind == "case") {
                out.cases.emplace_back();
                w >> out.cases.back().name;
                layerMaterials.clear();
            } else if (kind == "layer") {
                std::string material;
                double thickness, roughness;
                w >> material >> thickness >> roughness;
                out.cases.back().stack.layers.push_back(
                    layerOf(out, material, thickness, roughness));
                layerMaterials.push_back(material);
            } else if (kind == "substrate") {
                std::string material;
                double roughness;
                w >> material >> roughness;
                Case& c = out.cases.back();
                c.stack.substrate = layerOf(out, material, 0, roughness);
                if (c.stack.layers.size() > 2) {
                    c.periodic.period = {c.stack.layers[0], c.stack.layers[1]};
                    c.periodic.repeats = static_cast<int>(c.stack.layers.size() / 2);
                    c.periodic.substrate = c.stack.substrate;
                }
            } else if (kind == "point") {
                double alpha, r;
                w >> alpha >> r;
                out.cases.back().points.push_back({alpha, r});
            } else if (kind == "peak") {
                Case::Peak p;
                w >> p.order >> p.angle >> p.reflectivity >> p.fwhm;
                out.cases.back().peaks.push_back(p);
            } else if (kind == "scan") {
                std::string name;
                w >> name >> out.cases.back().scanAlpha;
            } else if (kind == "energy") {
                EnergyPoint p;
                double r;
                w >> p.energy >> p.wavelength >> r;
                std::map<std::string, OpticalConstants> at;
                for (const std::string& m : out.materials)
                    w >> at[m].delta >> at[m].beta;
                for (const std::string& m : layerMaterials)
                    p.layers.push_back(at[m]);
                p.substrate = at["Si"];
                out.cases.back().scan.push_back({p, r});
            }
        }
        return out;
    }();
    return r;
}

const Case& findCase(const std::string& name) {
    for (const Case& c : reference().cases)
        if (c.name == name)
            return c;
    ADD_FAILURE() << "no case " << name;
    static const Case none;
    return none;
}

TEST(MultilayerReference, HoldsTheCases) {
    ASSERT_EQ(reference().cases.size(), 4u);
    EXPECT_NEAR(reference().wavelength, 1.5498, 1e-4);
    EXPECT_EQ(findCase("w-b4c").stack.layers.size(), 100u);
    EXPECT_EQ(findCase("w-b4c").scan.size(), 41u);
}

// xrayutilities uses sin^2 alpha - 2 delta + 2 i beta under its root, dropping
// (delta + i beta)^2 of n^2 - cos^2 alpha; near a critical angle, where the rest nearly
// cancels, that moves R by up to 1e-3 relative (0.1 %), elsewhere by far less.
TEST(StackReflectivity, AgreesWithXrayutilitiesWithinOnePercent) {
    for (const Case& c : reference().cases) {
        ASSERT_GT(c.points.size(), 200u) << c.name;
        double worst = 0;
        for (const auto& [alpha, expected] : c.points) {
            const double got = stackReflectivity(c.stack, reference().wavelength, alpha);
            EXPECT_NEAR(got / expected, 1, 1e-2) << c.name << " at " << alpha << " rad";
            worst = std::fmax(worst, std::fabs(got / expected - 1));
        }
        RecordProperty("worst_" + c.name, std::to_string(worst));
    }
}

TEST(EnergyCurve, AgreesWithXrayutilitiesThroughTheEdgesOfTungsten) {
    const Case& c = findCase("w-b4c");
    std::vector<EnergyPoint> points;
    for (const auto& [point, r] : c.scan)
        points.push_back(point);
    const auto curve = energyCurve(c.stack, c.scanAlpha, points);
    ASSERT_TRUE(curve.ok()) << curve.error();
    ASSERT_EQ(curve->reflectivity.size(), c.scan.size());
    for (std::size_t i = 0; i < c.scan.size(); ++i) {
        EXPECT_EQ(curve->x[i], c.scan[i].first.energy);
        EXPECT_NEAR(curve->reflectivity[i] / c.scan[i].second, 1, 1e-2)
            << c.scan[i].first.energy << " eV";
    }
    // Each point's constants, not the stack's: the 8 keV point is the angle curve's value.
    for (std::size_t i = 0; i < c.scan.size(); ++i) {
        if (c.scan[i].first.energy == 8000) {
            EXPECT_NEAR(curve->reflectivity[i],
                        stackReflectivity(c.stack, c.scan[i].first.wavelength, c.scanAlpha), 1e-12);
        }
    }

    std::vector<EnergyPoint> short_ = {points[0]};
    short_[0].layers.pop_back();
    const auto refused = energyCurve(c.stack, c.scanAlpha, short_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "energy point 1: constants of 99 layers for a stack of 100");
}

TEST(BraggPeak, AgreesWithXrayutilitiesCurve) {
    for (const char* name : {"w-b4c", "w-b4c-smooth"}) {
        const Case& c = findCase(name);
        ASSERT_EQ(c.peaks.size(), 2u) << name;
        for (const Case::Peak& want : c.peaks) {
            const auto got = braggPeak(c.periodic, reference().wavelength, want.order);
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->order, want.order);
            // The reference samples 20001 angles and fits a parabola: good to 1e-5 relative.
            EXPECT_NEAR(got->angle / want.angle, 1, 2e-5) << name << " order " << want.order;
            EXPECT_NEAR(got->reflectivity / want.reflectivity, 1, 1e-3) << name;
            EXPECT_NEAR(got->fwhm / want.fwhm, 1, 5e-3) << name << " order " << want.order;
        }
    }
}

// Bragg's law corrected for refraction, sin^2 theta_m = (m lambda / 2d)^2 + 2 delta_mean,
// evaluated here: d = 30 A, delta_mean = (12 delta_W + 18 delta_B4C) / 30. It ignores the
// dynamical shift of a strong reflector's peak: for the first order it lands 0.7 % (rough)
// and 1.1 % (smooth) above the computed maximum, within the half width, while Bragg's law
// alone lies outside it; for the second order both land within 0.03 %.
TEST(BraggPeak, LiesWhereBraggsLawCorrectedForRefractionPutsIt) {
    const double lambda = reference().wavelength;
    const double dW = reference().optics.at("W").delta, dB = reference().optics.at("B4C").delta;
    const double mean = (12 * dW + 18 * dB) / 30;
    for (const char* name : {"w-b4c", "w-b4c-smooth"}) {
        const Case& c = findCase(name);
        EXPECT_DOUBLE_EQ(periodThickness(c.periodic), 30);
        EXPECT_NEAR(meanDelta(c.periodic), mean, 1e-18);
        for (int order : {1, 2}) {
            const double s = order * lambda / 60;
            const double estimate = std::asin(std::sqrt(s * s + 2 * mean));
            const auto peak = braggPeak(c.periodic, lambda, order);
            ASSERT_TRUE(peak.ok()) << peak.error();
            EXPECT_NEAR(peak->estimate, estimate, 1e-15);
            EXPECT_NEAR(peak->uncorrected, std::asin(s), 1e-15);
            EXPECT_LT(std::fabs(peak->angle - estimate), peak->fwhm / 2) << name << order;
            EXPECT_GT(std::fabs(peak->angle - std::asin(s)), peak->fwhm / 2) << name << order;
            EXPECT_NEAR(peak->angle / estimate, 1, order == 1 ? 1.2e-2 : 3e-4) << name << order;
        }
    }
}

// Two layers of a period cancel the orders m where m t_1 / d is whole: their strength is
// |sin(pi m t_1 / d)|. Equal layers have no even orders, 12 A of W in 30 A no fifth; such
// an order's row is no peak, and neither is a maximum far from its corrected angle.
TEST(BraggPeak, OrdersThePeriodCancelsAreNoPeaks) {
    PeriodicMultilayer equal = findCase("w-b4c").periodic;
    equal.period[0].thickness = 15;
    equal.period[1].thickness = 15;
    const PeriodicMultilayer w12 = findCase("w-b4c").periodic;
    const double lambda = reference().wavelength;
    for (int order = 1; order <= 5; ++order) {
        EXPECT_NEAR(orderStrength(equal, order), std::fabs(std::sin(M_PI * order / 2)), 1e-12);
        EXPECT_NEAR(orderStrength(w12, order), std::fabs(std::sin(M_PI * order * 0.4)), 1e-12);
        const PeriodicMultilayer* const stacks[] = {&equal, &w12};
        for (const PeriodicMultilayer* m : stacks) {
            const auto peak = braggPeak(*m, lambda, order);
            ASSERT_TRUE(peak.ok()) << peak.error();
            const bool cancelled = m == &equal ? order % 2 == 0 : order == 5;
            EXPECT_EQ(peak->suppressed, cancelled) << order;
            EXPECT_EQ(peak->found, !cancelled) << order;
            if (peak->found) {
                EXPECT_LT(std::fabs(peak->angle - peak->estimate), peak->fwhm) << order;
            }
        }
    }
}

TEST(BraggPeak, RefusesWhatHasNoPeak) {
    const PeriodicMultilayer good = findCase("w-b4c").periodic;
    const double lambda = reference().wavelength;
    PeriodicMultilayer none = good;
    none.repeats = 0;
    PeriodicMultilayer negative = good;
    negative.period[1].thickness = -18;
    PeriodicMultilayer thin = good; // a period shorter than a wavelength: no peak below 90 deg
    thin.period[0].thickness = 0.4;
    thin.period[1].thickness = 0.4;
    const struct {
        const PeriodicMultilayer& multilayer;
        double wavelength;
        int order;
        std::string message;
    } cases[] = {
        {none, lambda, 1, "a multilayer of 0 periods: expected one or more"},
        {negative, lambda, 1, "layer 2: a thickness of -18 A: expected zero or a positive number"},
        {good, lambda, 0, "Bragg peak of order 0: expected 1 or more"},
        {good, -1, 1, "a wavelength of -1 A: expected a positive number"},
        {thin, lambda, 1, "Bragg peak of order 1: beyond a grazing angle of 90 degrees"},
    };
    for (const auto& c : cases) {
        const auto got = braggPeak(c.multilayer, c.wavelength, c.order);
        ASSERT_FALSE(got.ok()) << c.message;
        EXPECT_EQ(got.error(), c.message);
    }
}

// Fresnel's s coefficient without approximation, n = 1 - delta + i beta (Born & Wolf
// 1.5.2), times the Nevot-Croce factor with kz = k sin(alpha) above: the single surface.
std::complex<double> fresnel(double delta, double beta, double sigma, double lambda, double a) {
    const std::complex<double> n(1 - delta, beta);
    const std::complex<double> kz = std::sqrt(n * n - std::cos(a) * std::cos(a));
    const double k = 2 * 3.14159265358979323846 / lambda;
    return (std::sin(a) - kz) / (std::sin(a) + kz) *
           std::exp(-2 * k * k * std::sin(a) * kz * sigma * sigma);
}

TEST(StackReflectivity, WithoutLayersIsTheSingleSurfaceOfTheMirror) {
    const double lambda = reference().wavelength;
    for (const char* material : {"Au", "Si"}) {
        const OpticalConstants c = reference().optics.at(material);
        for (double sigma : {0.0, 5.0}) {
            LayerStack bare;
            bare.substrate = Layer{0, c.delta, c.beta, sigma};
            const MirrorSurface surface{c.delta, c.beta, sigma, lambda};
            for (int i = 0; i <= 400; ++i) {
                const double alpha = i * 5e-5;
                const double got = stackReflectivity(bare, lambda, alpha);
                // n^2 - cos^2 alpha as written above loses ten digits to cancellation.
                EXPECT_NEAR(got, std::norm(fresnel(c.delta, c.beta, sigma, lambda, alpha)),
                            1e-9 * got)
                    << material << " " << alpha;
                // mirror.h's small-angle form: within the 2.5e-5 its own test allows against
                // the exact form, and relatively within terms of order alpha^2.
                const double small = mirrorReflectivity(surface, alpha);
                EXPECT_NEAR(got, small, 2.5e-5) << material << " " << alpha;
                EXPECT_NEAR(got / small, 1, 2e-4 + 2 * alpha * alpha) << material << " " << alpha;
            }
        }
    }
}

TEST(StackReflectivity, KeepsThePhysicalLimits) {
    const double lambda = reference().wavelength;
    const Reference& r = reference();
    const Layer si = layerOf(r, "Si", 0, 0), au = layerOf(r, "Au", 0, 0);
    LayerStack bareSi{{}, si};
    LayerStack bareAu{{}, au};
    // A layer of the substrate's own material, or of vacuum, with smooth interfaces
    // changes nothing.
    LayerStack sameSi{{layerOf(r, "Si", 137, 0)}, si};
    LayerStack vacuum{{Layer{250, 0, 0, 0}}, au};
    // A micrometre of gold hides the substrate at grazing incidence.
    LayerStack thickAu{{layerOf(r, "Au", 1e4, 0)}, si};
    // Without absorption, below the substrate's critical angle, everything comes back
    // whatever lies on it.
    LayerStack lossless = findCase("w-b4c").stack;
    for (Layer& l : lossless.layers)
        l.beta = 0;
    lossless.substrate.beta = 0;
    const double siCritical = std::sqrt(2 * si.delta);
    for (int i = 0; i <= 200; ++i) {
        const double alpha = i * 1e-4;
        EXPECT_NEAR(stackReflectivity(sameSi, lambda, alpha),
                    stackReflectivity(bareSi, lambda, alpha), 1e-12)
            << alpha;
        EXPECT_NEAR(stackReflectivity(vacuum, lambda, alpha),
                    stackReflectivity(bareAu, lambda, alpha), 1e-12)
            << alpha;
        EXPECT_NEAR(stackReflectivity(thickAu, lambda, alpha),
                    stackReflectivity(bareAu, lambda, alpha), 1e-12)
            << alpha;
        if (alpha < siCritical) {
            EXPECT_NEAR(stackReflectivity(lossless, lambda, alpha), 1, 1e-10) << alpha;
        }
        for (const Case& c : r.cases)
            EXPECT_LE(stackReflectivity(c.stack, lambda, alpha), 1) << c.name << " " << alpha;
    }
    EXPECT_DOUBLE_EQ(stackReflectivity(findCase("w-b4c").stack, lambda, 0), 1);
    EXPECT_EQ(stackReflectivity(LayerStack{}, lambda, 0), 0); // vacuum on vacuum
}

TEST(StackReflectivity, IsNotANumberForWhatCannotBeComputed) {
    const LayerStack good = findCase("au-film").stack;
    const double lambda = reference().wavelength;
    EXPECT_TRUE(std::isnan(stackReflectivity(good, lambda, -1e-3)));
    EXPECT_TRUE(std::isnan(stackReflectivity(good, lambda, NAN)));
    EXPECT_TRUE(std::isnan(stackReflectivity(good, 0, 1e-3)));
    LayerStack gain = good;
    gain.layers[0].beta = -1e-6;
    EXPECT_TRUE(std::isnan(stackReflectivity(gain, lambda, 1e-3)));
}

TEST(CheckedStack, NamesTheLayerAndWhatIsWrong) {
    const Layer w{12, 4.7e-5, 4e-6, 3};
    const struct {
        LayerStack stack;
        std::string message;
    } cases[] = {
        {{{w, Layer{-18, 7.7e-6, 9e-9, 3}}, w},
         "layer 2: a thickness of -18 A: expected zero or "
         "a positive number"},
        {{{Layer{12, 1.5, 0, 0}}, w}, "layer 1: a delta of 1.5: expected a number below 1"},
        {{{w, w, Layer{12, 1e-5, -1e-9, 0}}, w},
         "layer 3: a beta of -1e-09: expected zero or a positive number"},
        {{{w}, Layer{0, 1e-5, 1e-7, -2}},
         "the substrate: a roughness of -2 A: expected zero or a positive number"},
        // A message shows no inf or nan.
        {{{Layer{INFINITY, 1e-5, 1e-7, 0}}, w},
         "layer 1: a thickness too large for a number: expected zero or a positive number"},
        {{{Layer{NAN, 1e-5, 1e-7, 0}}, w},
         "layer 1: a thickness that is no number: expected zero or a positive number"},
    };
    for (const auto& c : cases) {
        const auto got = checkedStack(c.stack);
        ASSERT_FALSE(got.ok()) << c.message;
        EXPECT_EQ(got.error(), c.message);
    }
    // The substrate's thickness means nothing and is not checked.
    EXPECT_TRUE(checkedStack(LayerStack{{w}, Layer{-1, 1e-5, 1e-7, 0}}).ok());
}

TEST(PeriodicStack, RepeatsThePeriodFromTheTopDown) {
    const Layer w{12, 4.7e-5, 4e-6, 3}, b{18, 7.7e-6, 9e-9, 2};
    const Layer si{0, 7.7e-6, 1.9e-7, 4};
    const LayerStack stack = periodicStack(PeriodicMultilayer{{w, b}, 3, si});
    ASSERT_EQ(stack.layers.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(stack.layers[i].thickness, i % 2 == 0 ? 12 : 18) << i;
    EXPECT_EQ(stack.substrate.roughness, 4);
    EXPECT_TRUE(periodicStack(PeriodicMultilayer{{w, b}, 0, si}).layers.empty());
}

TEST(AngleCurve, SamplesEvenlyFromFirstToLastAngle) {
    const LayerStack& stack = findCase("au-film").stack;
    const double lambda = reference().wavelength;
    const ReflectivityCurve curve = angleCurve(stack, lambda, 0, 0.02, 401);
    ASSERT_EQ(curve.x.size(), 401u);
    ASSERT_EQ(curve.reflectivity.size(), 401u);
    EXPECT_EQ(curve.x.front(), 0);
    EXPECT_EQ(curve.x.back(), 0.02);
    EXPECT_NEAR(curve.x[200], 0.01, 1e-18);
    EXPECT_EQ(curve.reflectivity[200], stackReflectivity(stack, lambda, curve.x[200]));
    EXPECT_EQ(angleCurve(stack, lambda, 0.001, 0.02, 1).x, std::vector<double>{0.001});
    EXPECT_TRUE(angleCurve(stack, lambda, 0, 0.02, 0).x.empty());
    EXPECT_TRUE(std::isnan(angleCurve(stack, lambda, -0.01, 0.01, 3).reflectivity[0]));
}

// A run of repeated periods is crossed as the power of its period's transfer:
// the same reflectivity as the layer-by-layer recursion of the same layers,
// within 1e-9 relative, for periods of one, two and three layers, runs with
// layers above and below them, absorbing and rough, repeated twice to a
// thousand times, at angles through the Bragg peaks and the energy points.
TEST(PeriodicStack, PowerOfThePeriodIsTheLayerRecursion) {
    const double lambda = 1.5498; // 8 keV
    const Layer w{12, 4.7e-5, 4e-6, 3}, b{18, 7.7e-6, 9e-9, 2}, ni{25, 2.3e-5, 5e-7, 1};
    const Layer cap{30, 1.5e-5, 2e-7, 5}, si{0, 7.7e-6, 1.9e-7, 4};
    const struct {
        const char* name;
        std::vector<Layer> period;
        int count;
        std::vector<Layer> above, below;
    } cases[] = {
        {"[W/B4C]x1000", {w, b}, 1000, {}, {}},
        {"[W/B4C]x2", {w, b}, 2, {}, {}},
        {"cap/[W/B4C/Ni]x77/Ni", {w, b, ni}, 77, {cap}, {ni}},
        {"[Ni]x300 between caps", {ni}, 300, {cap, w}, {b, cap}},
    };
    for (const auto& c : cases) {
        LayerStack layered;
        layered.layers = c.above;
        for (int i = 0; i < c.count; ++i) {
            layered.layers.insert(layered.layers.end(), c.period.begin(), c.period.end());
        }
        layered.layers.insert(layered.layers.end(), c.below.begin(), c.below.end());
        layered.substrate = si;
        LayerStack repeated = layered;
        repeated.repeats.push_back({c.above.size(), c.period.size(), c.count});
        for (double alpha = 1e-4; alpha < 0.2; alpha *= 1.07) {
            const double expected = stackReflectivity(layered, lambda, alpha);
            const double got = stackReflectivity(repeated, lambda, alpha);
            EXPECT_LE(std::abs(got - expected), 1e-9 * expected) << c.name << " at " << alpha;
        }
        // The work at an angle: the period's interfaces and the logarithm of the count.
        EXPECT_LT(recursionSteps(repeated), 3.0 * (c.above.size() + c.below.size()) +
                                                3.0 * c.period.size() + 2 * std::log2(c.count) + 8)
            << c.name;
        EXPECT_DOUBLE_EQ(recursionSteps(layered), static_cast<double>(layered.layers.size()) + 1);
    }
    // A run whose layers do not repeat its period, or that reaches past the
    // layers, is crossed layer by layer: the same numbers as without it.
    LayerStack uneven = periodicStack(PeriodicMultilayer{{w, b}, 10, si});
    uneven.layers[7].thickness = 17;
    LayerStack plain = uneven;
    plain.repeats.clear();
    LayerStack beyond = plain;
    beyond.repeats.push_back({4, 2, 9});
    for (double alpha : {0.005, 0.02, 0.05}) {
        EXPECT_DOUBLE_EQ(stackReflectivity(uneven, lambda, alpha),
                         stackReflectivity(plain, lambda, alpha));
        EXPECT_DOUBLE_EQ(stackReflectivity(beyond, lambda, alpha),
                         stackReflectivity(plain, lambda, alpha));
    }
}

} // namespace
} // namespace xtalyx
