#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "elements/elements.h"
#include "elements/ions.h"
#include "elements/scattering.h"

using namespace xtalyx;

namespace {

const char* const DATA = XTALYX_SOURCE_DIR "/data/atomsf.dat";

// f0 from the data file's coefficients against gemmi's own IT92 table:
// gemmi.Element("Si").it92.calculate_sf(s * s) (python3-gemmi 0.5.7).
TEST(Elements, ScatteringFactorAgainstGemmi) {
    const struct {
        const char* symbol;
        double s, f0;
    } cases[] = {{"SI", 0.0, 13.9976},
                 {"SI", 0.25, 8.860953885917889},
                 {"FE", 0.5, 11.505687515802265},
                 {"O", 0.1, 7.245515132968633}};
    for (const auto& c : cases) {
        const auto element = lookUpElement(DATA, c.symbol);
        ASSERT_TRUE(element.ok()) << c.symbol;
        EXPECT_NEAR(scatteringFactor(*element, c.s), c.f0, 1e-9) << c.symbol << " " << c.s;
    }
}

TEST(Elements, RecordAndErrors) {
    const auto si = lookUpElement(DATA, "SI");
    ASSERT_TRUE(si.ok());
    EXPECT_EQ(si->electrons, 14);
    EXPECT_EQ(si->mass, 28.0855);
    EXPECT_EQ(si->reference[2].fPrime, 0.2547); // Cu-Kalfa1 pair
    EXPECT_EQ(dispersionAt(*si, 1.540562, 12398.518264025246 / 1.540562).value.fDoublePrime,
              0.3302);
    EXPECT_EQ(lookUpElement(DATA, "Si").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpElement(DATA, "XX").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpElement("/nonexistent/atomsf.dat", "SI").error(), LookupError::CannotOpen);
}

// After the tenth number of an entry only the marker line "# grid:" begins a
// grid; whatever else follows is passed over, as the classic layout has it.
TEST(Elements, NotesAfterAnEntryArePassedOverAndOnlyAMarkedGridIsRead) {
    const std::string path =
        testing::TempDir() + "elements_test_" + std::to_string(getpid()) + ".dat";
    std::ofstream(path) << "H 1\n 1 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0 0 0\n"
                           "SI 28\n 6 3 2 1.5 2.4 32 0.6 81 3\n 1 2 3 4 5 6 7 8 9 10\n"
                           "-- comment: the next entry is germanium\n"
                           "GE 72.6\n 16 2.5 6.7 0.55 3.5 10 1.8 70 2.1\n 1 2 3 4 5 6 7 8 9 10\n"
                           "# grid:\n 3\n 10000 -2.5 0.5  11100 -7.5 0.45  11105 -7.4 3.9\n"
                           "# edges [eV]: K 11102.5\n"
                           "C 12\n 2 0 1 0 1 0 1 0 1\n 1 2 3 4 5 6 7 8 9 10\n"
                           "  2\n  1000 0.1 0.2  100000 0.3 0.4\n" // no marker: no grid
                           "O 16\n 3 13 2.5 5.7 1.5 0.3 0.8 32 0.2\n 1 2 3 4 5 6 7 8 9 10\n"
                           "# grid:\n 2\n 1000 0.1 0.2  100000 zero 0.0001\n"
                           "N -14\n 2 0 1 0 1 0 1 0 1\n 1 2 3 4 5 6 7 8 9 10\n"; // no mass < 0
    const struct {
        const char* symbol;
        bool ok;
        std::size_t gridPoints, edges;
    } cases[] = {{"SI", true, 0, 0},
                 {"GE", true, 3, 1},
                 {"C", true, 0, 0},
                 {"O", false, 0, 0},
                 {"N", false, 0, 0}};
    for (const auto& c : cases) {
        const auto element = lookUpElement(path, c.symbol);
        ASSERT_EQ(element.ok(), c.ok) << c.symbol;
        if (!c.ok) {
            EXPECT_EQ(element.error(), LookupError::BadData) << c.symbol;
            continue;
        }
        EXPECT_EQ(element->reference[4].fDoublePrime, 10) << c.symbol;
        EXPECT_EQ(element->grid.size(), c.gridPoints) << c.symbol;
        EXPECT_EQ(element->edges.size(), c.edges) << c.symbol;
    }
    std::remove(path.c_str());
}

// The header's line naming the source of f' and f'': only before the first entry.
TEST(Elements, DispersionSourceFromTheHeader) {
    const std::string dir = testing::TempDir() + "source_" + std::to_string(getpid());
    const std::string named = dir + "-named.dat", unnamed = dir + "-unnamed.dat";
    std::ofstream(named) << "# a data file\n# f' f'' source:  Henke (1993) \nH 1\n";
    std::ofstream(unnamed) << "# a data file\nH 1\n 1 0 0 0 0 0 0 0 0\n"
                              "# f' f'' source: not in the header\n";
    EXPECT_EQ(dispersionSource(named), "Henke (1993)");
    EXPECT_EQ(dispersionSource(unnamed), "");
    EXPECT_EQ(dispersionSource(testing::TempDir()), ""); // a directory
    EXPECT_NE(dispersionSource(DATA).find("Cromer-Liberman"), std::string::npos);
    std::remove(named.c_str());
    std::remove(unnamed.c_str());
}

// La3+ of International Tables Vol. C (1995) Table 6.1.1.4: a1 20.2489
// b1 2.9207 a2 19.3763 b2 0.250698 a3 11.6323 b3 17.8211 a4 0.336048
// b4 54.9453 c 2.4086; its f0(0) is 57 - 3 = 54 electrons to 0.01.
TEST(Ions, CoefficientsOfTheTableAndWhatItLacks) {
    const std::string ions = XTALYX_SOURCE_DIR "/data/ions.dat";
    EXPECT_EQ(ionSymbol("La", 3), "LA3+");
    EXPECT_EQ(ionSymbol("O", -2), "O2-");
    EXPECT_EQ(ionSymbol("Cl", -1), "CL1-");
    EXPECT_EQ(ionDataBeside("/usr/share/xtalyx/atomsf.dat"), "/usr/share/xtalyx/ions.dat");
    EXPECT_EQ(ionDataBeside("atomsf.dat"), "ions.dat");
    const auto la = lookUpIon(ions, "LA3+");
    ASSERT_TRUE(la.ok());
    const double expected[9] = {20.2489, 2.9207,   19.3763, 0.250698, 11.6323,
                                17.8211, 0.336048, 54.9453, 2.4086};
    double sum = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ((*la)[static_cast<size_t>(i)], expected[i]) << i;
        sum += i % 2 == 0 ? expected[i] : 0;
    }
    EXPECT_NEAR(sum, 54, 0.01);
    // O2- is no entry of the International Tables; the neutral atom is no ion.
    EXPECT_EQ(lookUpIon(ions, "O2-").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpIon(ions, "SI").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpIon("/nonexistent/ions.dat", "LA3+").error(), LookupError::CannotOpen);
}

