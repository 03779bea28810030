// Curves of bent crystals from the Takagi-Taupin solver: a 1,001-point rocking
// curve (sigma and pi, reflected and transmitted) of a 100 um Si(111) plate at
// Cu Kalfa1 bent to 1 m in the Bragg case, over the flat crystal's window of 6
// widths and the 11 widths the bending moves the Bragg condition across; the
// same of a 300 um Si(111) plate at 30 keV bent to 1 m in the Laue case (from a
// (311) surface); and the row of measures (peak, width, integral of sigma, pi
// and the beam) of the Bragg plate. The work estimate is printed beside each
// (estimated_steps) with the steps taken (steps).
#include <benchmark/benchmark.h>

#include <cmath>

#include "deformed/deformed_reflection.h"
#include "diffraction/reflection.h"

using namespace xtalyx;

namespace {

constexpr int POINTS = 1001;

// Si(111): F_0, F_h and F_-h of the diamond structure with the data file's f0,
// f', f'' and B = 0.4632 A^2 at Cu Kalfa1 (tests/core/diffraction/bragg_curves.txt);
// at 30 keV from xraylib's f0, f' and f'' (FF_Rayl, Fi, Fii), rounded.
BraggInput braggPlate() {
    BraggInput in;
    in.volume = 160.1932929605161; // a = 5.431020511 A
    in.wavelength = 1.540562;
    in.braggAngle = std::asin(in.wavelength / (2 * 3.135601154000229));
    in.f0 = {114.0184, 2.6416};
    in.fh = {43.962905287630306, -41.352234998676394};
    in.fhbar = {41.352234998676366, 43.96290528763033};
    in.thickness = 100e4;
    return in;
}

BraggInput lauePlate() {
    BraggInput in;
    in.volume = 160.1932929605161;
    in.wavelength = 12398.419843320026 / 30000;
    in.braggAngle = std::asin(in.wavelength / (2 * 3.135601154000229));
    in.f0 = {112.2, 0.19};
    in.fh = {41.76 + 0.09, -41.76 + 0.09};
    in.fhbar = {41.76 - 0.09, 41.76 + 0.09};
    in.geometry = Geometry::Laue;
    in.asymmetry = 0.5148059551198108; // (111) from a (311) surface
    in.thickness = 300e4;
    return in;
}

// Bent to 1 m by a meridional moment: the strain ratios of silicon's (111)
// plate and of the (311) plate along [-233] (tests/core/deformed/takagi_reference.txt).
DeformedCrystal bent(const BraggInput& in, double zz, double xz) {
    const double radius = 1e10;
    DeformedInput d;
    d.deformation.bending.xx = 1 / radius;
    d.deformation.bending.zz = zz / radius;
    d.deformation.bending.xz = xz / radius;
    return *deformedCrystal(*braggReflection(in), d);
}

void curve(benchmark::State& state, const DeformedCrystal& d) {
    const ScanWindow w = deformedWindow(d, 6);
    long steps = 0;
    for (auto _ : state) {
        const Outcome<RockingCurve> c = deformedRockingCurve(d, w, POINTS);
        benchmark::DoNotOptimize(c->sigma.data());
    }
    for (int i = 0; i < POINTS; ++i) {
        const double x = w.centre - w.window / 2 + w.window * i / (POINTS - 1);
        steps += takagiTaupinAt(d.sigma, x).steps + takagiTaupinAt(d.pi, x).steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["estimated_steps"] = deformedCurveWork(d, w, POINTS);
}

void BM_bentBraggPlateCurve(benchmark::State& state) {
    curve(state, bent(braggPlate(), -0.16206225591318388, 0));
}
BENCHMARK(BM_bentBraggPlateCurve)->Unit(benchmark::kMillisecond);

void BM_bentLauePlateCurve(benchmark::State& state) {
    curve(state, bent(lauePlate(), -0.24764403737715406, -0.05699567338443183));
}
BENCHMARK(BM_bentLauePlateCurve)->Unit(benchmark::kMillisecond);

void BM_bentBraggPlateMeasures(benchmark::State& state) {
    const DeformedCrystal d = bent(braggPlate(), -0.16206225591318388, 0);
    long steps = 0;
    for (auto _ : state) {
        const Outcome<DeformedMeasures> m = deformedMeasures(d);
        benchmark::DoNotOptimize(m->sigma.integrated);
        steps = m->steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["estimated_steps"] = deformedMeasuresWork(d);
}
BENCHMARK(BM_bentBraggPlateMeasures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
