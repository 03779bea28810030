#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/analysis.h"
#include "cell/geometry.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "thermal/thermal.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

// The lines of thermal_reference.txt (thermal_reference.py: scipy, gemmi), by their first
// word: each the numbers after it.
std::multimap<std::string, std::vector<double>> reference() {
    std::multimap<std::string, std::vector<double>> lines;
    std::ifstream in(XTALYX_THERMAL_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, word;
        words >> key;
        if (key.empty() || key[0] == '#') {
            continue;
        }
        std::vector<double> numbers;
        while (words >> word) {
            if (key == "theta" || key == "b") { // the element's symbol comes first
                key += " " + word;
                words >> word;
            }
            numbers.push_back(std::stod(word));
        }
        lines.emplace(key, numbers);
    }
    return lines;
}

std::vector<std::vector<double>> rows(const std::string& key) {
    static const auto all = reference();
    std::vector<std::vector<double>> out;
    const auto [first, last] = all.equal_range(key);
    for (auto i = first; i != last; ++i) {
        out.push_back(i->second);
    }
    EXPECT_FALSE(out.empty()) << key;
    return out;
}

const ExpansionTable& fits() {
    static const ExpansionTable table = [] {
        const Outcome<ExpansionTable> t = readExpansionTable(XTALYX_THERMAL_DATA);
        EXPECT_TRUE(t.ok()) << t.error();
        return t ? *t : ExpansionTable{};
    }();
    return table;
}

const AxisExpansion& fitOf(const char* crystal) {
    static const AxisExpansion none{};
    const AxisExpansion* fit = findExpansion(fits(), crystal, 'a');
    EXPECT_NE(fit, nullptr) << crystal;
    return fit ? *fit : none;
}

Structure library(const char* name) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, name);
    EXPECT_TRUE(s.ok()) << s.error();
    return *s;
}

TemperatureRequest at(double t, std::optional<double> debye = std::nullopt, bool scale = false) {
    TemperatureRequest request;
    request.temperature = t;
    request.debyeTemperature = debye;
    request.scaleFileDisplacements = scale;
    return request;
}

StructureAtTemperature atTemperature(const Structure& s, double t,
                                     std::optional<double> debye = std::nullopt,
                                     bool scale = false) {
    const Outcome<StructureAtTemperature> r =
        structureAtTemperature(s, fits(), at(t, debye, scale));
    EXPECT_TRUE(r.ok()) << r.error();
    return r ? *r : StructureAtTemperature{};
}

std::string refusal(const Structure& s, const TemperatureRequest& request) {
    const Outcome<StructureAtTemperature> r = structureAtTemperature(s, fits(), request);
    EXPECT_FALSE(r.ok()) << request.temperature;
    return r ? std::string() : r.error();
}

