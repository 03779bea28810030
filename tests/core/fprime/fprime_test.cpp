#include "fprime/fprime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "elements/elements.h"

namespace xtalyx {
namespace {

std::string dataFile(FPrimeSource source) {
    return fPrimeDataBeside(XTALYX_ATOMSF, source);
}

// The lines of a kind of tests/core/fprime/fprime_reference.txt, as words.
std::vector<std::vector<std::string>> reference(const std::string& kind) {
    std::ifstream in(XTALYX_FPRIME_REFERENCE);
    EXPECT_TRUE(in) << XTALYX_FPRIME_REFERENCE;
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (!w.empty() && w[0] == kind) {
            out.push_back(w);
        }
    }
    return out;
}

// A file in the test's temporary directory, removed at the end of the scope.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& name, const std::string& text)
        : path_(testing::TempDir() + "fprime_test_" + std::to_string(getpid()) + "_" + name) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TEST(FPrimeSources, WordsNamesAndDataFiles) {
    const struct {
        FPrimeSource source;
        const char *word, *name, *file;
    } cases[] = {{FPrimeSource::CromerLiberman, "cl", "Cromer-Liberman", "atomsf.dat"},
                 {FPrimeSource::Chantler, "chantler", "Chantler", "fprime_chantler.dat"},
                 {FPrimeSource::Kissel, "kissel", "Kissel", "fprime_kissel.dat"},
                 {FPrimeSource::Henke, "henke", "Henke", "fprime_henke.dat"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(fPrimeSourceWord(c.source), c.word);
        EXPECT_STREQ(fPrimeSourceName(c.source), c.name);
        EXPECT_STREQ(fPrimeDataFile(c.source), c.file);
        EXPECT_EQ(fPrimeSourceOfWord(c.word), c.source);
    }
    EXPECT_EQ(fPrimeSourceOfWord("Chantler"), FPrimeSource::Chantler);
    EXPECT_EQ(fPrimeSourceOfWord("CL"), FPrimeSource::CromerLiberman);
    EXPECT_EQ(fPrimeSourceOfWord("cromer"), std::nullopt);
    EXPECT_EQ(fPrimeSourceOfWord(""), std::nullopt);
    EXPECT_EQ(fPrimeDataBeside("/opt/x/atomsf.dat", FPrimeSource::Henke),
              "/opt/x/fprime_henke.dat");
    EXPECT_EQ(fPrimeDataBeside("atomsf.dat", FPrimeSource::Kissel), "fprime_kissel.dat");
    EXPECT_EQ(fPrimeDataBeside("/opt/x/mine.dat", FPrimeSource::CromerLiberman), "/opt/x/mine.dat");
}

// Each data file against its library at the energies of
// tests/core/fprime/fprime_reference.py: more than 0.5 % from an edge within
// 0.02 electrons in f' and 0.5 % (or 0.002) in f'', as atomsf.dat follows
// Cromer-Liberman; 1 to 50 eV beside the K and L3 edges within 0.05 electrons
// and 1 % (or 0.005).
TEST(FPrimeData, EachSourceFollowsItsLibrary) {
    std::map<std::string, std::vector<std::vector<std::string>>> bySource;
    for (const auto& row : reference("value")) {
        bySource[row[1]].push_back(row);
    }
    ASSERT_EQ(bySource.size(), 3u);
    for (const auto& [word, rows] : bySource) {
        const std::optional<FPrimeSource> source = fPrimeSourceOfWord(word);
        ASSERT_TRUE(source) << word;
        std::vector<std::string> symbols;
        for (const auto& row : rows) {
            if (std::find(symbols.begin(), symbols.end(), row[2]) == symbols.end()) {
                symbols.push_back(row[2]);
            }
        }
        const auto tables = readFPrimeTables(dataFile(*source), symbols);
        ASSERT_TRUE(tables.ok()) << tables.error().message;
        std::map<std::string, const FPrimeTable*> table;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            table[symbols[i]] = &(*tables)[i];
        }
        double worst[2][2] = {}; // off, beside an edge; f', f'' (relative to the tolerance)
        std::set<std::string> edges;
        for (const auto& row : rows) {
            const double energy = std::stod(row[3]);
            const double fPrime = std::stod(row[4]), fDoublePrime = std::stod(row[5]);
            const bool off = row[6] == "off";
            const double tolerance1 = off ? 0.02 : 0.05;
            const double tolerance2 =
                off ? std::max(0.005 * fDoublePrime, 0.002) : std::max(0.01 * fDoublePrime, 0.005);
            const DispersionLookup d = interpolateDispersion(table[row[2]]->grid, energy);
            const std::string where =
                word + " " + row[2] + " at " + row[3] + " eV (" + row[6] + ")";
            EXPECT_NEAR(d.value.fPrime, fPrime, tolerance1) << where;
            EXPECT_NEAR(d.value.fDoublePrime, fDoublePrime, tolerance2) << where;
            EXPECT_FALSE(d.outsideGrid) << where;
            double* w = worst[off ? 0 : 1];
            w[0] = std::max(w[0], std::fabs(d.value.fPrime - fPrime) / tolerance1);
            w[1] = std::max(w[1], std::fabs(d.value.fDoublePrime - fDoublePrime) / tolerance2);
            if (!off) {
                edges.insert(row[2] + " " + row[6]);
            }
        }
        EXPECT_GE(edges.size(), 30u) << word; // K of Ti-Bi (or -Mo), L3 of Ga-U
        RecordProperty(word + "_worst_off_edges",
                       std::to_string(worst[0][0]) + " " + std::to_string(worst[0][1]));
        RecordProperty(word + "_worst_beside_edges",
                       std::to_string(worst[1][0]) + " " + std::to_string(worst[1][1]));
    }
}

// Hydrogen to californium.
const std::vector<std::string> ELEMENTS = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni",
    "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo",
    "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba",
    "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf"};

