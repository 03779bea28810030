#include <gemmi/cif.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "structure/cif.h"
#include "structure/library.h"

using namespace xtalyx;

namespace {

const std::string LIBRARY = XTALYX_CRYSTAL_LIBRARY;

// _exptl_crystal_density_meas of a library file, read as text, not through
// the CIF reader under test.
double measuredDensity(const std::string& name) {
    std::ifstream in(LIBRARY + "/" + name + ".cif");
    std::string word;
    while (in >> word) {
        if (word == "_exptl_crystal_density_meas") {
            double value = 0;
            in >> value;
            return value;
        }
    }
    return 0;
}

} // namespace

// Atoms in the cell = Z times the formula unit (Z from the structure type:
// diamond and zinc blende 8, rock salt 8, fluorite 12, perovskite 5, corundum
// in hexagonal axes 6 Al2O3, alpha-quartz 3 SiO2, wurtzite 2, rutile 2 TiO2,
// fcc 4, bcc 2, hcp 2, graphite 4).
TEST(CrystalLibrary, EveryEntryLoadsWithItsDensityAndAtomCount) {
    const std::pair<const char*, size_t> counts[] = {
        {"Si", 8},     {"Ge", 8},       {"diamond", 8}, {"GaAs", 8},  {"GaP", 8},   {"GaSb", 8},
        {"InP", 8},    {"InAs", 8},     {"InSb", 8},    {"AlAs", 8},  {"SiC", 8},   {"LiF", 8},
        {"NaCl", 8},   {"KCl", 8},      {"MgO", 8},     {"CaF2", 12}, {"BaF2", 12}, {"SrTiO3", 5},
        {"Al2O3", 30}, {"SiO2", 9},     {"ZnO", 4},     {"GaN", 4},   {"AlN", 4},   {"TiO2", 6},
        {"Cu", 4},     {"Al", 4},       {"Ni", 4},      {"Au", 4},    {"W", 2},     {"Mo", 2},
        {"Be", 2},     {"graphite", 4},
    };
    const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(LIBRARY);
    ASSERT_TRUE(library.ok()) << library.error();
    ASSERT_EQ(library->size(), sizeof counts / sizeof *counts);
    for (const auto& [name, count] : counts) {
        const Outcome<Structure> s = loadCrystal(LIBRARY, name);
        ASSERT_TRUE(s.ok()) << name << ": " << s.error();
        EXPECT_EQ(s->name, name);
        EXPECT_EQ(s->libraryEntry, name);
        // Every entry states the temperatures of its cell and of its B (room temperature).
        ASSERT_TRUE(s->cellTemperature && s->displacementTemperature) << name;
        EXPECT_NEAR(*s->cellTemperature, 296, 5) << name;
        EXPECT_NEAR(*s->displacementTemperature, 296, 5) << name;
        EXPECT_EQ(s->cellAtoms.size(), count) << name;
        EXPECT_TRUE(s->notes.empty()) << name;
        const double literature = measuredDensity(name);
        ASSERT_GT(literature, 0) << name;
        EXPECT_NEAR(density(*s), literature, 0.01 * literature) << name;
        for (const Site& site : s->sites) {
            EXPECT_GT(site.bIso, 0) << name << " " << site.label;
        }
    }
}