bool has(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& note : notes) {
        if (note.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

constexpr double SI_CELL_KELVIN = 295.65; // CODATA 2018: 22.5 C

// The atomic mass units of CODATA 1973 (units.h) and 2018 (scipy) differ by 1.6e-5; B and
// the Debye temperature follow 1/m.
constexpr double MASS_UNITS = 3e-5;

} // namespace

TEST(ExpansionTable, MalformedLinesAreNamed) {
    const std::string source = "source S a source\n";
    const std::pair<const char*, const char*> cases[] = {
        {"piece X a 10 20 S okada 1 2 3", "line 2: the form okada takes 4 coefficients"},
        {"piece X a 10 20 S cubic 1 2 3 4", "unknown form 'cubic'"},
        {"piece X b 10 20 S okada 1 2 3 4", "the axis is a or c"},
        {"piece X a 20 10 S okada 1 2 3 4", "the lower first"},
        {"piece X a 10 20 T okada 1 2 3 4", "no source line names 'T'"},
        {"piece X a 10 20 S okada 1 2 x 4", "'x' is no number"},
        {"piece X a 10 20 S okada 1 2 3 4\npiece X a 21 30 S okada 1 2 3 4",
         "starts at 21 K, where the one before ends: 20 K"},
        {"fit X a", "neither a source nor a piece"},
    };
    for (const auto& [text, message] : cases) {
        const Outcome<ExpansionTable> t = parseExpansionTable(source + text + "\n", "t.dat");
        ASSERT_FALSE(t.ok()) << text;
        EXPECT_NE(t.error().find(message), std::string::npos) << t.error();
        EXPECT_EQ(t.error().rfind("t.dat, line ", 0), 0u) << t.error();
    }
}

// The published coefficients as the test script evaluates them, and their integral.
TEST(Expansion, SiliconAgainstTheSourcesIntegratedBySciPy) {
    const AxisExpansion& si = fitOf("Si");
    EXPECT_EQ(rangeText(si), "13-1500 K");
    for (const std::vector<double>& row : rows("si-alpha")) {
        EXPECT_NEAR(expansionCoefficient(si, row[0]), row[1], 1e-12 * std::abs(row[1]) + 1e-20)
            << row[0];
    }
    for (const std::vector<double>& row : rows("si-ratio")) {
        const Outcome<double> ratio = lengthRatio(si, SI_CELL_KELVIN, row[0]);
        ASSERT_TRUE(ratio.ok()) << ratio.error();
        EXPECT_NEAR(*ratio, row[1], 1e-12) << row[0];
    }
    // a(125 K) / a(295.65 K) - 1 within 5 % of the integral of Okada & Tokumaru's alpha.
    const std::vector<double> okada = rows("okada-integral").front();
    const double expected = std::expm1(okada[2]);
    EXPECT_NEAR(*lengthRatio(si, okada[0], okada[1]) - 1, expected, 0.05 * std::abs(expected));
}

TEST(Expansion, GermaniumAgainstLisCubics) {
    const AxisExpansion& ge = fitOf("Ge");
    EXPECT_EQ(rangeText(ge), "100-550 K");
    for (const std::vector<double>& row : rows("ge-ratio")) {
        const Outcome<double> ratio = lengthRatio(ge, 298.15, row[0]);
        ASSERT_TRUE(ratio.ok()) << ratio.error();
        EXPECT_NEAR(*ratio, row[1], 1e-12) << row[0];
    }
}

// Silicon contracts on warming between about 20 and 120 K: a(T) is least near 120 K.
TEST(Expansion, SiliconShrinksBelowAbout120Kelvin) {
    const AxisExpansion& si = fitOf("Si");
    double least = 0, leastRatio = 2;
    for (double t = 13; t <= 300; t += 0.25) {
        const double ratio = *lengthRatio(si, SI_CELL_KELVIN, t);
        if (ratio < leastRatio) {
            leastRatio = ratio;
            least = t;
        }
    }
    EXPECT_NEAR(least, 121, 3);
    for (double t = 20; t < 120; t += 1) {
        EXPECT_LT(expansionCoefficient(si, t), 0) << t;
    }
}

// No step in a(T) where two pieces of a fit meet (the lattice constant, relatively).
TEST(Expansion, NoStepAtTheJoins) {
    for (const AxisExpansion& fit : fits().fits) {
        for (size_t i = 1; i < fit.pieces.size(); ++i) {
            const double join = fit.pieces[i].from, t0 = fit.from();
            const double below = *lengthRatio(fit, t0, join - 1e-7);
            const double above = *lengthRatio(fit, t0, join + 1e-7);
            EXPECT_LT(std::abs(above / below - 1), 1e-8) << fit.crystal << " at " << join;
        }
    }
}

TEST(Expansion, OutsideTheRangeIsRefusedNamingIt) {
    const std::tuple<const char*, double, const char*> cases[] = {
        {"Si", 12.9, "12.9 K lies outside the thermal-expansion fit of Si (a axis), 13-1500 K"},
        {"Si", 1500.5, "13-1500 K (NIST"},
        {"Ge", 99, "100-550 K (Li 1980)"},
        {"Ge", 600, "100-550 K"},
    };
    for (const auto& [crystal, t, message] : cases) {
        const Outcome<double> r = lengthRatio(fitOf(crystal), 298.15, t);
        ASSERT_FALSE(r.ok()) << crystal << " " << t;
        EXPECT_NE(r.error().find(message), std::string::npos) << r.error();
    }
}

TEST(Debye, IntegralAndModelAgainstSciPy) {
    for (const std::vector<double>& row : rows("debye-integral")) {
        EXPECT_NEAR(debyeIntegral(row[0]), row[1], 1e-14 * row[1]) << row[0];
    }
    EXPECT_NEAR(debyeIntegral(INFINITY), PI * PI / 6, 1e-15);
    // The constants: h and kB exact, the atomic mass unit of CODATA 1973 (units.h) against
    // scipy's CODATA 2018 value, 1.6e-5 apart.
    for (const char* element : {"Si", "Ge"}) {
        const std::vector<double> theta = rows(std::string("theta ") + element).front();
        const double mass = atomicWeight(element);
        EXPECT_NEAR(*debyeTemperatureOf(mass, theta[0], theta[1]), theta[2], MASS_UNITS * theta[2]);
        for (const std::vector<double>& row : rows(std::string("b ") + element)) {
            EXPECT_NEAR(debyeB(mass, row[0], row[1]), row[2], MASS_UNITS * row[2])
                << element << " " << row[1];
        }
        // Zero-point motion: B(0) = 6 h^2 / (4 m kB Theta) > 0.
        EXPECT_GT(debyeB(mass, theta[2], 0), 0);
    }
    EXPECT_FALSE(debyeTemperatureOf(28, 0, 295).has_value());
    EXPECT_FALSE(debyeTemperatureOf(28, 0.5, 0).has_value());
    EXPECT_FALSE(debyeTemperatureOf(28, 1e-9, 295).has_value()); // beyond 1e6 K
}

// The library's B is the model's at the temperature its file states; elsewhere the model
// with that Debye temperature gives it, as computed by the test script.
TEST(StructureAtTemperature, LibraryBIsTheModelsAtItsTemperature) {
    const Structure si = library("Si");
    ASSERT_EQ(*si.displacementTemperature, 295);
    const StructureAtTemperature same = atTemperature(si, 295);
    EXPECT_NEAR(same.structure.sites[0].bIso, 0.4632, 1e-9);
    const std::vector<double> theta = rows("theta Si").front();
    EXPECT_NEAR(same.sites[0].debyeTemperature, theta[2], MASS_UNITS * theta[2]);
    for (const char* element : {"Si", "Ge"}) {
        for (const std::vector<double>& row : rows(std::string("b ") + element)) {
            const double t = row[1];
            if (t < fitOf(element).from() || t > fitOf(element).to()) {
                continue;
            }
            const StructureAtTemperature hot = atTemperature(library(element), t);
            EXPECT_NEAR(hot.structure.sites[0].bIso, row[2], MASS_UNITS * row[2]) << element << t;
            for (const Site& atom : hot.structure.cellAtoms) {
                EXPECT_EQ(atom.bIso, hot.structure.sites[0].bIso);
            }
        }
    }
}

// CODATA 2018: d(111) = a / sqrt(3) at 22.5 C, the library's own temperature.
TEST(StructureAtTemperature, SiliconAtCodatasTemperature) {
    const StructureAtTemperature si = atTemperature(library("Si"), 273.15 + 22.5);
    const Outcome<Cell> cell = makeCell(si.structure.system, si.structure.cell);
    ASSERT_TRUE(cell.ok());
    EXPECT_NEAR(spacing(*cell, {1, 1, 1}) / (5.431020511 / std::sqrt(3.0)) - 1, 0, 2e-7);
    EXPECT_TRUE(si.cellFromFit);
    EXPECT_TRUE(has(si.notes, "cell at 295.65 K from 295.65 K"));
}

TEST(StructureAtTemperature, NotesNameTheTemperatureFitsAndModel) {
    const StructureAtTemperature cold = atTemperature(library("Si"), 80);
    ASSERT_EQ(cold.notes.size(), 2u);
    EXPECT_EQ(cold.notes[0], "cell at 80 K from 295.65 K by NIST cryogenic Si and Okada & "
                             "Tokumaru 1984 (fit 13-1500 K)");
    EXPECT_TRUE(has(cold.notes, "B at 80 K by the Debye model (Theta_D from B at 295 K: Si 532."))
        << cold.notes[1];
    // The data file's short name for notes, its whole citation beside it.
    EXPECT_EQ(fitOf("Si").pieces.back().source.rfind("Y. Okada, Y. Tokumaru, J. Appl. Phys.", 0),
              0u);
    // Above 120 K only Okada & Tokumaru's piece is passed.
    const StructureAtTemperature warm = atTemperature(library("Si"), 500);
    EXPECT_FALSE(has(warm.notes, "NIST"));
    EXPECT_TRUE(has(warm.notes, "Okada"));
    const StructureAtTemperature given = atTemperature(library("Ge"), 150, 400.0);
    EXPECT_TRUE(has(given.notes, "B at 150 K by the Debye model (Theta_D 400 K given)"));
    EXPECT_NEAR(given.structure.sites[0].bIso, debyeB(atomicWeight("Ge"), 400, 150), 1e-15);
}

// Cooled from 295 K to 80 K, Si(333) at 8048 eV moves by more than three Darwin widths.
TEST(StructureAtTemperature, CryoCooledSilicon333Moves) {
    const double wavelength = wavelengthFromEnergy(8048);
    std::vector<ReflectionReport> reports;
    for (const double t : {295.0, 80.0}) {
        const Outcome<ScatteringCrystal> c =
            prepareCrystal(atTemperature(library("Si"), t).structure, XTALYX_ATOMSF, wavelength);
        ASSERT_TRUE(c.ok()) << c.error();
        const Outcome<ReflectionReport> r = analyseReflection(*c, {3, 3, 3});
        ASSERT_TRUE(r.ok() && r->bragg && r->bragg->sigma.darwinWidth);
        reports.push_back(*r);
    }
    const double shift = *reports[1].braggAngle - *reports[0].braggAngle;
    const double width =
        std::max(*reports[0].bragg->sigma.darwinWidth, *reports[1].bragg->sigma.darwinWidth);
    EXPECT_GT(shift, 3 * width); // the cold crystal's planes are closer: a larger angle
    // The cold crystal vibrates less: |F| grows.
    EXPECT_GT(std::abs(reports[1].f.fh), std::abs(reports[0].f.fh));
}

// Where alpha > 0 the Bragg angle falls as the crystal warms; where alpha < 0 it rises.
TEST(StructureAtTemperature, BraggAngleScanFollowsTheSignOfAlpha) {
    const Structure si = library("Si");
    const double wavelength = wavelengthFromEnergy(8048);
    const auto theta = [&](double t) {
        const StructureAtTemperature s = atTemperature(si, t);
        return *braggAngleAt(wavelength,
                             spacing(*makeCell(s.structure.system, s.structure.cell), {3, 3, 3}));
    };
    double before = theta(125);
    for (double t = 130; t <= 1500; t += 10) {
        const double now = theta(t);
        EXPECT_LT(now, before) << t;
        before = now;
    }
    before = theta(20);
    for (double t = 25; t <= 115; t += 5) {
        const double now = theta(t);
        EXPECT_GT(now, before) << t;
        before = now;
    }
}

// A hexagonal entry moves a and c each by its own fit; its angles stay.
TEST(StructureAtTemperature, EachAxisByItsOwnFit) {
    const Outcome<ExpansionTable> table =
        parseExpansionTable("source S a test\n"
                            "piece Al2O3 a 100 1000 S okada 5e-6 5e-3 100 1e-9\n"
                            "piece Al2O3 c 100 1000 S okada 7e-6 5e-3 100 1e-9\n",
                            "t.dat");
    ASSERT_TRUE(table.ok()) << table.error();
    const Structure sapphire = library("Al2O3");
    const Outcome<StructureAtTemperature> hot = structureAtTemperature(sapphire, *table, at(800));
    ASSERT_TRUE(hot.ok()) << hot.error();
    const double t0 = *sapphire.cellTemperature;
    const double ra = *lengthRatio(*findExpansion(*table, "Al2O3", 'a'), t0, 800);
    const double rc = *lengthRatio(*findExpansion(*table, "Al2O3", 'c'), t0, 800);
    EXPECT_GT(rc, ra);
    EXPECT_DOUBLE_EQ(hot->structure.cell.a, sapphire.cell.a * ra);
    EXPECT_DOUBLE_EQ(hot->structure.cell.b, sapphire.cell.b * ra);
    EXPECT_DOUBLE_EQ(hot->structure.cell.c, sapphire.cell.c * rc);
    EXPECT_EQ(hot->structure.cell.gamma, 120);
    EXPECT_TRUE(has(hot->notes, "(fit a 100-1000 K, c 100-1000 K)"));
    // Each site's B by its own Debye temperature.
    EXPECT_NE(hot->sites[0].debyeTemperature, hot->sites[1].debyeTemperature);
}

TEST(StructureAtTemperature, RequestsItCannotMeetAreRefused) {
    const Structure si = library("Si");
    const std::pair<TemperatureRequest, const char*> cases[] = {
        {at(0), "the temperature must lie above 0 K"},
        {at(-4), "above 0 K"},
        {at(NAN), "above 0 K"},
        {at(INFINITY), "at most 100000 K"},
        {at(10), "10 K lies outside the thermal-expansion fit of Si (a axis), 13-1500 K"},
        {at(1700), "13-1500 K"},
        {at(80, 0.0), "the Debye temperature must lie above 0 K"},
        {at(80, NAN), "the Debye temperature"},
    };
    for (const auto& [request, message] : cases) {
        const std::string error = refusal(si, request);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    // Entries without a published fit, cubic or not.
    EXPECT_EQ(refusal(library("GaAs"), at(80)),
              "GaAs has no published thermal-expansion fit in the library: its cell holds at "
              "300 K only");
    EXPECT_NE(refusal(library("Al2O3"), at(80)).find("of its a axis"), std::string::npos);
    EXPECT_NE(refusal(library("diamond"), at(80)).find("diamond has no published"),
              std::string::npos);
}

// A file's cell is its own; its B are its measurement, scaled only when asked.
TEST(StructureAtTemperature, FilesKeepTheirCellAndTheirBUnlessAsked) {
    const std::string cif =
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "_diffrn_ambient_temperature 100\n"
        "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y\n"
        "_atom_site_fract_z _atom_site_U_iso_or_equiv _atom_site_adp_type\n"
        "Fe1 Fe 0 0 0 0.02 Uani\n"
        "O1 O 0.5 0 0 0.01 Uiso\n"
        "loop_ _atom_site_aniso_label _atom_site_aniso_U_11 _atom_site_aniso_U_22\n"
        "_atom_site_aniso_U_33 _atom_site_aniso_U_12 _atom_site_aniso_U_13\n"
        "_atom_site_aniso_U_23\n"
        "Fe1 0.010 0.020 0.030 0 0 0\n";
    const Outcome<Structure> file = readCifText(cif, "f.cif");
    ASSERT_TRUE(file.ok()) << file.error();

    const StructureAtTemperature kept = atTemperature(*file, 300);
    EXPECT_EQ(kept.structure.cell.a, 4);
    EXPECT_EQ(kept.structure.sites[0].u, file->sites[0].u);
    EXPECT_EQ(kept.structure.sites[1].bIso, file->sites[1].bIso);
    EXPECT_TRUE(has(kept.notes, "cell as given: a file's cell has no expansion fit"));
    EXPECT_TRUE(has(kept.notes, "B as the file gives them, not scaled to 300 K"));

    // Scaled: each site by the Debye temperature that gives its own B at 100 K; an
    // anisotropic U as a whole, in its atoms of the cell too.
    const StructureAtTemperature scaled = atTemperature(*file, 300, std::nullopt, true);
    for (size_t i = 0; i < 2; ++i) {
        const Site& before = file->sites[i];
        const double mass = atomicWeight(before.element);
        const double theta = scaled.sites[i].debyeTemperature;
        EXPECT_NEAR(debyeB(mass, theta, 100), before.bIso, 1e-9 * before.bIso);
        EXPECT_NEAR(scaled.structure.sites[i].bIso, debyeB(mass, theta, 300), 1e-12);
        EXPECT_GT(scaled.structure.sites[i].bIso, 2 * before.bIso);
    }
    const double ratio = scaled.structure.sites[0].bIso / file->sites[0].bIso;
    EXPECT_NEAR(scaled.structure.sites[0].u[2], 0.030 * ratio, 1e-15);
    EXPECT_NEAR(scaled.structure.cellAtoms[0].u[0], file->cellAtoms[0].u[0] * ratio, 1e-15);
    EXPECT_TRUE(scaled.structure.cellAtoms[0].anisotropic);
    EXPECT_TRUE(has(scaled.notes, "(Theta_D from B at 100 K: Fe1"));

    // A Debye temperature given: every atom's B from the model, isotropic.
    const StructureAtTemperature given = atTemperature(*file, 300, 350.0);
    EXPECT_FALSE(given.structure.sites[0].anisotropic);
    EXPECT_FALSE(given.structure.cellAtoms[0].anisotropic);
    EXPECT_NEAR(given.structure.cellAtoms[1].bIso, debyeB(atomicWeight("O"), 350, 300), 1e-15);
    EXPECT_TRUE(has(given.notes, "site Fe1: anisotropic U replaced by the model's B"));

    // No temperature stated: nothing to scale from. A site without B stays at 0.
    const Outcome<Structure> bare = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 4 _cell_length_c 4 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0 0 0\n",
        "bare.cif");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_NE(refusal(*bare, at(300, std::nullopt, true)).find("the file states no temperature"),
              std::string::npos);
    Structure stated = *bare;
    stated.cellTemperature = 120;
    const StructureAtTemperature zero = atTemperature(stated, 300, std::nullopt, true);
    EXPECT_EQ(zero.structure.sites[0].bIso, 0);
    EXPECT_TRUE(has(zero.notes, "site Fe1 has B = 0: not scaled"));
    EXPECT_TRUE(has(zero.notes, "cell as given (measured at 120 K)"));
}

// The work grows with the span of temperature the fits are integrated over.
TEST(StructureAtTemperature, WorkIsEstimatedBeforehand) {
    const Structure si = library("Si");
    const std::size_t near = temperatureWork(si, fits(), at(290));
    const std::size_t far = temperatureWork(si, fits(), at(80));
    EXPECT_GT(far, near);
    EXPECT_GE(far, expansionEvaluations(fitOf("Si"), 80, SI_CELL_KELVIN));
    EXPECT_GT(temperatureWork(si, fits(), at(1e9)), 0u); // out of range: still an estimate
}

// A file's B kept as they are cost nothing; a given Debye temperature one B a
// site; scaled, each site's Debye temperature bisected.
TEST(StructureAtTemperature, WorkOfAFileFollowsWhatIsAskedOfItsB) {
    const Outcome<Structure> file = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "_cell_measurement_temperature 100\n"
        "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y\n"
        "_atom_site_fract_z _atom_site_B_iso_or_equiv\n"
        "Fe1 Fe 0 0 0 0.3\nO1 O 0.5 0 0 0.5\nO2 O 0 0.5 0 0.5\n",
        "w.cif");
    ASSERT_TRUE(file.ok()) << file.error();
    const struct {
        TemperatureRequest request;
        std::size_t work;
    } cases[] = {{at(300), 0},
                 {at(300, 400.0), 3},
                 {at(300, std::nullopt, true), 3 * (DEBYE_BISECTIONS + 3)}};
    for (const auto& c : cases) {
        EXPECT_EQ(temperatureWork(*file, fits(), c.request), c.work) << c.work;
    }
}
