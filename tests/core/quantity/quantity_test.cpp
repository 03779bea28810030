// Quantities with their units: every unit of every dimension into the base
// unit, the bare-number rule of each field, the bounds and the messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quantity/quantity.h"

namespace xtalyx {
namespace {

// The SI definitions: 1 A = 1e-10 m, 1 deg = pi/180 rad, 1 arcsec = pi/648000 rad,
// T/K = t/degC + 273.15; 1 g/cm^3 = 1000 kg/m^3.
const double PI_ = std::acos(-1.0);

TEST(ReadQuantityValue, EveryUnitOfEveryDimension) {
    const struct {
        const char* text;
        Dimension dimension;
        double base;
    } cases[] = {
        {"1.5A", Dimension::Length, 1.5},
        {"1.5\xC3\x85", Dimension::Length, 1.5},     // Å, U+00C5
        {"1.5\xE2\x84\xAB", Dimension::Length, 1.5}, // Å, U+212B
        {"150pm", Dimension::Length, 1.5},
        {"0.15nm", Dimension::Length, 1.5},
        {"25um", Dimension::Length, 25e4},
        {"25\xC2\xB5m", Dimension::Length, 25e4}, // µ, U+00B5
        {"25\xCE\xBCm", Dimension::Length, 25e4}, // μ, U+03BC
        {"0.5mm", Dimension::Length, 5e6},
        {"2cm", Dimension::Length, 2e8},
        {"1m", Dimension::Length, 1e10},
        {"90deg", Dimension::Angle, PI_ / 2},
        {"90\xC2\xB0", Dimension::Angle, PI_ / 2},
        {"0.5rad", Dimension::Angle, 0.5},
        {"5mrad", Dimension::Angle, 5e-3},
        {"35urad", Dimension::Angle, 35e-6},
        {"35\xC2\xB5rad", Dimension::Angle, 35e-6},
        {"35\xCE\xBCrad", Dimension::Angle, 35e-6},
        {"7.4arcsec", Dimension::Angle, 7.4 * PI_ / 648000},
        {"8048eV", Dimension::Energy, 8048},
        {"8.048keV", Dimension::Energy, 8048},
        {"80K", Dimension::Temperature, 80},
        {"25C", Dimension::Temperature, 298.15},
        {"-40\xC2\xB0"
         "C",
         Dimension::Temperature, 233.15},
        {"2.33g/cm3", Dimension::Density, 2.33},
        {"2.33g/cm^3", Dimension::Density, 2.33},
        {"2.33g/cm\xC2\xB3", Dimension::Density, 2.33},
        {"2330kg/m3", Dimension::Density, 2.33},
        {"2330kg/m^3", Dimension::Density, 2.33},
        {"2330kg/m\xC2\xB3", Dimension::Density, 2.33},
        // Any letter case, a blank before the unit, a sign, an exponent.
        {"8.048KEV", Dimension::Energy, 8048},
        {"25 UM", Dimension::Length, 25e4},
        {"+3e-3mm", Dimension::Length, 3e4},
        {" 0.1DEG ", Dimension::Angle, 0.1 * PI_ / 180},
    };
    for (const auto& c : cases) {
        const Outcome<double, QuantityProblem> x = readQuantityValue(c.text, c.dimension);
        ASSERT_TRUE(x.ok()) << c.text;
        EXPECT_NEAR(*x, c.base, 1e-15 * std::fabs(c.base)) << c.text;
    }
}

TEST(ReadQuantityValue, WhatIsNoQuantity) {
    const struct {
        const char* text;
        Dimension dimension;
        QuantityProblem problem;
    } cases[] = {
        {"25", Dimension::Length, QuantityProblem::NoUnit},
        {"1ft", Dimension::Length, QuantityProblem::Bad},
        {"um", Dimension::Length, QuantityProblem::Bad},
        {"", Dimension::Length, QuantityProblem::Bad},
        {"1e999m", Dimension::Length, QuantityProblem::Bad},
        {"1e300m", Dimension::Length, QuantityProblem::Bad}, // overflows in Angstrom
        {"infkeV", Dimension::Energy, QuantityProblem::Bad},
        {"nan eV", Dimension::Energy, QuantityProblem::Bad},
        {"8MeV", Dimension::Energy, QuantityProblem::Bad},
        {"0x10eV", Dimension::Energy, QuantityProblem::Bad},
        {"1.5A", Dimension::Energy, QuantityProblem::Bad},
        {"2.7g/cc", Dimension::Density, QuantityProblem::Bad},
    };
    for (const auto& c : cases) {
        const Outcome<double, QuantityProblem> x = readQuantityValue(c.text, c.dimension);
        ASSERT_FALSE(x.ok()) << c.text;
        EXPECT_EQ(x.error(), c.problem) << c.text;
    }
}

TEST(ReadQuantityValue, InTheUnitItWasTypedInExactly) {
    // 100 degrees stay 100 (not 100 * pi/180 * 180/pi), other units convert.
    EXPECT_EQ(*readQuantityValue("100", Dimension::Angle, "deg", "deg"), 100.0);
    EXPECT_EQ(*readQuantityValue("100deg", Dimension::Angle, "deg", "deg"), 100.0);
    EXPECT_EQ(*readQuantityValue("100\xC2\xB0", Dimension::Angle, "deg", "deg"), 100.0);
    EXPECT_NEAR(*readQuantityValue("1rad", Dimension::Angle, "deg", "deg"), 180 / PI_, 1e-12);
    EXPECT_EQ(*readQuantityValue("5.4309", Dimension::Length, "A", "A"), 5.4309);
    EXPECT_NEAR(*readQuantityValue("0.54309nm", Dimension::Length, "A", "A"), 5.4309, 1e-14);
    EXPECT_NEAR(*readQuantityValue("300K", Dimension::Temperature, nullptr, "C"), 26.85, 1e-12);
}

TEST(ReadQuantity, BareNumbersByTheirField) {
    // Where one convention rules a bare number keeps it; elsewhere it is refused.
    const struct {
        const QuantityField& field;
        const char* text;
        double base;
    } bare[] = {
        {fields::WAVELENGTH, "1.5406", 1.5406},
        {fields::SPACING, "0.8", 0.8},
        {fields::CELL_LENGTH, "5.4309", 5.4309},
        {fields::ROUGHNESS, "5", 5},
        {fields::CELL_ANGLE, "90", PI_ / 2},
        {fields::ASYMMETRY, "-5", -5 * PI_ / 180},
        {fields::BRAGG_ANGLE_LIMIT, "80", 80 * PI_ / 180},
        {fields::SCATTERING_ANGLE_LIMIT, "140", 140 * PI_ / 180},
    };
    for (const auto& c : bare) {
        const Outcome<double, QuantityFailure> x = readQuantity(c.text, c.field);
        ASSERT_TRUE(x.ok()) << c.text;
        EXPECT_NEAR(*x, c.base, 1e-15 * std::fabs(c.base)) << c.text;
    }
    for (const QuantityField* field :
         {&fields::ENERGY, &fields::THICKNESS, &fields::LAYER_THICKNESS, &fields::PATH_LENGTH,
          &fields::GRAZING_ANGLE, &fields::GRAZING_ANGLES, &fields::DENSITY,
          &fields::TEMPERATURE}) {
        const Outcome<double, QuantityFailure> x = readQuantity("5", *field);
        ASSERT_FALSE(x.ok()) << field->expected;
        EXPECT_EQ(x.error().problem, QuantityProblem::NoUnit) << field->expected;
        EXPECT_EQ(x.error().message, std::string("'5' has no unit: expected ") + field->expected);
    }
}

TEST(ReadQuantity, BoundsAndMessages) {
    const struct {
        const QuantityField& field;
        const char* text;
        bool ok;
    } cases[] = {
        {fields::ENERGY, "0eV", false},
        {fields::ENERGY, "1e-300eV", true},
        {fields::ASYMMETRY, "90", true},
        {fields::ASYMMETRY, "-90deg", true},
        {fields::ASYMMETRY, "1.6rad", false},
        {fields::BRAGG_ANGLE_LIMIT, "0", false},
        {fields::BRAGG_ANGLE_LIMIT, "90", true},
        {fields::SCATTERING_ANGLE_LIMIT, "180.001", false},
        {fields::THICKNESS, "0um", false},
        {fields::LAYER_THICKNESS, "0um", true},
        {fields::LAYER_THICKNESS, "-1nm", false},
        {fields::ROUGHNESS, "0", true},
        {fields::GRAZING_ANGLE, "0mrad", false},
        {fields::GRAZING_ANGLE, "100mrad", true},
        {fields::GRAZING_ANGLE, "5.8deg", false}, // 101 mrad
        {fields::GRAZING_ANGLES, "0mrad", true},
        {fields::TEMPERATURE, "0K", false},
        {fields::TEMPERATURE, "-273.15C", false},
        {fields::TEMPERATURE, "-273C", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readQuantity(c.text, c.field).ok(), c.ok) << c.text;
    }
    EXPECT_EQ(readQuantity("8MeV", fields::ENERGY).error().message,
              "'8MeV': expected a positive energy with its unit, as in 8048eV or 8.048keV");
    // A quantity of another dimension says which it is.
    const Outcome<double, QuantityFailure> energy = readQuantity("8keV", fields::WAVELENGTH);
    EXPECT_EQ(energy.error().problem, QuantityProblem::Dimension);
    EXPECT_EQ(energy.error().message,
              std::string("'8keV' is an energy: expected ") + fields::WAVELENGTH.expected);
    EXPECT_EQ(readQuantity("1.54A", fields::ENERGY).error().message.substr(0, 17),
              "'1.54A' is a leng");
}

TEST(UnitNames, InTheirOrderForMessages) {
    EXPECT_EQ(unitNames(Dimension::Length), "A, pm, nm, um, mm, cm or m");
    EXPECT_EQ(unitNames(Dimension::Energy), "eV or keV");
    // Every name a message gives is read.
    for (Dimension d : {Dimension::Length, Dimension::Angle, Dimension::Energy,
                        Dimension::Temperature, Dimension::Density}) {
        std::string names = unitNames(d);
        for (std::string::size_type at = names.find(" or "); at != std::string::npos;
             at = names.find(" or ")) {
            names.replace(at, 4, ", ");
        }
        std::string::size_type start = 0;
        while (start <= names.size()) {
            const std::string::size_type end = names.find(", ", start);
            const std::string unit = names.substr(start, end - start);
            EXPECT_TRUE(readQuantityValue("2" + unit, d).ok()) << unit;
            if (end == std::string::npos) {
                break;
            }
            start = end + 2;
        }
    }
}

} // namespace
} // namespace xtalyx
