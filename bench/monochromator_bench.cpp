// A Si(111) double-crystal monochromator at 8 keV: the time of one analysis
// and of one call of a bounce's reflectivity, against the work the estimate
// gives beforehand (sequenceWork), for a parallel beam, a divergent beam and
// four bounces. The cost model weighs a request by that estimate; this shows
// the time a unit of it takes.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "monochromator/sequence.h"

using namespace xtalyx;

namespace {

// Si(111) at 8 keV: F_0, F_h and F_-h of the diamond structure
// (tests/core/monochromator/monochromator_reference.txt).
BounceSequence silicon(int bounces) {
    BraggInput in;
    in.volume = 160.1932929605161;
    in.wavelength = 1.5498024804150032;
    in.braggAngle = 0.24971730276415335;
    in.f0 = {114.03245597089392, 2.6716831988156327};
    in.fh = {43.98465889565338, -41.34425786632664};
    in.fhbar = {41.34425786632663, 43.98465889565341};
    const BounceResponse response = *perfectCrystalResponse(*braggReflection(in));
    BounceSequence s;
    for (int j = 0; j < bounces; ++j) {
        Bounce b;
        b.response = response;
        b.sense = j % 2 == 0 ? 1 : -1;
        b.crystal = bounces == 4 ? j / 2 : j;
        b.setting = response.centre;
        s.bounces.push_back(b);
    }
    return s;
}

void analyse(benchmark::State& state, int bounces, double divergence) {
    SequenceInput in;
    in.sequence = silicon(bounces);
    in.source.divergence = divergence;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyseSequence(in));
    }
    state.counters["estimated_calls"] = sequenceWork(in);
    state.counters["per_estimated_call"] =
        benchmark::Counter(sequenceWork(in), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_ParallelTwoBounces(benchmark::State& state) {
    analyse(state, 2, 0);
}
void BM_DivergentTwoBounces(benchmark::State& state) {
    analyse(state, 2, 1e-3);
}
void BM_ParallelFourBounces(benchmark::State& state) {
    analyse(state, 4, 0);
}

BENCHMARK(BM_ParallelTwoBounces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivergentTwoBounces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelFourBounces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
