#include "attenuation/attenuation.h"
#include "files/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xtalyx {
namespace {

namespace fs = std::filesystem;

// The file's promise: log-log interpolation reproduces xraylib within 0.3 %.
constexpr double FILE_TOLERANCE = 3e-3;

// Angstrom per centimetre: a foil's thickness is in Angstrom.
constexpr double CM = 1e8;

const AttenuationTable& table() {
    static const AttenuationTable t = [] {
        auto read = readAttenuationTable(XTALYX_ATTENUATION_FILE);
        EXPECT_TRUE(read.ok()) << read.error().message;
        return read.ok() ? *read : AttenuationTable{};
    }();
    return t;
}

std::vector<FormulaPart> formula(const std::string& text) {
    auto parts = parseFormula(text);
    EXPECT_TRUE(parts.ok()) << text;
    return parts.ok() ? *parts : std::vector<FormulaPart>{};
}

double relative(double got, double want) {
    return std::fabs(got / want - 1);
}

// The lines of a kind from tests/core/attenuation/attenuation_reference.txt, as words.
std::vector<std::vector<std::string>> reference(const std::string& kind) {
    std::ifstream in(XTALYX_ATTENUATION_REFERENCE);
    EXPECT_TRUE(in) << XTALYX_ATTENUATION_REFERENCE;
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word)
            w.push_back(word);
        if (!w.empty() && w[0] == kind)
            out.push_back(w);
    }
    return out;
}

TEST(AttenuationTable, HoldsEveryElementFromHydrogenToCalifornium) {
    ASSERT_EQ(table().elements.size(), 98u);
    const ElementCrossSections* pb = findElement(table(), "Pb");
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->z, 82);
    EXPECT_EQ(pb->atomicWeight, 207.21); // xraylib.AtomicWeight(82)
    EXPECT_EQ(pb->rows.front().energy, 1000);
    EXPECT_EQ(pb->rows.back().energy, 200000);
    EXPECT_EQ(findElement(table(), "PB"), nullptr);
    EXPECT_EQ(findElement(table(), "Cf")->z, 98);
}

// xraylib's CS_Photo, CS_Rayl, CS_Compt at energies that are no grid points
// (tests/core/attenuation/attenuation_reference.py), and 1 % either side of edges.
TEST(ElementCrossSections, InterpolateXraylibWithinTheFilesPromise) {
    const auto cases = reference("element");
    ASSERT_GT(cases.size(), 300u);
    double worst = 0;
    for (const auto& c : cases) {
        const double energy = std::stod(c[2]);
        const auto got = elementCrossSections(table(), c[1], energy);
        ASSERT_TRUE(got.ok()) << got.error().message;
        const double want[] = {std::stod(c[3]), std::stod(c[4]), std::stod(c[5])};
        const double have[] = {got->photo, got->coherent, got->incoherent};
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(relative(have[k], want[k]), FILE_TOLERANCE)
                << c[1] << " " << energy << " eV, cross section " << k;
            worst = std::fmax(worst, relative(have[k], want[k]));
        }
    }
    RecordProperty("worst_relative_difference", std::to_string(worst));
}

TEST(ElementCrossSections, RowsAreExactAndEdgesTakeTheValueAbove) {
    const ElementCrossSections& cu = *findElement(table(), "Cu");
    const CrossSectionRow* edge = nullptr; // the K edge: the last pair of equal energies
    for (std::size_t i = 1; i < cu.rows.size(); ++i)
        if (cu.rows[i].energy == cu.rows[i - 1].energy)
            edge = &cu.rows[i];
    ASSERT_NE(edge, nullptr);
    EXPECT_NEAR(edge->energy, 8979, 1); // xraylib.EdgeEnergy(29, K_SHELL) = 8.9789 keV
    const CrossSectionRow& below = *(edge - 1);
    EXPECT_GT(edge->sigma.photo / below.sigma.photo, 7); // K jump of Cu
    const auto at = elementCrossSections(table(), "Cu", edge->energy);
    EXPECT_EQ(at->photo, edge->sigma.photo);
    EXPECT_EQ(at->coherent, edge->sigma.coherent);
    const auto under = elementCrossSections(table(), "Cu", edge->energy * (1 - 1e-12));
    EXPECT_NEAR(under->photo, below.sigma.photo, 1e-9 * below.sigma.photo);
    const CrossSectionRow& row = cu.rows[5];
    EXPECT_EQ(elementCrossSections(table(), "Cu", row.energy)->incoherent, row.sigma.incoherent);
    EXPECT_EQ(elementCrossSections(table(), "Cu", 200000)->photo, cu.rows.back().sigma.photo);
}

