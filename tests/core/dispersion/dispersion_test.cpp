#include "dispersion/dispersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/text_case.h"
#include "units/units.h"

namespace xtalyx {
namespace {

// One entry of the real atomic data file: the ten reference numbers and its grid.
struct Entry {
    double pairs[10];
    GridRead status;
    std::vector<DispersionPoint> grid;
    std::vector<AbsorptionEdge> edges;
};

// Reads every entry of data/atomsf.dat the way its layout gives it: symbol and
// mass, nine coefficients, ten numbers, then the grid block and its edges.
std::map<std::string, Entry> readDataFile() {
    std::map<std::string, Entry> entries;
    std::ifstream file(XTALYX_ATOMSF);
    std::string word;
    while (file >> word && word != "H") {
    }
    while (file) {
        const std::string symbol = word;
        Entry entry{};
        double value = 0;
        file >> value; // mass
        for (int i = 0; i < 9; ++i) {
            file >> value;
        }
        for (double& pair : entry.pairs) {
            file >> pair;
        }
        EXPECT_TRUE(file) << symbol;
        entry.status = readDispersionGrid(file, entry.grid);
        EXPECT_NE(readAbsorptionEdges(file, entry.edges), EdgesRead::damaged) << symbol;
        entries[symbol] = entry;
        if (!(file >> word) || word[0] == '#') {
            break; // the notes after the last entry
        }
    }
    return entries;
}

const std::map<std::string, Entry>& dataFile() {
    static const std::map<std::string, Entry> entries = readDataFile();
    return entries;
}

std::string upper(std::string text) {
    return toUpperInPlace(text);
}

TEST(DispersionGrid, EveryEntryOfTheDataFileHasAGridFromOneToOneHundredKeV) {
    ASSERT_EQ(dataFile().size(), 98u);
    for (const auto& [symbol, entry] : dataFile()) {
        ASSERT_EQ(entry.status, GridRead::read) << symbol;
        EXPECT_EQ(entry.grid.front().energy, 1000.0) << symbol;
        EXPECT_EQ(entry.grid.back().energy, 100000.0) << symbol;
    }
}

// At the five reference lines the grid gives the ten numbers exactly, so that a
// report at those lines reads the same with and without the grid.
TEST(DispersionGrid, ReferenceLinesGiveTheFivePairsExactly) {
    // Cr-Kalfa1, Fe-Kalfa1, Cu-Kalfa1, Mo-Kalfa1, Ag-Kalfa1 [A]; the grid holds the
    // reference pairs at the energies of the dialogue's hc, 12398.518264025246 eV A.
    const double wavelengths[] = {2.28962, 1.93597, 1.540562, 0.7093, 0.559408};
    for (const auto& [symbol, entry] : dataFile()) {
        for (int line = 0; line < 5; ++line) {
            const DispersionLookup d =
                interpolateDispersion(entry.grid, 12398.518264025246 / wavelengths[line]);
            EXPECT_EQ(d.value.fPrime, entry.pairs[2 * line]) << symbol << " line " << line;
            EXPECT_EQ(d.value.fDoublePrime, entry.pairs[2 * line + 1])
                << symbol << " line " << line;
            EXPECT_FALSE(d.outsideGrid);
        }
    }
}

// The table holds f' and f'' of the file's sources (gemmi.cromer_liberman, or
// xraylib Fi/-Fii where the file takes Kissel's values) at random energies
// between 1 and 100 keV that are no grid points and more than 0.5 % from an
// edge, written by data/make_atomsf.py --reference.
TEST(DispersionGrid, InterpolationFollowsTheSourcesWithinTheirTolerance) {
    std::ifstream table(XTALYX_DISPERSION_REFERENCE);
    ASSERT_TRUE(table);
    std::string line;
    int rows = 0;
    std::map<std::string, int> elements;
    double worstFPrime = 0, worstFDoublePrime = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("symbol,", 0) == 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string symbol, energy, fPrime, fDoublePrime;
        std::getline(fields, symbol, ',');
        std::getline(fields, energy, ',');
        std::getline(fields, fPrime, ',');
        std::getline(fields, fDoublePrime, ',');
        const auto entry = dataFile().find(upper(symbol));
        ASSERT_NE(entry, dataFile().end()) << symbol;
        const DispersionLookup d = interpolateDispersion(entry->second.grid, std::stod(energy));
        const double want1 = std::stod(fPrime), want2 = std::stod(fDoublePrime);
        EXPECT_NEAR(d.value.fPrime, want1, 0.02) << symbol << " at " << energy << " eV";
        EXPECT_NEAR(d.value.fDoublePrime, want2, std::max(0.005 * std::fabs(want2), 0.002))
            << symbol << " at " << energy << " eV";
        EXPECT_FALSE(d.outsideGrid);
        worstFPrime = std::max(worstFPrime, std::fabs(d.value.fPrime - want1));
        worstFDoublePrime = std::max(worstFDoublePrime, std::fabs(d.value.fDoublePrime - want2) /
                                                            std::max(want2, 0.4));
        ++rows;
        ++elements[symbol];
    }
    EXPECT_GE(rows, 500);
    EXPECT_GE(elements.size(), 20u);
    RecordProperty("worst_fprime", std::to_string(worstFPrime));
    RecordProperty("worst_fdoubleprime_relative", std::to_string(worstFDoublePrime));
}

// The table holds f' and f'' of the file's sources 1, 2, 5, 10, 20 and 50 eV
// below and above every K and L3 edge from 1 to 100 keV: about the edge the
// file names (where Cromer-Liberman's f'' jumps, for Z <= 92) and about
// xraylib's EdgeEnergy where that differs, written by
// data/make_atomsf.py --edges. f' diverges logarithmically at each edge.
TEST(DispersionGrid, BesideEveryKAndL3EdgeTheGridFollowsTheSources) {
    std::ifstream table(XTALYX_EDGE_REFERENCE);
    ASSERT_TRUE(table);
    std::string line;
    int rows = 0;
    std::set<std::pair<std::string, std::string>> covered; // symbol, shell about the file's edge
    double worstFPrime = 0, worstFDoublePrime = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("symbol,", 0) == 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string field[9];
        for (std::string& f : field) {
            std::getline(fields, f, ',');
        }
        const std::string symbol = upper(field[0]), &shell = field[1], &about = field[2];
        const double edge = std::stod(field[3]), energy = std::stod(field[5]);
        const double want1 = std::stod(field[6]), want2 = std::stod(field[7]);
        const auto entry = dataFile().find(symbol);
        ASSERT_NE(entry, dataFile().end()) << symbol;
        if (about == "file") {
            const std::vector<AbsorptionEdge>& edges = entry->second.edges;
            EXPECT_TRUE(std::any_of(
                edges.begin(), edges.end(),
                [&](const AbsorptionEdge& e) { return e.shell == shell && e.energy == edge; }))
                << symbol << " " << shell << " " << edge << " eV: not an edge of the file";
            covered.insert({symbol, shell});
        }
        const DispersionLookup d = interpolateDispersion(entry->second.grid, energy);
        const std::string where = symbol + " " + shell + " (" + about + ") " + field[4] + " eV";
        EXPECT_NEAR(d.value.fPrime, want1, 0.05) << where;
        EXPECT_NEAR(d.value.fDoublePrime, want2, std::max(0.01 * std::fabs(want2), 0.005)) << where;
        EXPECT_FALSE(d.outsideGrid) << where;
        worstFPrime = std::max(worstFPrime, std::fabs(d.value.fPrime - want1));
        worstFDoublePrime = std::max(worstFDoublePrime, std::fabs(d.value.fDoublePrime - want2) /
                                                            std::max(want2, 0.5));
        ++rows;
    }
    // Every K and L3 edge the file names has its rows: the table is the file's.
    std::set<std::pair<std::string, std::string>> named;
    for (const auto& [symbol, entry] : dataFile()) {
        for (const AbsorptionEdge& edge : entry.edges) {
            if (edge.shell == "K" || edge.shell == "L3") {
                named.insert({symbol, edge.shell});
            }
        }
    }
    EXPECT_EQ(covered, named);
    EXPECT_GT(named.size(), 140u);                             // K of Na-Rn, L3 of Zn-Cf
    EXPECT_GE(rows, 12 * static_cast<int>(named.size()) - 20); // a few fall below 1 keV
    RecordProperty("worst_fprime", std::to_string(worstFPrime));
    RecordProperty("worst_fdoubleprime_relative", std::to_string(worstFDoublePrime));
}