// What each file covers: its elements, its span, and what lies above it.
TEST(FPrimeData, ElementsSpansAndWhatLiesAbove) {
    const struct {
        FPrimeSource source;
        const char* last; // the last element of the file
        double top;       // eV
        bool noDataAbove;
        const char* origin; // the header's source, before the library's version
    } cases[] = {{FPrimeSource::Chantler, "U", 100000, false, "Chantler (xraydb "},
                 {FPrimeSource::Kissel, "Cf", 100000, false, "Kissel (xraylib "},
                 {FPrimeSource::Henke, "U", 30000, true, "Henke (periodictable "}};
    for (const auto& c : cases) {
        const std::string path = dataFile(c.source);
        EXPECT_EQ(dispersionSource(path).rfind(c.origin, 0), 0u) << dispersionSource(path);
        // every entry is whole, up to the last element
        const auto last = std::find(ELEMENTS.begin(), ELEMENTS.end(), c.last);
        const auto every =
            readFPrimeTables(path, std::vector<std::string>(ELEMENTS.begin(), last + 1));
        ASSERT_TRUE(every.ok()) << every.error().message;
        const auto tables = readFPrimeTables(path, {"H", "Cu", c.last});
        ASSERT_TRUE(tables.ok()) << tables.error().message;
        for (const FPrimeTable& t : *tables) {
            EXPECT_EQ(t.grid.front().energy, 1000) << path << " " << t.symbol;
            EXPECT_EQ(t.grid.back().energy, c.top) << path << " " << t.symbol;
            EXPECT_EQ(t.noDataAbove, c.noDataAbove) << path;
        }
        // Cu K at 8979.0 eV (J. A. Bearden & A. F. Burr, Rev. Mod. Phys. 39 (1967) 125)
        const std::vector<AbsorptionEdge>& cu = (*tables)[1].edges;
        ASSERT_FALSE(cu.empty()) << path;
        EXPECT_EQ(cu.back().shell, "K") << path;
        EXPECT_NEAR(cu.back().energy, 8979.0, 1.0) << path;
        // f'' > 0 absorbs, in every file
        for (const DispersionPoint& p : (*tables)[1].grid) {
            ASSERT_GT(p.fDoublePrime, 0) << path << " at " << p.energy << " eV";
        }
        if (c.last == std::string("U")) {
            const auto np = readFPrimeTables(path, {"Np"});
            ASSERT_FALSE(np.ok());
            EXPECT_EQ(np.error().fault, FPrimeFault::UnknownElement);
            EXPECT_EQ(np.error().message, path + " has no f' f'' of Np");
        }
    }
}

// A data file is read only as far as the elements asked for: a damaged entry
// of another element is passed over unparsed.
TEST(FPrimeTables, OnlyTheEntriesAskedForAreRead) {
    const TemporaryFile file("source.dat", "# a source\n"
                                           "# f' f'' source: Test (1.0)\n"
                                           "# f' f'' above the grid: none: no data\n"
                                           "#   SYMBOL Z\n"
                                           "AA 1\n# grid:\n  3\n  1000 0.1 zero\n"
                                           "CU 29\n# grid:\n  3\n  1000 -1 4  8000 -2 0.5\n"
                                           "  100000 0.1 0.01\n"
                                           "# edges [eV]: K 8979\n"
                                           "GE 32\n# grid:\n  2\n  1000 -1 4  8000 -2\n");
    const auto cu = readFPrimeTables(file.path(), {"Cu", "CU"});
    ASSERT_TRUE(cu.ok()) << cu.error().message;
    ASSERT_EQ(cu->size(), 2u);
    const FPrimeTable& t = cu->front();
    EXPECT_EQ(t.symbol, "CU");
    ASSERT_EQ(t.grid.size(), 3u);
    EXPECT_EQ(t.grid[1].fDoublePrime, 0.5);
    ASSERT_EQ(t.edges.size(), 1u);
    EXPECT_EQ(t.edges[0].energy, 8979);
    EXPECT_TRUE(t.noDataAbove);
    for (const char* damaged : {"AA", "Ge"}) {
        const auto bad = readFPrimeTables(file.path(), {damaged});
        ASSERT_FALSE(bad.ok()) << damaged;
        EXPECT_EQ(bad.error().fault, FPrimeFault::BadData) << damaged;
        EXPECT_NE(bad.error().message.find(file.path() + ": the entry of "), std::string::npos);
    }
    const TemporaryFile plain("plain.dat", "# f' f'' above the grid: end values\n"
                                           "CU 29\n# grid:\n  2\n  1000 -1 4  8000 -2 0.5\n");
    const auto ends = readFPrimeTables(plain.path(), {"Cu"});
    ASSERT_TRUE(ends.ok());
    EXPECT_FALSE(ends->front().noDataAbove);
    const struct {
        std::string path;
        FPrimeFault fault;
    } faults[] = {{"/nonexistent/fprime_henke.dat", FPrimeFault::CannotOpen},
                  {testing::TempDir(), FPrimeFault::NotRegularFile}};
    for (const auto& f : faults) {
        const auto r = readFPrimeTables(f.path, {"Cu"});
        ASSERT_FALSE(r.ok()) << f.path;
        EXPECT_EQ(r.error().fault, f.fault) << f.path;
        EXPECT_EQ(r.error().message.rfind(f.path, 0), 0u) << r.error().message;
    }
}

