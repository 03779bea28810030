// What the Python module's rocking_curve computes, in C++: a command's
// results from its options (the crystal read, the report of the reflection,
// the curve and its table's rows, made one by one as the command writes them
// and the module fills its columns), per point of a 100,000-point curve of a 10 um
// Si(004) plate at Cu Kalfa1 over 20 Darwin widths (two_beam_bench's
// BM_rockingCurveOfAPlate) and of a thick crystal. module_curve.py times the
// module on the same requests.
#include <benchmark/benchmark.h>

#include "commands/results.h"

using namespace xtalyx;

namespace {

constexpr int POINTS = 100000;

void rocking(benchmark::State& state, const char* thickness) {
    RockingOptions o;
    o.crystal.crystal = "Si";
    o.radiation.line = "Cu-Kalfa1";
    o.planes = {"004"};
    o.cut.thickness = thickness;
    o.window = "20";
    o.points = std::to_string(POINTS);
    CommandContext context;
    context.atomDataPath = XTALYX_DATA_DIR "/atomsf.dat";
    context.crystalLibrary = XTALYX_DATA_DIR "/crystals";
    context.attenuationPath = XTALYX_DATA_DIR "/attenuation.dat";
    context.materialsPath = XTALYX_DATA_DIR "/materials.txt";
    std::vector<Value> row;
    for (auto _ : state) {
        const TableOutcome table = rockingResults(o, context);
        for (std::size_t i = 0; i < table->source.count; ++i) {
            table->source.fill(i, row);
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.counters["per_point"] = benchmark::Counter(
        POINTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_rockingResultsOfAPlate(benchmark::State& state) {
    rocking(state, "10um");
}
BENCHMARK(BM_rockingResultsOfAPlate)->Unit(benchmark::kMillisecond);

void BM_rockingResultsOfAThickCrystal(benchmark::State& state) {
    rocking(state, "");
}
BENCHMARK(BM_rockingResultsOfAThickCrystal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