// Gold's grid in the range where the Cromer-Liberman code is at fault: at
// 2384 eV Kissel gives f' = -33.8 (xraylib Fi(79, 2.384)) and Henke -36.6;
// the code gives -15.4.
TEST(DispersionGrid, GoldAboveItsM4EdgeTakesTheSoundSource) {
    const DispersionLookup d = interpolateDispersion(dataFile().at("AU").grid, 2384);
    EXPECT_NEAR(d.value.fPrime, -33.8, 0.1);
}

std::vector<DispersionPoint> threePoints() {
    return {{1000, -1.0, 4.0}, {2000, -2.0, 1.0}, {4000, -3.0, 0.0}};
}

TEST(InterpolateDispersion, BetweenPointsLinearInLogEnergyAndLogLogForFDoublePrime) {
    const DispersionLookup d = interpolateDispersion(threePoints(), std::sqrt(2.0) * 1000);
    EXPECT_DOUBLE_EQ(d.value.fPrime, -1.5);
    EXPECT_DOUBLE_EQ(d.value.fDoublePrime, 2.0); // geometric mean of 4 and 1
    EXPECT_FALSE(d.outsideGrid);
    // f'' = 0 at one end: linear in ln E
    const DispersionLookup z = interpolateDispersion(threePoints(), std::sqrt(8.0) * 1000);
    EXPECT_DOUBLE_EQ(z.value.fDoublePrime, 0.5);
}