TEST(UserTable, RowsWithCommentsColumnNamesAndCommas) {
    const TemporaryFile file("cu.txt", "# Cu K edge, from a measured spectrum\r\n"
                                       "\r\n"
                                       "E_eV  f'  f''\r\n"
                                       "8900, -4.1, 0.49\r\n"
                                       "  8979\t-9.5\t+2.1   # the edge\r\n"
                                       "9.1e3 -5.0 3.9");
    const auto table = readUserFPrimeTable(file.path(), "Cu");
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(table->symbol, "Cu");
    EXPECT_EQ(table->path, file.path());
    ASSERT_EQ(table->points.size(), 3u);
    EXPECT_EQ(table->points[0].energy, 8900);
    EXPECT_EQ(table->points[1].fPrime, -9.5);
    EXPECT_EQ(table->points[1].fDoublePrime, 2.1);
    EXPECT_EQ(table->points[2].energy, 9100);
    for (const auto& [energy, covered] : std::vector<std::pair<double, bool>>{
             {8900, true}, {9100, true}, {9000, true}, {8899.99, false}, {9100.01, false}}) {
        EXPECT_EQ(coversEnergy(*table, energy), covered) << energy;
    }
}

TEST(UserTable, MalformedTablesAreRefusedNamingTheLine) {
    const struct {
        const char* text;
        const char* message; // after "PATH"
    } cases[] = {
        {"", ": 0 rows: expected two or more rows of energy (eV), f', f''"},
        {"# only a comment\nE f' f''\n", ": 0 rows: expected two or more rows"},
        {"8900 -4.1 0.49\n", ": 1 rows: expected two or more rows"},
        {"8900 -4.1\n9000 -5 1\n", ", line 1: expected three numbers: energy (eV), f', f''"},
        {"8900 -4.1 0.49 1\n9000 -5 1\n", ", line 1: expected three numbers"},
        {"8900 -4.1 0.49\n9000 -5 one\n", ", line 2: expected three numbers"},
        {"8900 -4.1 0.49\nE f' f''\n9000 -5 1\n", ", line 2: expected three numbers"},
        {"8900 -4.1 0.49\n8800 -5 1\n", ", line 2: energy 8800 eV not above the row before's "
                                        "8900 eV: expected ascending energies"},
        {"8900 -4.1 0.49\n8900 -5 1\n", ", line 2: energy 8900 eV not above"},
        {"0 -4.1 0.49\n9000 -5 1\n", ", line 1: energy 0 eV: expected a positive energy"},
        {"-8900 -4.1 0.49\n9000 -5 1\n", ", line 1: energy -8900 eV: expected a positive"},
        {"8900 nan 0.49\n9000 -5 1\n", ", line 1: a number that is not finite"},
        {"8900 -4.1 inf\n9000 -5 1\n", ", line 1: a number that is not finite"},
        {"8900 -4.1 1e999\n9000 -5 1\n", ", line 1: expected three numbers"}, // out of range
        {"8900 -4.1 -0.49\n9000 -5 1\n", ", line 1: f'' = -0.49 below 0: an absorbing atom has "
                                         "f'' > 0 (Im chi0 < 0 in this program's sign)"},
    };
    for (const auto& c : cases) {
        const TemporaryFile file("bad.txt", c.text);
        const auto table = readUserFPrimeTable(file.path(), "Cu");
        ASSERT_FALSE(table.ok()) << c.text;
        EXPECT_EQ(table.error().fault, FPrimeFault::BadTable) << c.text;
        EXPECT_EQ(table.error().message.rfind(file.path() + c.message, 0), 0u)
            << table.error().message;
    }
    const auto missing = readUserFPrimeTable("/nonexistent/cu.txt", "Cu");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().fault, FPrimeFault::CannotOpen);
    const auto directory = readUserFPrimeTable(testing::TempDir(), "Cu");
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().fault, FPrimeFault::NotRegularFile);
}

} // namespace
} // namespace xtalyx