TEST(ElementCrossSections, RefusesUnknownElementsAndEnergiesOutsideTheGrid) {
    const std::string path = XTALYX_ATTENUATION_FILE;
    const struct {
        const char* symbol;
        double energy;
        AttenuationFault fault;
        std::string message;
    } cases[] = {
        {"Xx", 8000, AttenuationFault::UnknownElement, path + " has no cross sections of 'Xx'"},
        {"CU", 8000, AttenuationFault::UnknownElement, path + " has no cross sections of 'CU'"},
        {"Cu", 999.5, AttenuationFault::OutsideGrid,
         path + ": 999.5 eV lies outside the 1000-200000 eV of the cross sections of Cu"},
        {"Cu", 2.5e5, AttenuationFault::OutsideGrid,
         path + ": 250000 eV lies outside the 1000-200000 eV of the cross sections of Cu"},
        {"Cu", NAN, AttenuationFault::OutsideGrid,
         path + ": nan eV lies outside the 1000-200000 eV of the cross sections of Cu"},
    };
    for (const auto& c : cases) {
        const auto got = elementCrossSections(table(), c.symbol, c.energy);
        ASSERT_FALSE(got.ok()) << c.symbol << " " << c.energy;
        EXPECT_EQ(got.error().fault, c.fault);
        EXPECT_EQ(got.error().message, c.message);
    }
}

// xraylib's CS_Photo_CP, CS_Rayl_CP, CS_Compt_CP of the same formula. Both take mass
// fractions with xraylib's atomic weights, so they differ by the interpolation only.
TEST(MassAttenuation, MatchesXraylibsCompoundCrossSections) {
    const auto cases = reference("compound");
    ASSERT_EQ(cases.size(), 24u);
    for (const auto& c : cases) {
        const double energy = std::stod(c[2]);
        const auto got = massAttenuation(table(), formula(c[1]), energy);
        ASSERT_TRUE(got.ok()) << got.error().message;
        const double photo = std::stod(c[3]), coherent = std::stod(c[4]),
                     incoherent = std::stod(c[5]);
        EXPECT_LT(relative(got->photo, photo), FILE_TOLERANCE) << c[1] << " " << energy;
        EXPECT_LT(relative(got->coherent, coherent), FILE_TOLERANCE) << c[1] << " " << energy;
        EXPECT_LT(relative(got->incoherent, incoherent), FILE_TOLERANCE) << c[1] << " " << energy;
        EXPECT_LT(relative(got->total(), photo + coherent + incoherent), FILE_TOLERANCE)
            << c[1] << " " << energy;
    }
}

// mu/rho with coherent scattering from J. H. Hubbell and S. M. Seltzer, Tables of X-ray
// mass attenuation coefficients and mass energy-absorption coefficients, NISTIR 5632
// (1995), tables 3 (elements) and 4 (water, liquid). Their photoabsorption (Scofield) and
// scattering are the ones xraylib's cross sections were fitted to; they agree with
// xraylib within 0.1 % here, so 0.5 % leaves room for the interpolation.
TEST(MassAttenuation, AgreesWithTheNistTable) {
    const struct {
        const char* formula;
        double energy, total;
    } cases[] = {
        {"H2O", 5000, 42.58},  {"H2O", 20000, 0.8096}, {"H2O", 100000, 0.1707},
        {"Si", 5000, 245.0},   {"Si", 20000, 4.464},   {"Si", 100000, 0.1835},
        {"Pb", 5000, 730.4},   {"Pb", 20000, 86.36},   {"Pb", 100000, 5.549},
        {"Al", 8000, 50.33},   {"Al", 20000, 3.441},   {"Be", 8000, 1.124},
        {"Be", 20000, 0.2249},
    };
    for (const auto& c : cases) {
        const auto got = massAttenuation(table(), formula(c.formula), c.energy);
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_LT(relative(got->total(), c.total), 5e-3) << c.formula << " " << c.energy;
    }
}