// The index lists each crystal as its CIF gives it, so that the listing of
// the library reads no CIF: the content, group, number, cell, its temperature
// and density of the listing are those of the structure read from the file. A
// line without a listing, or with a damaged one, is still an entry, read from
// its CIF.
TEST(CrystalLibrary, TheIndexListsWhatEachCifGives) {
    const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(LIBRARY);
    ASSERT_TRUE(library.ok());
    for (const LibraryEntry& entry : *library) {
        const std::optional<LibraryListing> listing = listingOf(entry);
        ASSERT_TRUE(listing) << entry.name;
        const Outcome<Structure> s = loadEntry(LIBRARY, entry);
        ASSERT_TRUE(s.ok()) << entry.name;
        const LibraryListing& l = *listing;
        EXPECT_EQ(l.formula, chemicalFormula(s->cellAtoms)) << entry.name;
        EXPECT_EQ(l.spaceGroup, s->spaceGroup.hermannMauguin) << entry.name;
        EXPECT_EQ(l.spaceGroupNumber, s->spaceGroup.number) << entry.name;
        const double listed[6] = {l.cell.a,     l.cell.b,    l.cell.c,
                                  l.cell.alpha, l.cell.beta, l.cell.gamma};
        const double read[6] = {s->cell.a,     s->cell.b,    s->cell.c,
                                s->cell.alpha, s->cell.beta, s->cell.gamma};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(listed[i], read[i]) << entry.name << " " << i;
        }
        EXPECT_EQ(l.cellTemperature, s->cellTemperature) << entry.name;
        ASSERT_TRUE(listingDensity(l)) << entry.name;
        EXPECT_NEAR(*listingDensity(l) / density(*s), 1, 1e-12) << entry.name;
    }
    const std::string work = testing::TempDir() + "listing_index";
    std::filesystem::create_directories(work);
    std::ofstream(work + "/index") << "Si silicon\n"
                                      "Ge germanium | Ge8 | F d -3 m:1 | 227 | 5.6579 5.6579\n"
                                      "C diamond | C8 | F d -3 m:1 | 227 | 3.5 3.5 3.5 90 90 90\n"
                                      "Cu | Cu4 | F m -3 m | 225 | 3.6 3.6 3.6 90 90 90 | 80\n"
                                      "Al | Al4 | F m -3 m | 225 | 4 4 4 90 90 90 | warm\n";
    const Outcome<std::vector<LibraryEntry>> typed = crystalLibrary(work);
    ASSERT_TRUE(typed.ok() && typed->size() == 5);
    EXPECT_FALSE(listingOf((*typed)[0]));
    EXPECT_FALSE(listingOf((*typed)[1])); // a cell of two numbers
    EXPECT_EQ((*typed)[1].aliases, std::vector<std::string>{"germanium"});
    ASSERT_TRUE(listingOf((*typed)[2]));
    EXPECT_EQ((*typed)[2].aliases, std::vector<std::string>{"diamond"});
    EXPECT_EQ(listingOf((*typed)[2])->spaceGroupNumber, 227);
    EXPECT_FALSE(listingOf((*typed)[2])->cellTemperature); // an index without temperatures
    ASSERT_TRUE(listingOf((*typed)[3]));
    EXPECT_EQ(listingOf((*typed)[3])->cellTemperature, 80.0);
    EXPECT_FALSE(listingOf((*typed)[4])); // a temperature that is no number
}

TEST(CrystalLibrary, NamesAndAliasesInAnyCase) {
    const std::pair<const char*, const char*> names[] = {
        {"si", "Si"},         {"GAAS", "GaAs"},  {"sapphire", "Al2O3"}, {"al2o3", "Al2O3"},
        {"Quartz", "SiO2"},   {"SiO2", "SiO2"},  {"3C-SiC", "SiC"},     {"C", "diamond"},
        {" rutile ", "TiO2"}, {"tungsten", "W"},
    };
    for (const auto& [typed, entry] : names) {
        const Outcome<Structure> s = loadCrystal(LIBRARY, typed);
        ASSERT_TRUE(s.ok()) << typed << ": " << s.error();
        EXPECT_EQ(s->name, entry) << typed;
    }
    const Outcome<Structure> none = loadCrystal(LIBRARY, "unobtainium");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "the crystal library has no 'unobtainium'");
    const Outcome<Structure> nowhere = loadCrystal("/nonexistent", "Si");
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error(), "/nonexistent/index: cannot open the file");
}

TEST(CrystalLibrary, SettingsOfTheNonCubicEntries) {
    const struct {
        const char* name;
        int number;
        const char* symbol;
        CrystalSystem system;
    } cases[] = {
        {"Al2O3", 167, "R -3 c:H", CrystalSystem::Hexagonal},
        {"SiO2", 154, "P 32 2 1", CrystalSystem::Hexagonal},
        {"ZnO", 186, "P 63 m c", CrystalSystem::Hexagonal},
        {"TiO2", 136, "P 42/m n m", CrystalSystem::Tetragonal},
        {"Be", 194, "P 63/m m c", CrystalSystem::Hexagonal},
        {"SrTiO3", 221, "P m -3 m", CrystalSystem::Cubic},
    };
    for (const auto& c : cases) {
        const Outcome<Structure> s = loadCrystal(LIBRARY, c.name);
        ASSERT_TRUE(s.ok()) << c.name;
        EXPECT_EQ(s->spaceGroup.number, c.number) << c.name;
        EXPECT_EQ(s->spaceGroup.hermannMauguin, c.symbol) << c.name;
        EXPECT_EQ(s->system, c.system) << c.name;
    }
}

