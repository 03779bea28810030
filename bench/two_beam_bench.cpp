// Rocking curves of 100,000 points of a plate, as time per point: the usual
// two-beam form of a 10 um Si(004) plate in the Bragg case and of a 200 um
// Si(220) plate in the Laue case, the exact form (the quartic, 4x4 matching)
// of the same Bragg plate, and the program's whole curve (sigma, pi and their
// transmission). two_beam_curve.py times numpy on the first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "diffraction/reflection.h"
#include "diffraction/two_beam.h"

using namespace xtalyx;

namespace {

constexpr int POINTS = 100000;

// Si(004) at Cu Kalfa1 and Si(220) at 20 keV: F_0 and F_h = F_-h of the
// diamond structure with the data file's f0, f', f'' and B = 0.4632 A^2
// (tests/core/diffraction/bragg_curves.txt; 20 keV as reflect gives them).
BraggInput silicon(double wavelength, double spacing, std::complex<double> f0,
                   std::complex<double> fh, Geometry geometry, double thickness) {
    BraggInput in;
    in.volume = 160.1932929605161; // a = 5.431020511 A
    in.wavelength = wavelength;
    in.braggAngle = std::asin(wavelength / (2 * spacing));
    in.f0 = f0;
    in.fh = in.fhbar = fh;
    in.geometry = geometry;
    in.asymmetry = geometry == Geometry::Laue ? std::acos(-1.0) / 2 : 0;
    in.thickness = thickness;
    return in;
}

BraggInput braggPlate() {
    return silicon(1.540562, 1.357755127752557, {114.0184, 2.6416},
                   {58.35636844033526, 2.4807722764436995}, Geometry::Bragg, 1e5);
}

BraggInput lauePlate() {
    return silicon(12398.518264025246 / 20000, 1.920155716045664,
                   {112.50402271618009, 0.4263487473313386}, {68.0942, 0.413166}, Geometry::Laue,
                   2e6);
}

void perPoint(benchmark::State& state, double points) {
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// R of one polarisation at each point: the setup once, then twoBeamAt.
void scan(benchmark::State& state, const BraggInput& in, Solution form) {
    const Outcome<BraggReflection> r = braggReflection(in);
    const TwoBeamSetup s = twoBeamSetup(caseOf(in, r->chi, 1, form));
    const double window = rockingWindow(*r, 20);
    std::vector<double> out(POINTS);
    for (auto _ : state) {
        for (int i = 0; i < POINTS; ++i) {
            out[static_cast<size_t>(i)] =
                twoBeamAt(s, r->curveCentre - window / 2 + window * i / (POINTS - 1)).reflected;
        }
        benchmark::DoNotOptimize(out.data());
    }
    perPoint(state, POINTS);
}

void BM_braggPlateUsual(benchmark::State& state) {
    scan(state, braggPlate(), Solution::Usual);
}
BENCHMARK(BM_braggPlateUsual)->Unit(benchmark::kMillisecond);

void BM_lauePlateUsual(benchmark::State& state) {
    scan(state, lauePlate(), Solution::Usual);
}
BENCHMARK(BM_lauePlateUsual)->Unit(benchmark::kMillisecond);

void BM_braggPlateExact(benchmark::State& state) {
    scan(state, braggPlate(), Solution::Exact);
}
BENCHMARK(BM_braggPlateExact)->Unit(benchmark::kMillisecond);

// curve rocking's whole curve: sigma and pi, R and T, at every point.
void BM_rockingCurveOfAPlate(benchmark::State& state) {
    const Outcome<BraggReflection> r = braggReflection(braggPlate());
    const double window = rockingWindow(*r, 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rockingCurve(*r, window, POINTS).sigma.data());
    }
    perPoint(state, POINTS);
}
BENCHMARK(BM_rockingCurveOfAPlate)->Unit(benchmark::kMillisecond);

// The per-reflection numbers of reflect for Si(111) at Cu Kalfa1, thick:
// widths, FWHM and peak by bisection, integrals, for sigma, pi and the beam.
void BM_thickReflection(benchmark::State& state) {
    const BraggInput in = silicon(1.540562, 3.135601154000229, {114.0184, 2.6416},
                                  {43.962905287630306, -41.352234998676394}, Geometry::Bragg, 0);
    BraggInput i = in;
    i.fhbar = {41.352234998676366, 43.96290528763033};
    for (auto _ : state) {
        benchmark::DoNotOptimize(braggReflection(i)->sigma.curve.fwhm);
    }
}
BENCHMARK(BM_thickReflection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
