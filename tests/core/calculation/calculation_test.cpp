#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "calculation/inputs.h"
#include "units/units.h"

using namespace xtalyx;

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