// Cu at 8047.8 eV from each source, as its library gives it: gemmi 0.5.7
// cromer_liberman (-1.9621, 0.58883), xraydb 4.4.7 f1_chantler, f2_chantler
// (-1.9933, 0.58282), xraylib 4.0.0 Fi, -Fii (-2.0071, 0.60453),
// periodictable 1.6.0 scattering_factors less Z (-1.9745, 0.60769); within what
// the grids promise (0.02 electrons, 0.5 %).
TEST(TakeFPrime, EachSourceGivesItsOwnValuesAndEdges) {
    const auto cu = lookUpElement(DATA, "CU");
    ASSERT_TRUE(cu.ok());
    const struct {
        FPrimeSource source;
        double fPrime, fDoublePrime;
    } cases[] = {{FPrimeSource::CromerLiberman, -1.9621, 0.58883},
                 {FPrimeSource::Chantler, -1.9933, 0.58282},
                 {FPrimeSource::Kissel, -2.0071, 0.60453},
                 {FPrimeSource::Henke, -1.9745, 0.60769}};
    for (const auto& c : cases) {
        const auto taken = takeFPrime(*cu, {c.source, {}}, DATA);
        ASSERT_TRUE(taken.ok()) << taken.error().message;
        EXPECT_EQ(taken->fprime.source, c.source);
        EXPECT_FALSE(taken->fprime.table);
        const DispersionLookup d = dispersionAt(*taken, 12398.419843320026 / 8047.8, 8047.8);
        EXPECT_NEAR(d.value.fPrime, c.fPrime, 0.02) << fPrimeSourceWord(c.source);
        EXPECT_NEAR(d.value.fDoublePrime, c.fDoublePrime, 0.005 * c.fDoublePrime)
            << fPrimeSourceWord(c.source);
        EXPECT_FALSE(d.outsideGrid || d.noData || d.fromUserTable);
        // the K edge as the source has it, within 1 eV of 8979.0 (Bearden & Burr 1967)
        ASSERT_FALSE(taken->edges.empty());
        EXPECT_EQ(taken->edges.back().shell, "K");
        EXPECT_NEAR(taken->edges.back().energy, 8979.0, 1.0);
    }
    // Cromer-Liberman's are the record's own
    EXPECT_EQ(takeFPrime(*cu, {}, DATA)->grid.size(), cu->grid.size());
}