// Atoms of the cell from python3-gemmi, sorted by element and position:
//   st = gemmi.read_small_structure('data/crystals/<name>.cif')
//   [(s.element.name, s.fract.x % 1, s.fract.y % 1, s.fract.z % 1)
//    for s in st.get_all_unit_cell_sites()]
TEST(CrystalLibrary, CellAtomsAsGemmiExpandsThem) {
    using Atom = std::tuple<std::string, double, double, double>;
    const std::pair<const char*, std::vector<Atom>> cases[] = {
        {"SiO2",
         {{"O", 0.146600, 0.733100, 0.547567},
          {"O", 0.266900, 0.413500, 0.214233},
          {"O", 0.413500, 0.266900, 0.785767},
          {"O", 0.586500, 0.853400, 0.880900},
          {"O", 0.733100, 0.146600, 0.452433},
          {"O", 0.853400, 0.586500, 0.119100},
          {"Si", 0.000000, 0.469700, 0.333333},
          {"Si", 0.469700, 0.000000, 0.666667},
          {"Si", 0.530300, 0.530300, 0.000000}}},
        {"TiO2",
         {{"O", 0.195220, 0.804780, 0.500000},
          {"O", 0.304780, 0.304780, 0.000000},
          {"O", 0.695220, 0.695220, 0.000000},
          {"O", 0.804780, 0.195220, 0.500000},
          {"Ti", 0.000000, 0.000000, 0.000000},
          {"Ti", 0.500000, 0.500000, 0.500000}}},
        {"graphite",
         {{"C", 0.000000, 0.000000, 0.250000},
          {"C", 0.000000, 0.000000, 0.750000},
          {"C", 0.333333, 0.666667, 0.250000},
          {"C", 0.666667, 0.333333, 0.750000}}},
        {"ZnO",
         {{"O", 0.333333, 0.666667, 0.381900},
          {"O", 0.666667, 0.333333, 0.881900},
          {"Zn", 0.333333, 0.666667, 0.000000},
          {"Zn", 0.666667, 0.333333, 0.500000}}},
        {"Al2O3", {{"Al", 0.000000, 0.000000, 0.147840}, {"Al", 0.000000, 0.000000, 0.352160},
                   {"Al", 0.000000, 0.000000, 0.647840}, {"Al", 0.000000, 0.000000, 0.852160},
                   {"Al", 0.333333, 0.666667, 0.018827}, {"Al", 0.333333, 0.666667, 0.314507},
                   {"Al", 0.333333, 0.666667, 0.518827}, {"Al", 0.333333, 0.666667, 0.814507},
                   {"Al", 0.666667, 0.333333, 0.185493}, {"Al", 0.666667, 0.333333, 0.481173},
                   {"Al", 0.666667, 0.333333, 0.685493}, {"Al", 0.666667, 0.333333, 0.981173},
                   {"O", 0.000000, 0.306240, 0.250000},  {"O", 0.000000, 0.693760, 0.750000},
                   {"O", 0.027093, 0.360427, 0.916667},  {"O", 0.027093, 0.666667, 0.416667},
                   {"O", 0.306240, 0.000000, 0.250000},  {"O", 0.306240, 0.306240, 0.750000},
                   {"O", 0.333333, 0.360427, 0.416667},  {"O", 0.333333, 0.972907, 0.916667},
                   {"O", 0.360427, 0.027093, 0.583333},  {"O", 0.360427, 0.333333, 0.083333},
                   {"O", 0.639573, 0.666667, 0.916667},  {"O", 0.639573, 0.972907, 0.416667},
                   {"O", 0.666667, 0.027093, 0.083333},  {"O", 0.666667, 0.639573, 0.583333},
                   {"O", 0.693760, 0.000000, 0.750000},  {"O", 0.693760, 0.693760, 0.250000},
                   {"O", 0.972907, 0.333333, 0.583333},  {"O", 0.972907, 0.639573, 0.083333}}},
    };
    for (const auto& [name, expected] : cases) {
        const Outcome<Structure> s = loadCrystal(LIBRARY, name);
        ASSERT_TRUE(s.ok()) << name;
        std::vector<Atom> atoms;
        for (const Site& a : s->cellAtoms) {
            atoms.emplace_back(a.element, a.x, a.y, a.z);
        }
        // Sorted as gemmi's list, positions compared to its six decimals.
        std::sort(atoms.begin(), atoms.end(), [](const Atom& p, const Atom& q) {
            auto rounded = [](const Atom& t) {
                return std::make_tuple(std::get<0>(t), std::round(std::get<1>(t) * 1e6),
                                       std::round(std::get<2>(t) * 1e6),
                                       std::round(std::get<3>(t) * 1e6));
            };
            return rounded(p) < rounded(q);
        });
        ASSERT_EQ(atoms.size(), expected.size()) << name;
        for (size_t i = 0; i < atoms.size(); ++i) {
            EXPECT_EQ(std::get<0>(atoms[i]), std::get<0>(expected[i])) << name << " " << i;
            EXPECT_NEAR(std::get<1>(atoms[i]), std::get<1>(expected[i]), 1e-6) << name << " " << i;
            EXPECT_NEAR(std::get<2>(atoms[i]), std::get<2>(expected[i]), 1e-6) << name << " " << i;
            EXPECT_NEAR(std::get<3>(atoms[i]), std::get<3>(expected[i]), 1e-6) << name << " " << i;
        }
    }
}

