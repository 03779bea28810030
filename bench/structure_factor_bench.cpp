// Structure factors of a 1,000-atom triclinic cell for every reflection up to
// sin(theta)/lambda = 0.5 1/A, as time per atom-reflection term: the
// program's tabulated sum with one B per element, with a B per atom and with
// an anisotropic tensor per atom, its direct sum, and a plain loop over
// std::polar.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "cell/cell.h"
#include "diffraction/reflections.h"
#include "diffraction/structure_factor.h"
#include "elements/scattering.h"

using namespace xtalyx;

namespace {

constexpr double ELEMENT_B[4] = {2.1, 2.4, 2.8, 1.9}; // A^2, C N O S

struct Problem {
    CellScatterers contents;
    CellScatterers perAtom;     // the same atoms, each its own B
    CellScatterers anisotropic; // the same atoms, each its own tensor
    std::vector<Miller> hkl;
    std::vector<double> s;
    double terms = 0;
};

// 1,000 atoms of C, N, O and S at random (fixed seed) in a cell of about
// 12,000 A^3, one B per element.
const Problem& problem() {
    static const Problem p = [] {
        Problem q;
        const char* symbols[] = {"C", "N", "O", "S"};
        for (int t = 0; t < 4; ++t) {
            auto e = lookUpElement(XTALYX_ATOMSF_PATH, symbols[t]);
            AtomType type;
            if (e) {
                type.element = *e;
                type.dispersion = e->reference[2];
            }
            q.contents.types.push_back(type);
        }
        std::mt19937 random(12);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 1000; ++i) {
            const int t = i % 10 < 5 ? 0 : i % 10 < 7 ? 1 : i % 10 < 9 ? 2 : 3;
            q.contents.atoms.push_back(
                {t, unit(random), unit(random), unit(random), 1, ELEMENT_B[t]});
        }
        auto cell = makeCell(CrystalSystem::Triclinic, {21.3, 23.9, 26.2, 81, 96, 104});
        q.contents.reciprocalMetric = cell->reciprocalMetric;
        q.perAtom = q.contents;
        q.anisotropic = q.contents;
        std::uniform_real_distribution<double> b(1, 4);
        for (size_t i = 0; i < q.perAtom.atoms.size(); ++i) {
            q.perAtom.atoms[i].bIso = b(random);
            // beta = 2 pi^2 U*, U about 0.03 A^2 with a fifth of it off the diagonal.
            CellAtom& a = q.anisotropic.atoms[i];
            const double u = 0.02 + 0.02 * unit(random);
            const Mat33& g = cell->reciprocalMetric;
            a.anisotropic = true;
            a.beta = {2 * 9.8696 * u * g.at(0, 0),    2 * 9.8696 * u * g.at(1, 1),
                      2 * 9.8696 * u * g.at(2, 2),    0.2 * 9.8696 * u * g.at(0, 0),
                      -0.2 * 9.8696 * u * g.at(1, 1), 0.2 * 9.8696 * u * g.at(2, 2)};
        }
        for (const ReflectionEntry& r : reflectionsWithin(*cell, 0.5)) {
            q.hkl.push_back(r.hkl);
            q.s.push_back(r.s);
        }
        q.terms = static_cast<double>(q.hkl.size()) * static_cast<double>(q.contents.atoms.size());
        return q;
    }();
    return p;
}

void perTerm(benchmark::State& state, const Problem& p) {
    state.counters["reflections"] = static_cast<double>(p.hkl.size());
    // Seconds per atom-reflection term (shown with an SI prefix: 2.1n is 2.1 ns).
    state.counters["per_term"] = benchmark::Counter(
        p.terms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The program's sum: phases from tables of exp(2 pi i n x), F_h and F_-h together.
void BM_structureFactorsTabulated(benchmark::State& state) {
    const Problem& p = problem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(structureFactors(p.contents, p.hkl, p.s).data());
    }
    perTerm(state, p);
}
BENCHMARK(BM_structureFactorsTabulated)->Unit(benchmark::kMillisecond);

// The same with a B per atom: the Debye-Waller factors folded into the tables.
void BM_structureFactorsTabulatedBPerAtom(benchmark::State& state) {
    const Problem& p = problem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(structureFactors(p.perAtom, p.hkl, p.s).data());
    }
    perTerm(state, p);
}
BENCHMARK(BM_structureFactorsTabulatedBPerAtom)->Unit(benchmark::kMillisecond);

// The same with an anisotropic tensor per atom.
void BM_structureFactorsTabulatedAnisotropic(benchmark::State& state) {
    const Problem& p = problem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(structureFactors(p.anisotropic, p.hkl, p.s).data());
    }
    perTerm(state, p);
}
BENCHMARK(BM_structureFactorsTabulatedAnisotropic)->Unit(benchmark::kMillisecond);

// One reflection at a time, a sine and cosine per term (what a report calls).
void BM_structureFactorDirect(benchmark::State& state) {
    const Problem& p = problem();
    for (auto _ : state) {
        for (size_t i = 0; i < p.hkl.size(); ++i) {
            benchmark::DoNotOptimize(structureFactor(p.contents, p.hkl[i], p.s[i]).fh);
        }
    }
    perTerm(state, p);
}
BENCHMARK(BM_structureFactorDirect)->Unit(benchmark::kMillisecond);

// Baseline: f with its Debye-Waller factor once per type and reflection (one
// B per element here), then a plain loop over atoms adding
// f occupancy std::polar(1, 2 pi h.x) (F_h only).
void BM_polarBaseline(benchmark::State& state) {
    const Problem& p = problem();
    const double twoPi = 6.283185307179586;
    for (auto _ : state) {
        for (size_t i = 0; i < p.hkl.size(); ++i) {
            const double s2 = p.s[i] * p.s[i];
            std::complex<double> f[4];
            for (size_t t = 0; t < p.contents.types.size(); ++t) {
                const AtomType& type = p.contents.types[t];
                f[t] = std::complex<double>(scatteringFactor(type.element, p.s[i]) +
                                                type.dispersion.fPrime,
                                            type.dispersion.fDoublePrime) *
                       std::exp(-ELEMENT_B[t] * s2);
            }
            const double h = static_cast<double>(p.hkl[i].h), k = static_cast<double>(p.hkl[i].k),
                         l = static_cast<double>(p.hkl[i].l);
            std::complex<double> sum;
            for (const CellAtom& a : p.contents.atoms) {
                sum += f[a.type] * a.occupancy *
                       std::polar(1.0, twoPi * (h * a.x + k * a.y + l * a.z));
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    perTerm(state, p);
}
BENCHMARK(BM_polarBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
