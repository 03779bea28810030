// Micro-benchmarks of the geometry, the 3 x 3 inverse and the atomic data reader.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

#include "atomdata/atomdata.h"
#include "lattice/geometry.h"
#include "lattice/lattice.h"
#include "linalg/linalg.h"

using namespace xtalyx;

namespace {

// Runs the lattice dialogue on scripted answers with its output discarded.
void enterSilicon() {
    std::istringstream answers("c\n5.4309\n");
    std::streambuf* in = std::cin.rdbuf(answers.rdbuf());
    std::streambuf* out = std::cout.rdbuf(nullptr);
    enterLattice();
    std::cin.rdbuf(in);
    std::cout.rdbuf(out);
    std::cout.clear();
    buildReciprocalMetric();
}

void BM_interplanarDistance(benchmark::State& state) {
    enterSilicon();
    int h = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(interplanarDistance(h, 2, 3));
        h = h % 9 + 1;
    }
}
BENCHMARK(BM_interplanarDistance);

void BM_braggAngle(benchmark::State& state) {
    enterSilicon();
    double d = 0;
    int h = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(braggAngle(1.540562, h, 1, 1, d));
        h = h % 9 + 1;
    }
}
BENCHMARK(BM_braggAngle);

void BM_angleBetweenPlanes(benchmark::State& state) {
    enterSilicon();
    int h = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(angleBetweenPlanes(1, 1, 1, h, -2, 3));
        h = h % 9 + 1;
    }
}
BENCHMARK(BM_angleBetweenPlanes);

void BM_inverse(benchmark::State& state) {
    Matrix m(3, 3);
    *m.rows[0] = Vector(3, 0, 0);
    *m.rows[1] = Vector(-1.5, 2.598, 0);
    *m.rows[2] = Vector(0.2, 0.3, 5);
    for (auto _ : state) {
        Matrix q = inverse(m);
        benchmark::DoNotOptimize(q.rows);
    }
}
BENCHMARK(BM_inverse);

// One look-up opens and reads the file from its start; the symbol decides how far.
void BM_readAtomicData(benchmark::State& state, const char* element) {
    atomDataPath = XTALYX_ATOMSF_PATH;
    double z = 0, f[2] = {0, 0}, mass = 0;
    for (auto _ : state) {
        std::string symbol = element;
        benchmark::DoNotOptimize(readAtomicData(symbol, z, f, 1.540562, mass));
    }
}
BENCHMARK_CAPTURE(BM_readAtomicData, Si, "si");
BENCHMARK_CAPTURE(BM_readAtomicData, Cf, "cf");

} // namespace

BENCHMARK_MAIN();
