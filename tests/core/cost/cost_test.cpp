// The cost model's estimates against their limits: a request just inside
// each limit passes, one just outside is refused with a message that names
// the limit and a request that fits. The counts are the textbook ones: the
// reciprocal lattice points within 1/d, 4 pi / 3 V / d^3 (Giacovazzo,
// Fundamentals of Crystallography, ch. 2).
#include "cost/cost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace xtalyx {
namespace {

constexpr double PI_ = 3.141592653589793;

Cell cubic(double a) {
    return *makeCell(CrystalSystem::Cubic, {a, a, a, 90, 90, 90});
}

// The number after `marker` in a text ("(about 6.49 A)" after "about ").
double numberAfter(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    return at == std::string::npos ? NAN : std::stod(text.substr(at + marker.size()));
}

TEST(CostModel, ReflectionListsEndAtTheirLimits) {
    const Cell cell = cubic(100);
    const double order = 2; // a bare cell: Friedel pairs
    // Families 4 pi / 3 V / d^3 / order at the limit.
    const double d = std::cbrt(4 * PI_ / 3 * cell.volume / order / MOST_LIST_FAMILIES);
    EXPECT_FALSE(weighReflectionList(cell, d * 1.001, order, 0));
    const std::optional<Refusal> many = weighReflectionList(cell, d * 0.999, order, 0);
    ASSERT_TRUE(many);
    const std::string text = refusalMessage(*many);
    EXPECT_NE(text.find("families of reflections: expected at most 500000"), std::string::npos)
        << text;
    // The spacing it proposes fits.
    const double fits = numberAfter(text, "--d-min (about ");
    ASSERT_TRUE(std::isfinite(fits)) << text;
    EXPECT_FALSE(weighReflectionList(cell, fits, order, 0)) << text;
    EXPECT_NE(refusalMessage(*many, Spelling::Keywords).find("a larger d_min"), std::string::npos);

    // Terms: families times atoms, at the same families.
    const double families = 4 * PI_ / 3 * cell.volume / order / std::pow(2.0, 3);
    const double atoms = MOST_FAMILY_TERMS / families;
    EXPECT_FALSE(weighReflectionList(cell, 2, order, atoms * 0.999));
    const std::optional<Refusal> terms = weighReflectionList(cell, 2, order, atoms * 1.001);
    ASSERT_TRUE(terms);
    EXPECT_NE(refusalMessage(*terms).find("atoms in the cell: expected at most 3e+09"),
              std::string::npos);

    // The index box of a flat cell: few points in its sphere, a long search.
    const Cell flat =
        *makeCell(CrystalSystem::Triclinic, {50, 50, 50, 119.9999, 119.9999, 119.9999});
    const std::optional<Refusal> box = weighReflectionList(flat, 0.15, order, 0);
    ASSERT_TRUE(box);
    EXPECT_NE(refusalMessage(*box).find("index triples to search"), std::string::npos);
    // No index holds the reach of a wavelength of 1e-300 A: endless, not an overflow.
    const std::optional<Refusal> endless = weighReflectionList(cell, 1e-300, order, 0);
    ASSERT_TRUE(endless);
    EXPECT_NE(refusalMessage(*endless).find("endless families"), std::string::npos);
}

TEST(CostModel, AllReflectionsTablesAndStructuresEndAtTheirLimits) {
    const Cell cell = cubic(5.431);
    const double order = 48 * 4; // m-3m and the four translations of F
    const double d = std::cbrt(4 * PI_ / 3 * cell.volume / order / MOST_ALL_REFLECTIONS);
    EXPECT_FALSE(weighAllReflections(cell, {d * 1.001}, order));
    // Two wavelengths reach twice as many.
    EXPECT_TRUE(weighAllReflections(cell, {d * 1.001, d * 1.001}, order));

    EXPECT_FALSE(weighTable(MOST_ROWS, 10, "planes", "fewer"));
    const std::optional<Refusal> rows = weighTable(MOST_ROWS + 1, 10, "planes", "fewer planes");
    ASSERT_TRUE(rows);
    EXPECT_EQ(refusalMessage(*rows),
              "planes make 200001 rows: expected at most 200000 (fewer planes)");
    EXPECT_FALSE(weighTable(24390, 205, "energies", "fewer"));
    const std::optional<Refusal> values = weighTable(24391, 205, "energies", "fewer");
    ASSERT_TRUE(values);
    EXPECT_NE(refusalMessage(*values).find("24390 rows of this width"), std::string::npos);

    EXPECT_FALSE(weighExpansion(MOST_SITE_IMAGES / 192, 192, "F d -3 m"));
    const std::optional<Refusal> images =
        weighExpansion(MOST_SITE_IMAGES / 192 + 1, 192, "F m -3 m");
    ASSERT_TRUE(images);
    EXPECT_NE(refusalMessage(*images).find("520833 sites of this group"), std::string::npos);
    EXPECT_FALSE(weighCellAtoms(MOST_CELL_ATOMS));
    EXPECT_TRUE(weighCellAtoms(MOST_CELL_ATOMS + 1));
}

TEST(CostModel, TemperaturesAndFPrimeReadsEndAtTheirLimits) {
    EXPECT_FALSE(weighTemperature(MOST_TEMPERATURE_EVALUATIONS, 98522));
    const std::optional<Refusal> warm = weighTemperature(MOST_TEMPERATURE_EVALUATIONS + 1, 98523);
    ASSERT_TRUE(warm);
    EXPECT_NE(refusalMessage(*warm).find("98523 sites at a temperature makes up to 20000001 "
                                         "evaluations of the Debye model: expected at most "
                                         "20000000"),
              std::string::npos);
    EXPECT_NE(refusalMessage(*warm).find("cell alone by --cell"), std::string::npos);
    EXPECT_NE(refusalMessage(*warm, Spelling::Keywords).find("by cell)"), std::string::npos);

    EXPECT_FALSE(weighFPrimeReads(MOST_FPRIME_READS, 0));
    EXPECT_FALSE(weighFPrimeReads(MOST_FPRIME_READS - 3, 3));
    const std::optional<Refusal> reads = weighFPrimeReads(MOST_FPRIME_READS - 2, 3);
    ASSERT_TRUE(reads);
    EXPECT_NE(refusalMessage(*reads).find("1001 entries and tables"), std::string::npos);
    EXPECT_NE(refusalMessage(*reads, Spelling::Keywords).find("fprime_source cl"),
              std::string::npos);
}

TEST(CostModel, PlatesAndReportsEndAtTheirLimits) {
    for (double t : {LEAST_THICKNESS, 1e4, MOST_THICKNESS}) {
        EXPECT_FALSE(weighThickness(t)) << t;
    }
    for (double t : {0.999, 1e-29, 1.0001e10, 1e37, std::nan("")}) {
        const std::optional<Refusal> r = weighThickness(t);
        ASSERT_TRUE(r) << t;
        EXPECT_NE(refusalMessage(*r).find("from 1 A (one layer of atoms) to 1 m"),
                  std::string::npos);
    }
    // Each kind at its most time, up to the limit and one report beyond.
    const struct {
        const char* kind;
        double seconds;
        double ReportCounts::*count;
    } kinds[] = {{"exact", EXACT_REPORT_SECONDS, &ReportCounts::exact},
                 {"plate", PLATE_REPORT_SECONDS, &ReportCounts::plate},
                 {"thick", THICK_REPORT_SECONDS, &ReportCounts::thick},
                 {"mosaic", MOSAIC_REPORT_SECONDS, &ReportCounts::mosaic},
                 {"plain", PLAIN_REPORT_SECONDS, &ReportCounts::plain}};
    for (const auto& k : kinds) {
        ReportCounts within;
        within.*k.count = std::floor(MOST_REPORT_SECONDS / k.seconds * (1 - 1e-9));
        EXPECT_FALSE(weighReports(within, "fewer")) << k.kind;
        ReportCounts beyond = within;
        beyond.*k.count += std::ceil(1e-3 * within.*k.count) + 1;
        const std::optional<Refusal> r = weighReports(beyond, "fewer reflections");
        ASSERT_TRUE(r) << k.kind;
        EXPECT_NE(refusalMessage(*r).find("expected at most 8 s of reports, fewer reflections"),
                  std::string::npos)
            << refusalMessage(*r);
    }
    // The terms of the structure factors alone.
    ReportCounts sums;
    sums.plain = 1;
    sums.terms = MOST_REPORT_SECONDS / REPORT_TERM_SECONDS;
    EXPECT_TRUE(weighReports(sums, "fewer"));
}

// The Takagi-Taupin solver's work is refused just beyond its limit, not at it,
// with its parameters spelled for the front end; an estimate no number holds
// is endless.
TEST(CostModel, SolverStepsEndAtTheirLimit) {
    EXPECT_FALSE(weighTakagiTaupin(MOST_TAKAGI_TAUPIN_STEPS, "less"));
    EXPECT_FALSE(weighTakagiTaupin(0, "less"));
    const std::optional<Refusal> beyond =
        weighTakagiTaupin(std::nextafter(MOST_TAKAGI_TAUPIN_STEPS, 1e300), "fewer {points}");
    ASSERT_TRUE(beyond);
    EXPECT_NE(refusalMessage(*beyond).find("expected at most 2e+08 (fewer --points)"),
              std::string::npos)
        << refusalMessage(*beyond);
    EXPECT_NE(refusalMessage(*beyond, Spelling::Keywords).find("(fewer points)"),
              std::string::npos);
    const std::optional<Refusal> endless =
        weighTakagiTaupin(std::numeric_limits<double>::infinity(), "less");
    ASSERT_TRUE(endless);
    EXPECT_NE(endless->text.find("endless steps"), std::string::npos) << endless->text;
}

TEST(CostModel, MirrorCurvesEndAtTheirLimits) {
    EXPECT_FALSE(weighMirror(1e5, MOST_RECURSION_STEPS / 1e5, 0));
    const std::optional<Refusal> r = weighMirror(1e5 + 1, MOST_RECURSION_STEPS / 1e5, 0);
    ASSERT_TRUE(r);
    EXPECT_NE(refusalMessage(*r).find("100000 points of this stack"), std::string::npos)
        << refusalMessage(*r);
    // An energy scan pays for setting every layer's constants at each energy.
    EXPECT_TRUE(weighMirror(1e5, 100, 20000));
    EXPECT_FALSE(weighMirror(1e5, 100, 0));
}

TEST(CostModel, MonochromatorsEndAtTheirLimit) {
    // Traced rays alone, just inside and just outside the time.
    const double traced = MOST_MONOCHROMATOR_SECONDS / TRACED_RAY_SECONDS;
    EXPECT_FALSE(weighMonochromator(traced * (1 - 1e-9), 0, 0, 2, "fewer {points}"));
    const std::optional<Refusal> r =
        weighMonochromator(traced * (1 + 1e-9), 0, 0, 2, "fewer {points}");
    ASSERT_TRUE(r);
    EXPECT_NE(refusalMessage(*r).find("fewer --points"), std::string::npos) << refusalMessage(*r);
    // The double quadrature's rays of two bounces, and of four, whose count
    // holds 56 bands and crossings of bands for the 10 of two.
    const double two = MOST_MONOCHROMATOR_SECONDS / QUADRATURE_RAY_SECONDS;
    EXPECT_FALSE(weighMonochromator(two * (1 - 1e-9), two * (1 - 1e-9), 0, 2, ""));
    EXPECT_TRUE(weighMonochromator(two * (1 + 1e-9), two * (1 + 1e-9), 0, 2, ""));
    const double four = two * 56 / 10;
    EXPECT_FALSE(weighMonochromator(four * (1 - 1e-9), four * (1 - 1e-9), 0, 4, ""));
    EXPECT_TRUE(weighMonochromator(four * (1 + 1e-9), four * (1 + 1e-9), 0, 4, ""));
    // The reflections analysed count as well.
    const double reflections = MOST_MONOCHROMATOR_SECONDS / BOUNCE_REFLECTION_SECONDS;
    EXPECT_FALSE(weighMonochromator(0, 0, reflections * (1 - 1e-9), 2, ""));
    EXPECT_TRUE(weighMonochromator(0, 0, reflections * (1 + 1e-9), 2, ""));
}

} // namespace
} // namespace xtalyx