TEST(TakeFPrime, UserTableWithinItsEnergiesTheSourceBeyond) {
    const std::string path =
        testing::TempDir() + "elements_test_cu_" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "# energy f' f''\n8900 -4.1 0.49\n8979 -9.5 2.1\n9100 -5.0 3.9\n";
    const auto cu = lookUpElement(DATA, "CU");
    ASSERT_TRUE(cu.ok());
    const auto chantler = takeFPrime(*cu, {FPrimeSource::Chantler, {}}, DATA);
    const auto mine =
        takeFPrime(*cu, {FPrimeSource::Chantler, {{"Ge", "/nonexistent"}, {"cu", path}}}, DATA);
    ASSERT_TRUE(chantler.ok() && mine.ok()) << mine.error().message;
    ASSERT_TRUE(mine->fprime.table);
    const struct {
        double energy;
        bool fromTable;
        std::size_t nearEdges; // Cu K within 1 %
        const char* note;      // after "f' f'' of Cu from "
    } cases[] = {
        {8979, true, 0, "PATH"},
        {8900, true, 0, "PATH"},
        {9100, true, 0, "PATH"},
        {8890, false, 1, "Chantler: 8890 eV is outside PATH (8900-9100 eV)"},
        {8000, false, 0, "Chantler: 8000 eV is outside PATH (8900-9100 eV)"},
        {9100.5, false, 0, "Chantler: 9100.5 eV is outside PATH (8900-9100 eV)"},
    };
    for (const auto& c : cases) {
        const DispersionLookup d = dispersionAt(*mine, 12398.419843320026 / c.energy, c.energy);
        EXPECT_EQ(d.fromUserTable, c.fromTable) << c.energy;
        if (!c.fromTable) { // the source's values
            const DispersionLookup s =
                dispersionAt(*chantler, 12398.419843320026 / c.energy, c.energy);
            EXPECT_EQ(d.value.fPrime, s.value.fPrime) << c.energy;
            EXPECT_EQ(d.value.fDoublePrime, s.value.fDoublePrime) << c.energy;
        }
        std::vector<NearEdge> near;
        addEdgesNear(*mine, "Cu", c.energy, near);
        EXPECT_EQ(near.size(), c.nearEdges) << c.energy;
        std::string note = c.note;
        note.replace(note.find("PATH"), 4, path);
        EXPECT_EQ(userTableNote(*mine, "Cu", c.energy), "f' f'' of Cu from " + note);
    }
    const DispersionLookup edge = dispersionAt(*mine, 12398.419843320026 / 8979, 8979);
    EXPECT_EQ(edge.value.fPrime, -9.5);
    EXPECT_EQ(edge.value.fDoublePrime, 2.1);
    const DispersionLookup between = dispersionAt(*mine, 12398.419843320026 / 9000, 9000);
    EXPECT_LT(between.value.fPrime, -5.0); // between the rows' -9.5 and -5.0
    EXPECT_GT(between.value.fPrime, -9.5);
    EXPECT_EQ(userTableNote(*chantler, "Cu", 8979), "");
    std::remove(path.c_str());
}

// Henke's tables end at 30 keV: above, no value is taken; below the grid and
// above the other sources' grids the end values are, as for Cromer-Liberman.
TEST(TakeFPrime, HenkeHasNoDataAbove30keV) {
    const auto cu = lookUpElement(DATA, "CU");
    ASSERT_TRUE(cu.ok());
    const auto henke = takeFPrime(*cu, {FPrimeSource::Henke, {}}, DATA);
    const auto chantler = takeFPrime(*cu, {FPrimeSource::Chantler, {}}, DATA);
    ASSERT_TRUE(henke.ok() && chantler.ok());
    const struct {
        const ElementRecord* record;
        double energy;
        bool outside, noData;
    } cases[] = {{&*henke, 30000, false, false},
                 {&*henke, 30000.5, true, true},
                 {&*henke, 1e6, true, true},
                 {&*henke, 500, true, false},
                 {&*chantler, 150000, true, false}};
    for (const auto& c : cases) {
        const DispersionLookup d = dispersionAt(*c.record, 12398.419843320026 / c.energy, c.energy);
        EXPECT_EQ(d.outsideGrid, c.outside) << c.energy;
        EXPECT_EQ(d.noData, c.noData) << c.energy;
    }
    // periodictable's last row of Cu: 30000 eV, f1 = 29.2564, f2 = 0.472735
    const DispersionLookup last = dispersionAt(*henke, 12398.419843320026 / 30000, 30000);
    EXPECT_NEAR(last.value.fPrime, 0.2564, 1e-4);
    EXPECT_NEAR(last.value.fDoublePrime, 0.472735, 1e-5);
    EXPECT_EQ(noDataText(*henke, "Cu", 50000),
              "no f' f'' of Cu at 50000 eV: Henke's tables end at 30000 eV");
}