TEST(MassFractions, FollowTheFilesAtomicWeights) {
    const auto water = massFractions(table(), formula("H2O"));
    ASSERT_TRUE(water.ok());
    ASSERT_EQ(water->size(), 2u);
    EXPECT_EQ((*water)[0].symbol, "H");
    // 2 x 1.01 / (2 x 1.01 + 16.0), xraylib's weights; NIST's water has 0.111894.
    EXPECT_NEAR((*water)[0].fraction, 2.02 / 18.02, 1e-12);
    EXPECT_NEAR((*water)[0].fraction + (*water)[1].fraction, 1, 1e-15);
    EXPECT_NEAR((*water)[0].fraction, 0.111894, 3e-4);

    const struct {
        std::vector<FormulaPart> formula;
        AttenuationFault fault;
        std::string message;
    } bad[] = {
        {{}, AttenuationFault::BadValue, "an empty formula"},
        {{{"Q", 1}},
         AttenuationFault::UnknownElement,
         std::string(XTALYX_ATTENUATION_FILE) + " has no cross sections of 'Q'"},
        {{{"O", 0}}, AttenuationFault::BadValue, "a count of 0 for O: expected a positive number"},
    };
    for (const auto& c : bad) {
        const auto got = massFractions(table(), c.formula);
        ASSERT_FALSE(got.ok()) << c.message;
        EXPECT_EQ(got.error().fault, c.fault);
        EXPECT_EQ(got.error().message, c.message);
    }
}

TEST(Attenuation, LinearCoefficientsAndLengthsFollowTheDensity) {
    const auto mass = massAttenuation(table(), formula("H2O"), 20000);
    const auto water = attenuation(table(), formula("H2O"), 0.9982, 20000);
    ASSERT_TRUE(water.ok());
    EXPECT_DOUBLE_EQ(water->totalCoefficientPerCm, 0.9982 * mass->total());
    EXPECT_DOUBLE_EQ(water->photoCoefficientPerCm, 0.9982 * mass->photo);
    EXPECT_DOUBLE_EQ(water->attenuationLengthCm * water->totalCoefficientPerCm, 1);
    EXPECT_DOUBLE_EQ(water->photoLengthCm * water->photoCoefficientPerCm, 1);
    // NIST: 0.8096 cm^2/g, so 1/mu = 1.2374 cm at 0.9982 g/cm^3.
    EXPECT_NEAR(water->attenuationLengthCm, 1 / (0.9982 * 0.8096), 5e-3 * 1.2374);
    for (double density : {0.0, -1.0, std::nan("")}) {
        const auto got = attenuation(table(), formula("H2O"), density, 20000);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().fault, AttenuationFault::BadValue);
    }
    EXPECT_EQ(attenuation(table(), formula("H2O"), -1, 20000).error().message,
              "a density of -1 g/cm3: expected a positive number");
}

// T = exp(-sum CS_Total_CP rho t) from xraylib: 25 um Al and 1 mm Be at 8 and 20 keV,
// 30 cm of air, the three together, 100 um Pb. The file's 0.3 % on mu is 0.3 % on ln T.
TEST(StackTransmission, MatchesXraylibsTotalAttenuation) {
    const auto cases = reference("stack");
    ASSERT_EQ(cases.size(), 7u);
    for (const auto& c : cases) {
        const double energy = std::stod(c[1]), expected = std::stod(c[2]);
        std::vector<Foil> foils;
        for (std::size_t i = 3; i + 2 < c.size(); i += 3)
            foils.push_back({formula(c[i]), std::stod(c[i + 1]), std::stod(c[i + 2]) * CM});
        const auto got = stackTransmission(table(), foils, energy);
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_LT(relative(std::log(got->transmission), std::log(expected)), FILE_TOLERANCE)
            << c[3] << " at " << energy << " eV: " << got->transmission << " against " << expected;
        EXPECT_NEAR(got->attenuated, 1 - got->transmission, 1e-15);
    }
}