// The library gives each group by its Hall symbol, which names the
// operations without a search through gemmi's table; the Hermann-Mauguin
// symbol with its setting and the number beside it must name the same group
// (every operation of the cell the same). Operations listed in a file decide
// over a Hall symbol of another setting beside them.
TEST(CrystalLibrary, HallSymbolsAgreeWithTheOperations) {
    const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(LIBRARY);
    ASSERT_TRUE(library.ok());
    const auto operations = [](const SpaceGroup& g) {
        std::vector<std::string> texts;
        for (const SymmetryOperation& op : cellOperations(g)) {
            texts.push_back(operationText(op));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    for (const LibraryEntry& entry : *library) {
        gemmi::cif::Document document = gemmi::cif::read_file(LIBRARY + "/" + entry.name + ".cif");
        gemmi::cif::Block& block = document.blocks.at(0);
        EXPECT_FALSE(block.find_values("_space_group_symop_operation_xyz")) << entry.name;
        const std::string hall = gemmi::cif::as_string(*block.find_value("_space_group_name_Hall"));
        const std::string symbol =
            gemmi::cif::as_string(*block.find_value("_space_group_name_H-M_alt"));
        const Outcome<SpaceGroup> byHall = spaceGroupByHall(hall);
        const Outcome<SpaceGroup> bySymbol = spaceGroupByName(symbol);
        ASSERT_TRUE(byHall.ok() && bySymbol.ok()) << entry.name;
        EXPECT_EQ(operations(*byHall), operations(*bySymbol)) << entry.name;
        EXPECT_EQ(std::to_string(byHall->number),
                  gemmi::cif::as_string(*block.find_value("_space_group_IT_number")))
            << entry.name;
        const Outcome<Structure> s = loadEntry(LIBRARY, entry);
        ASSERT_TRUE(s.ok()) << entry.name;
        EXPECT_EQ(s->spaceGroup.hall, hall) << entry.name;
    }
    std::vector<std::string> originOne;
    for (const SymmetryOperation& op : cellOperations(*lookUpSpaceGroup("F d -3 m:1"))) {
        originOne.push_back(operationText(op));
    }
    const Outcome<SpaceGroup> g = spaceGroupFromOperations(originOne, "-F 4vw 2vw 3");
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->hermannMauguin, "F d -3 m:1");
}

// CODATA 2018: a(Si) = 5.431020511 Angstrom at 22.5 C.
TEST(CrystalLibrary, SiliconCellIsCodataAtItsTemperature) {
    const Outcome<Structure> si = loadCrystal(LIBRARY, "silicon");
    ASSERT_TRUE(si.ok()) << si.error();
    EXPECT_EQ(si->cell.a, 5.431020511);
    EXPECT_EQ(*si->cellTemperature, 295.65);
}