TEST(InterpolateDispersion, AtPointsTheirValuesAndOutsideTheEndValuesFlagged) {
    const struct {
        double energy;
        double fPrime, fDoublePrime;
        bool outside;
    } cases[] = {
        {1000, -1.0, 4.0, false}, {2000, -2.0, 1.0, false},
        {4000, -3.0, 0.0, false}, {999.9, -1.0, 4.0, true},
        {50, -1.0, 4.0, true},    {4000.1, -3.0, 0.0, true},
        {1e9, -3.0, 0.0, true},   {std::numeric_limits<double>::quiet_NaN(), -1.0, 4.0, true},
    };
    for (const auto& c : cases) {
        const DispersionLookup d = interpolateDispersion(threePoints(), c.energy);
        EXPECT_EQ(d.value.fPrime, c.fPrime) << c.energy;
        EXPECT_EQ(d.value.fDoublePrime, c.fDoublePrime) << c.energy;
        EXPECT_EQ(d.outsideGrid, c.outside) << c.energy;
    }
}

// The text after the tenth number of an entry.
GridRead parse(const std::string& text, std::vector<DispersionPoint>& grid, std::string& next) {
    std::istringstream in(text);
    const GridRead result = readDispersionGrid(in, grid);
    next.clear();
    if (result != GridRead::damaged) {
        in >> next;
    }
    return result;
}

// Whatever follows the tenth number of a classic entry is passed over; only the
// marker line begins a grid.
TEST(ReadDispersionGrid, NoMarkerNoGridAndTheNextWordLeftUnread) {
    for (const char* text : {
             "\nFE 55.845\n",
             "  \n\nB 10.8\n",
             "\n# note\nC 12\n",
             "\n",
             "",
             "\n-- comment: the next entry is iron\nFE 55.845\n", // a classic note line
             "\n-1.5 a note that begins like a number\n",
             "\n  3\n  1000 -1 4  2000 -2 1  4000 -3 0\n", // a bare count is no grid
             "\n#grid: 2\n 1000 -1 4 2000 -2 1\n",         // not the marker's text
             "\n# gridded values follow\n",
             "\n#",
             "\n# grid",
         }) {
        std::vector<DispersionPoint> grid;
        std::string next;
        EXPECT_EQ(parse(text, grid, next), GridRead::absent) << text;
        EXPECT_TRUE(grid.empty());
        std::istringstream expected(text);
        std::string first;
        expected >> first;
        EXPECT_EQ(next, first) << text;
    }
}

TEST(ReadDispersionGrid, GoodGridOverSeveralLinesThenTheNextEntry) {
    std::vector<DispersionPoint> grid;
    std::string next;
    ASSERT_EQ(parse("\n# grid:\n  3\n  1000 -1 4  2000 -2 1\n  4000 -3 0\nB 10.811\n", grid, next),
              GridRead::read);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[1].energy, 2000);
    EXPECT_EQ(grid[1].fPrime, -2);
    EXPECT_EQ(grid[2].fDoublePrime, 0);
    EXPECT_EQ(next, "B");
    // the count on the marker's line; last entry of the file, no line end
    ASSERT_EQ(parse(" # grid: 2\n 1e3 0.5 1.5e-3 1e5 0 2e-5", grid, next), GridRead::read);
    EXPECT_EQ(grid[1].fDoublePrime, 2e-5);
}

TEST(ReadDispersionGrid, DamagedGridsAfterTheMarkerAreTold) {
    const char* cases[] = {
        "\n# grid:\nB 10.8\n",                            // no count
        "\n# grid:\n 3\n 1000 -1 4 2000 -2 1\nB 10.8\n",  // too few points: the symbol is no number
        "\n# grid:\n 3\n 1000 -1 4 2000 x 1 4000 -3 0\n", // a value that is no number
        "\n# grid:\n 1\n 1000 -1 4\n",                    // a single point
        "\n# grid:\n 0\n",                                // no points
        "\n# grid:\n -2\n 1000 -1 4 2000 -2 1\n",         // negative count
        "\n# grid:\n 2.5\n 1000 -1 4 2000 -2 1\n",        // count not whole
        "\n# grid:\n 2\n 2000 -1 4 1000 -2 1\n",          // energies not ascending
        "\n# grid:\n 2\n 1000 -1 4 1000 -2 1\n",          // a repeated energy
        "\n# grid:\n 2\n 0 -1 4 1000 -2 1\n",             // energy not positive
        "\n# grid:\n 2\n 1000 -1 4 2000 -2 1 3000\n",     // the last line goes on
        "\n# grid:\n 2\n 1000 -1 4 2000 -2 inf\n",        // not finite
        "\n# grid:\n 2\n 1000 -1 4 2000 -2",              // ends inside a triplet
        "\n# grid:\n 9999999\n 1000 -1 4 2000 -2 1\n",    // absurd count
        "\n# grid:",                                      // the file ends at the marker
    };
    for (const char* text : cases) {
        std::vector<DispersionPoint> grid;
        std::string next;
        EXPECT_EQ(parse(text, grid, next), GridRead::damaged) << text;
        EXPECT_TRUE(grid.empty()) << text;
    }
}