TEST(StackTransmission, SharesTheAttenuatedBeamOutAmongTheFoils) {
    const std::vector<Foil> foils = {{formula("Be"), 1.85, 0.05 * CM},
                                     {formula("Si"), 2.329, 0.03 * CM}};
    const auto got = stackTransmission(table(), foils, 15000);
    ASSERT_TRUE(got.ok());
    ASSERT_EQ(got->foils.size(), 2u);
    const FoilTransmission& be = got->foils[0];
    const FoilTransmission& si = got->foils[1];
    EXPECT_EQ(be.incident, 1);
    EXPECT_DOUBLE_EQ(si.incident, be.transmission);
    EXPECT_DOUBLE_EQ(got->transmission, be.transmission * si.transmission);
    for (const FoilTransmission* f : {&be, &si}) {
        const Attenuation& a = f->attenuation;
        EXPECT_DOUBLE_EQ(f->transmission,
                         std::exp(-a.totalCoefficientPerCm * (f == &be ? 0.05 : 0.03)));
        EXPECT_NEAR(f->photoabsorbed,
                    f->incident * a.photoCoefficientPerCm / a.totalCoefficientPerCm *
                        (1 - f->transmission),
                    1e-12 * f->photoabsorbed);
    }
    EXPECT_DOUBLE_EQ(got->photoabsorbed, be.photoabsorbed + si.photoabsorbed);
    // What is not transmitted is photoabsorbed or scattered.
    EXPECT_LT(got->photoabsorbed, got->attenuated);

    // No foils, or a foil of no thickness, transmit everything.
    EXPECT_EQ(stackTransmission(table(), {}, 15000)->transmission, 1);
    const auto none = stackTransmission(table(), {{formula("Pb"), 11.35, 0}}, 15000);
    EXPECT_EQ(none->transmission, 1);
    EXPECT_EQ(none->photoabsorbed, 0);
    // A very thin foil: 1 - T without cancellation.
    const auto thin = stackTransmission(table(), {{formula("Be"), 1.85, 1e-12 * CM}}, 15000);
    EXPECT_NEAR(thin->attenuated / (thin->foils[0].attenuation.totalCoefficientPerCm * 1e-12), 1,
                1e-9);
}

TEST(StackTransmission, NamesTheFoilThatCannotBeComputed) {
    const struct {
        std::vector<Foil> foils;
        double energy;
        AttenuationFault fault;
        std::string message;
    } cases[] = {
        {{{formula("Al"), 2.7, 1e-3 * CM}, {formula("Be"), 1.85, -1}},
         8000,
         AttenuationFault::BadValue,
         "foil 2: a thickness of -1 A: expected zero or a positive number"},
        {{{formula("Al"), 0, 1e-3}},
         8000,
         AttenuationFault::BadValue,
         "a density of 0 g/cm3: expected a positive number"},
        {{{formula("Al"), 2.7, 1e-3}},
         500,
         AttenuationFault::OutsideGrid,
         std::string(XTALYX_ATTENUATION_FILE) +
             ": 500 eV lies outside the 1000-200000 eV of the cross sections of Al"},
    };
    for (const auto& c : cases) {
        const auto got = stackTransmission(table(), c.foils, c.energy);
        ASSERT_FALSE(got.ok()) << c.message;
        EXPECT_EQ(got.error().fault, c.fault);
        EXPECT_EQ(got.error().message, c.message);
    }
}

// A damaged or wrong file is refused with the line and the element named.
class DamagedFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("attenuation_test." +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "." +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string write(const std::string& text) {
        const std::string path = (folder_ / "attenuation.dat").string();
        std::ofstream(path) << text;
        return path;
    }
    fs::path folder_;
};

const std::string HYDROGEN = "element 1 H 1.01 2\n1000 6.8 0.35 0.05\n2000 0.67 0.25 0.15\n";