TEST(TakeFPrime, FailuresNameTheFileAndTheElement) {
    const auto np = lookUpElement(DATA, "NP");
    ASSERT_TRUE(np.ok());
    const std::string chantler = XTALYX_SOURCE_DIR "/data/fprime_chantler.dat";
    const auto none = takeFPrime(*np, {FPrimeSource::Chantler, {}}, DATA);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().fault, FPrimeFault::UnknownElement);
    EXPECT_EQ(none.error().message, chantler + " has no f' f'' of Np");
    EXPECT_TRUE(takeFPrime(*np, {FPrimeSource::Kissel, {}}, DATA).ok()); // Kissel's go to Cf
    const auto missing = takeFPrime(*np, {FPrimeSource::Kissel, {}}, "/nonexistent/atomsf.dat");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().fault, FPrimeFault::CannotOpen);
    EXPECT_EQ(missing.error().message, "/nonexistent/fprime_kissel.dat: cannot open the file");
    const auto noTable =
        takeFPrime(*np, {FPrimeSource::CromerLiberman, {{"Np", "/nonexistent/np.txt"}}}, DATA);
    ASSERT_FALSE(noTable.ok());
    EXPECT_EQ(noTable.error().message, "/nonexistent/np.txt: cannot open the file");
}

// An ion the table lacks keeps its charge in Slater orbitals (Slater's rules by
// hand): O2- gains two 2p electrons, zeta = (8 - 7 x 0.35 - 2 x 0.85) / 2;
// Fe3+ (1s2 2s2 2p6 3s2 3p6 4s2 3d6) loses both 4s electrons, n* = 3.7,
// zeta = (26 - 0.35 - 14 x 0.85 - 10) / 3.7, and one 3d, zeta = (26 - 5 x 0.35 - 18) / 3.
TEST(Ions, WhatTheTableLacksKeepsItsCharge) {
    const double a0 = 0.529177210903;
    const std::vector<OrbitalTerm> oxide = ionChargeTerms(8, -2);
    ASSERT_EQ(oxide.size(), 1u);
    EXPECT_EQ(oxide[0].electrons, 2);
    EXPECT_EQ(oxide[0].effectiveN, 2);
    EXPECT_NEAR(oxide[0].alpha, 2 * 1.925 / a0, 1e-12);
    const std::vector<OrbitalTerm> ferric = ionChargeTerms(26, 3);
    ASSERT_EQ(ferric.size(), 2u);
    EXPECT_EQ(ferric[0].electrons, -2);
    EXPECT_EQ(ferric[0].effectiveN, 3.7);
    EXPECT_NEAR(ferric[0].alpha, 2 * (26 - 0.35 - 14 * 0.85 - 10) / 3.7 / a0, 1e-12);
    EXPECT_EQ(ferric[1].electrons, -1);
    EXPECT_EQ(ferric[1].effectiveN, 3);
    EXPECT_NEAR(ferric[1].alpha, 2 * (26 - 5 * 0.35 - 18) / 3.0 / a0, 1e-12);
    EXPECT_TRUE(ionChargeTerms(26, 0).empty());
    EXPECT_TRUE(ionChargeTerms(26, 27).empty());

    // f0 of the ion: Z - q at s = 0, the neutral atom's far out.
    ElementRecord o;
    o.coefficients[8] = 8; // a neutral O that is all one constant
    o.charge = oxide;
    EXPECT_NEAR(forwardScatteringFactor(o), 10, 1e-12);
    EXPECT_NEAR(scatteringFactor(o, 0), 10, 1e-12);
    EXPECT_NEAR(scatteringFactor(o, 6), 8, 1e-3);
    // The orbital's factor against its density integrated numerically.
    for (const double s : {0.05, 0.2, 0.5, 1.0}) {
        const double n = 3.7, alpha = 4.2, k = 4 * 3.141592653589793 * s;
        double norm = 0, sum = 0;
        for (double r = 5e-4; r < 40 / alpha; r += 1e-3) {
            const double density = std::pow(r, 2 * n) * std::exp(-alpha * r);
            norm += density;
            sum += density * std::sin(k * r) / (k * r);
        }
        EXPECT_NEAR(orbitalScatteringFactor(n, alpha, s), sum / norm, 1e-6) << s;
    }
}

} // namespace
