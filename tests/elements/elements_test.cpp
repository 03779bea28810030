#include <gtest/gtest.h>

#include "elements/elements.h"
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

} // namespace