TEST_F(DamagedFile, IsRefusedWithTheLineAndElementNamed) {
    const struct {
        std::string text, message; // message after the path
    } cases[] = {
        {"", ": no element in the file"},
        {"# only a comment\n\n", ": no element in the file"},
        {"elements 1 H 1.01 2\n",
         ", line 1: expected 'element Z SYMBOL WEIGHT ROWS' for element 1"},
        {"element 2 He 4.0 2\n", ", line 1: element 2 where element 1 comes next"},
        {HYDROGEN + "element 3 Li 6.94 2\n", ", line 4: element 3 where element 2 comes next"},
        {"element 1 H x 2\n", ", line 1: atomic weight 'x' of element 1 (H) is no positive number"},
        {"element 1 H 1.01 1\n", ", line 1: row count '1' of element 1 (H) is not 2 to 100000"},
        {"element 1 H 1.01 3\n1000 6.8 0.35 0.05\n# gap\n2000 0.67 0.25 0.15\n",
         ": the file ends after 2 of the 3 rows of element 1 (H)"},
        {"element 1 H 1.01 2\n1000 6.8 0.35\n",
         ", line 2 (element 1 (H)): expected four numbers, energy and three cross sections"},
        {"element 1 H 1.01 2\n1000 6.8 0.35 -0.05\n",
         ", line 2 (element 1 (H)): '-0.05' is no positive number"},
        {"element 1 H 1.01 2\n1000 6.8 0.35 1e999\n",
         ", line 2 (element 1 (H)): '1e999' is no positive number"},
        {"element 1 H 1.01 2\n2000 6.8 0.35 0.05\n1000 0.67 0.25 0.15\n",
         ", line 3 (element 1 (H)): energy 1000 eV below the one before"},
        {"element 1 H 1.01 4\n1000 6.8 0.35 0.05\n1500 1 1 1\n1500 2 1 1\n1500 3 1 1\n",
         ", line 5 (element 1 (H)): energy 1500 eV a third time"},
        {"element 1 H 1.01 3\n1000 6.8 0.35 0.05\n2000 1 1 1\n2000 2 1 1\n",
         ": element 1 (H) has an edge at an end of its energy range"},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.text);
        const auto got = readAttenuationTable(path);
        ASSERT_FALSE(got.ok()) << c.text;
        EXPECT_EQ(got.error().fault, AttenuationFault::BadData) << c.text;
        EXPECT_EQ(got.error().message, path + c.message);
    }
    const auto good = readAttenuationTable(write(HYDROGEN + "# trailing comment\n"));
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_NEAR(elementCrossSections(*good, "H", 1500)->photo,
                6.8 * std::pow(0.67 / 6.8, std::log(1.5) / std::log(2.0)), 1e-12);
}

TEST_F(DamagedFile, MustBeAnOrdinaryFileOfBoundedSize) {
    const std::string missing = (folder_ / "none.dat").string();
    EXPECT_EQ(readAttenuationTable(missing).error().fault, AttenuationFault::CannotOpen);
    EXPECT_EQ(readAttenuationTable(missing).error().message, missing + ": cannot open the file");
    const std::string folder = folder_.string();
    EXPECT_EQ(readAttenuationTable(folder).error().fault, AttenuationFault::NotRegularFile);
    // The file named first (the wording is the file reader's, tests/core/files).
    EXPECT_EQ(readAttenuationTable(folder).error().message.rfind(folder + ": ", 0), 0u);
    const std::string big = write(HYDROGEN);
    fs::resize_file(big, MOST_DATA_FILE_BYTES + 1); // sparse: no disk used
    EXPECT_EQ(readAttenuationTable(big).error().fault, AttenuationFault::TooLarge);
    EXPECT_EQ(readAttenuationTable(big).error().message.rfind(big + ": ", 0), 0u);
}

// Only the elements asked for are read, and read as the whole file reads them.
TEST(AttenuationFile, OnlyTheElementsAskedFor) {
    const auto some = readAttenuationTable(XTALYX_ATTENUATION_FILE, symbolsOf(formula("SiO2")));
    ASSERT_TRUE(some.ok()) << some.error().message;
    EXPECT_EQ(some->elements.size(), table().elements.size());
    for (const char* symbol : {"Si", "O"}) {
        const ElementCrossSections* part = findElement(*some, symbol);
        const ElementCrossSections* whole = findElement(table(), symbol);
        ASSERT_NE(part, nullptr) << symbol;
        ASSERT_EQ(part->rows.size(), whole->rows.size()) << symbol;
        EXPECT_EQ(part->rows.back().sigma.total(), whole->rows.back().sigma.total()) << symbol;
    }
    EXPECT_EQ(findElement(*some, "Pb"), nullptr);
    EXPECT_EQ(elementCrossSections(*some, "Pb", 8000).error().fault,
              AttenuationFault::UnknownElement);
    EXPECT_EQ(symbolsOf(formula("C2H6OH")), (std::vector<std::string>{"C", "H", "O"}));
}

} // namespace
} // namespace xtalyx
