#include <gtest/gtest.h>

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
    EXPECT_EQ(dispersionAt(*si, 1.540562).value.fDoublePrime, 0.3302);
    EXPECT_EQ(lookUpElement(DATA, "Si").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpElement(DATA, "XX").error(), LookupError::UnknownElement);
    EXPECT_EQ(lookUpElement("/nonexistent/atomsf.dat", "SI").error(), LookupError::CannotOpen);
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

} // namespace
