// Text output of 100,000 rows as table, CSV and JSON: the program's writer
// against the one it replaced (legacy_table.cpp), in the same run. The
// columns are those of a powder list and a reflection report: indices and
// counts, numbers of every size, an empty value, a note. Before timing, the
// two writers' texts are compared byte for byte.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "commands/table.h"
#include "legacy_table.h"

using namespace xtalyx;

namespace {

constexpr int ROWS = 100000;

const ResultTable& rows() {
    static const ResultTable table = [] {
        ResultTable t;
        t.columns = {{"h", "h", "", 0},
                     {"k", "k", "", 0},
                     {"l", "l", "", 0},
                     {"multiplicity", "m", "", 0},
                     {"d_A", "d", "A", 7},
                     {"two_theta_deg", "2theta", "deg", 7},
                     {"F2", "|F|^2", "", 6},
                     {"intensity", "I", "", 5},
                     {"chih_abs", "|chi_h|", "", 5},
                     {"note", "note", "", 0, true}};
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < ROWS; ++i) {
            std::vector<Value> row;
            row.emplace_back(static_cast<long long>(i % 41 - 20));
            row.emplace_back(static_cast<long long>(i % 37 - 18));
            row.emplace_back(static_cast<long long>(i % 29));
            row.emplace_back(static_cast<long long>(2 << (i % 5)));
            row.emplace_back(0.5 + 20 * unit(random));
            row.emplace_back(180 * unit(random));
            row.emplace_back(std::pow(10.0, 8 * unit(random) - 2));
            row.emplace_back(100 * unit(random));
            const double chi = 1e-6 * unit(random);
            if (i % 7 == 0) {
                row.emplace_back(); // a quantity the row has not
            } else {
                row.emplace_back(chi);
            }
            row.emplace_back(std::string(i % 3 == 0 ? "weak: |F_h| < 0.001 F_0" : ""));
            t.rows.push_back(std::move(row));
        }
        return t;
    }();
    return table;
}

void render(benchmark::State& state, OutputFormat format, bool legacy) {
    const ResultTable& t = rows();
    if (renderTable(t, format) != legacy::renderTable(t, format)) {
        std::fprintf(stderr, "the two writers differ\n");
        std::abort();
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = legacy ? legacy::renderTable(t, format) : renderTable(t, format);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["rows"] = ROWS;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Table(benchmark::State& s) {
    render(s, OutputFormat::Table, false);
}
void BM_TableBefore(benchmark::State& s) {
    render(s, OutputFormat::Table, true);
}
void BM_Csv(benchmark::State& s) {
    render(s, OutputFormat::Csv, false);
}
void BM_CsvBefore(benchmark::State& s) {
    render(s, OutputFormat::Csv, true);
}
void BM_Json(benchmark::State& s) {
    render(s, OutputFormat::Json, false);
}
void BM_JsonBefore(benchmark::State& s) {
    render(s, OutputFormat::Json, true);
}
BENCHMARK(BM_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonBefore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
