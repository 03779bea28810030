#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "calculation/inputs.h"
#include "units/units.h"

using namespace xtalyx;

// The Takagi-Taupin solver's work is refused just beyond its limit, not at it,
// and an estimate no number holds is endless.
TEST(Calculation, SolverWorkWeighedAgainstItsLimit) {
    EXPECT_FALSE(weighTakagiTaupin(MOST_TAKAGI_TAUPIN_STEPS, "less").has_value());
    EXPECT_FALSE(weighTakagiTaupin(0, "less").has_value());
    const std::optional<CalculationFailure> beyond =
        weighTakagiTaupin(std::nextafter(MOST_TAKAGI_TAUPIN_STEPS, 1e300), "fewer points");
    ASSERT_TRUE(beyond.has_value());
    EXPECT_EQ(beyond->cause, FailureCause::Refused);
    EXPECT_NE(beyond->message.find("expected at most 2e+08 (fewer points)"), std::string::npos)
        << beyond->message;
    const std::optional<CalculationFailure> endless =
        weighTakagiTaupin(std::numeric_limits<double>::infinity(), "less");
    ASSERT_TRUE(endless.has_value());
    EXPECT_NE(endless->message.find("endless"), std::string::npos) << endless->message;
}

// A mosaic crystal without an attenuation of its own takes the total one at
// the energy (1/cm to 1/Angstrom); one given, or no total, stays; a perfect
// crystal's cut is untouched.
TEST(Calculation, MosaicCrystalTakesTheTotalAttenuation) {
    Attenuation total;
    total.totalCoefficientPerCm = 10.35;
    CrystalCut cut;
    EXPECT_FALSE(cutAtEnergy(cut, total).mosaic.has_value());
    cut.mosaic = MosaicCrystal{};
    EXPECT_DOUBLE_EQ(*cutAtEnergy(cut, total).mosaic->attenuation, 10.35 / ANGSTROM_PER_CM);
    EXPECT_FALSE(cutAtEnergy(cut, std::nullopt).mosaic->attenuation.has_value());
    cut.mosaic->attenuation = 2e-8;
    EXPECT_EQ(*cutAtEnergy(cut, total).mosaic->attenuation, 2e-8);
}