// Every edge line names edges that the grid has points beside, 0.1 eV below and
// above (written to 0.001 eV, as the edge is), with no point between.
TEST(AbsorptionEdges, EachNamedEdgeLiesBetweenTwoGridPointsCloseBesideIt) {
    std::size_t named = 0;
    for (const auto& [symbol, entry] : dataFile()) {
        for (const AbsorptionEdge& edge : entry.edges) {
            ++named;
            const auto above =
                std::upper_bound(entry.grid.begin(), entry.grid.end(), edge.energy,
                                 [](double e, const DispersionPoint& p) { return e < p.energy; });
            ASSERT_TRUE(above != entry.grid.begin() && above != entry.grid.end()) << symbol;
            EXPECT_NEAR(edge.energy - (above - 1)->energy, 0.1, 1e-6)
                << symbol << " " << edge.shell;
            EXPECT_NEAR(above->energy - edge.energy, 0.1, 1e-6) << symbol << " " << edge.shell;
        }
    }
    EXPECT_GT(named, 500u);
    // Gold: its L and K edges (J. A. Bearden & A. F. Burr, Rev. Mod. Phys. 39 (1967)
    // 125: L3 11.9187, L2 13.7336, L1 14.3528, K 80.725 keV).
    const std::vector<AbsorptionEdge>& gold = dataFile().at("AU").edges;
    ASSERT_GE(gold.size(), 4u);
    const AbsorptionEdge* l3 = &gold[gold.size() - 4];
    EXPECT_EQ(l3[0].shell, "L3");
    EXPECT_NEAR(l3[0].energy, 11919, 1);
    EXPECT_EQ(l3[1].shell, "L2");
    EXPECT_NEAR(l3[1].energy, 13734, 1);
    EXPECT_EQ(l3[2].shell, "L1");
    EXPECT_NEAR(l3[2].energy, 14353, 1);
    EXPECT_EQ(l3[3].shell, "K");
    EXPECT_NEAR(l3[3].energy, 80725, 1);
}

EdgesRead parseEdges(const std::string& text, std::vector<AbsorptionEdge>& edges,
                     std::string& next) {
    std::istringstream in(text);
    const EdgesRead result = readAbsorptionEdges(in, edges);
    next.clear();
    in >> next;
    return result;
}

TEST(ReadAbsorptionEdges, AnEdgeLineOrNone) {
    std::vector<AbsorptionEdge> edges;
    std::string next;
    ASSERT_EQ(parseEdges("\n# edges [eV]: L3 11918.7  L2 13733.6\nHG 200.59\n", edges, next),
              EdgesRead::read);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].shell, "L3");
    EXPECT_EQ(edges[1].energy, 13733.6);
    EXPECT_EQ(next, "HG");
    edges.clear();
    EXPECT_EQ(parseEdges("\nHG 200.59\n", edges, next), EdgesRead::absent);
    EXPECT_EQ(next, "HG");
    EXPECT_EQ(parseEdges("", edges, next), EdgesRead::absent);
    EXPECT_EQ(parseEdges("\n# a note\nHG 200.59\n", edges, next), EdgesRead::absent);
    EXPECT_EQ(next, "HG");
    EXPECT_TRUE(edges.empty());
}

TEST(ReadAbsorptionEdges, DamagedLinesAreTold) {
    const char* cases[] = {
        "# edges [eV]:\n",                   // no edge
        "# edges [eV]: K\n",                 // no energy
        "# edges [eV]: K x\n",               // no number
        "# edges [eV]: K -5\n",              // not positive
        "# edges [eV]: L1 14352 L3 11918\n", // not ascending
        "# edges [eV]: K inf\n",             // not finite
    };
    for (const char* text : cases) {
        std::vector<AbsorptionEdge> edges;
        std::string next;
        EXPECT_EQ(parseEdges(text, edges, next), EdgesRead::damaged) << text;
        EXPECT_TRUE(edges.empty()) << text;
    }
}

} // namespace
} // namespace xtalyx
