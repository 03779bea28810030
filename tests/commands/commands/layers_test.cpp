// The words of foils and layered mirrors and how a material word finds its
// material (their quantities are read as in tests/core/quantity).
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/layers.h"
#include "commands/medium.h"

namespace xtalyx {
namespace {

TEST(ParseLayerWord, FoilsAndLayers) {
    const auto foil = parseLayerWord("Al:25um", false);
    ASSERT_TRUE(foil.ok());
    EXPECT_EQ(foil->material, "Al");
    EXPECT_EQ(foil->density, "");
    EXPECT_DOUBLE_EQ(foil->thickness, 25e4);
    const auto dense = parseLayerWord("C3H6O@0.79g/cm3:1mm", false);
    ASSERT_TRUE(dense.ok());
    EXPECT_EQ(dense->material, "C3H6O");
    EXPECT_EQ(dense->density, "0.79g/cm3");
    const auto rough = parseLayerWord("W:1.2nm:0.3nm", true);
    ASSERT_TRUE(rough.ok());
    EXPECT_DOUBLE_EQ(rough->thickness, 12);
    EXPECT_DOUBLE_EQ(rough->roughness, 3);

    const struct {
        const char* text;
        bool roughness;
        const char* message;
    } bad[] = {
        {"Al25um", false, ": expected MATERIAL:THICKNESS, as in Al:25um or C3H6O@0.79g/cm3:1mm"},
        {"W:1nm:0.3nm", false,
         ": expected MATERIAL:THICKNESS, as in Al:25um or C3H6O@0.79g/cm3:1mm"},
        {"W:1nm:1nm:1nm", true,
         ": expected MATERIAL:THICKNESS or MATERIAL:THICKNESS:ROUGHNESS, as in W:1.2nm:0.3nm"},
        {"Al:25", false,
         ": thickness '25' has no unit: expected a length of zero or more with its unit (A, pm, "
         "nm, um, mm, cm or m), as in 25um"},
        {"Al:-25um", false,
         ": thickness '-25um': expected a length of zero or more with its unit (A, pm, nm, um, "
         "mm, cm or m), as in 25um"},
        {"W:1nm:-3A", true,
         ": roughness '-3A': expected an rms roughness of 0 or more in A, or with its unit (pm, "
         "nm, um, mm, cm or m), as in 5 or 0.5nm"},
        {"C3H6O@0.79:1mm", false,
         ": density '0.79' has no unit: expected a positive density with its unit, as in "
         "2.7g/cm3 or 2700kg/m3"},
        {":1mm", false,
         ": no material before the first colon: expected a name of the materials library or a "
         "formula with @ and its density"},
    };
    for (const auto& c : bad) {
        const auto word = parseLayerWord(c.text, c.roughness);
        ASSERT_FALSE(word.ok()) << c.text;
        EXPECT_EQ(word.error(), c.message) << c.text;
    }
}

TEST(ParseStack, FilmsPeriodsAndSubstrates) {
    const auto film = parseStack("Au:30nm on Si");
    ASSERT_TRUE(film.ok()) << film.error();
    ASSERT_EQ(film->groups.size(), 1u);
    EXPECT_FALSE(film->groups[0].periodic);
    EXPECT_EQ(film->substrate.material, "Si");
    EXPECT_EQ(film->substrate.roughness, 0);

    const auto ml = parseStack("Cr:5nm / [W:1.2nm:0.3nm/B4C:1.8nm]x50 ON Si:0.4nm");
    ASSERT_TRUE(ml.ok()) << ml.error();
    ASSERT_EQ(ml->groups.size(), 2u);
    EXPECT_EQ(ml->groups[1].repeats, 50);
    EXPECT_TRUE(ml->groups[1].periodic);
    EXPECT_DOUBLE_EQ(ml->substrate.roughness, 4);
    const std::vector<LayerWord> layers = stackLayers(*ml);
    ASSERT_EQ(layers.size(), 101u);
    EXPECT_EQ(layers[0].material, "Cr");
    EXPECT_EQ(layers[1].material, "W");
    EXPECT_DOUBLE_EQ(layers[1].roughness, 3);
    EXPECT_EQ(layers[100].material, "B4C");

    EXPECT_EQ(parseStack("[Mo:3nm/Si:4nm] * 40 on Si")->groups[0].repeats, 40);
    // A layer takes formula@density with its unit, as the substrate does: the '/' of
    // the unit is no layer's end.
    for (const char* text : {"[Mo2C@9.1g/cm3:5nm/Si:5nm]x10 on Si",
                             "[Si:5nm/Mo2C@9.1g/cm3:5nm:0.3nm]x10 on Mo2C@9.1g/cm3:0.3nm",
                             "Mo2C@9100kg/m3:5nm/Si:5nm on Si", "Mo2C@9.1g/cm3:2nm on Si"}) {
        const auto formula = parseStack(text);
        ASSERT_TRUE(formula.ok()) << text << ": " << formula.error();
        const std::vector<LayerWord> words = stackLayers(*formula);
        const auto mo2c = std::find_if(words.begin(), words.end(),
                                       [](const LayerWord& w) { return w.material == "Mo2C"; });
        ASSERT_NE(mo2c, words.end()) << text;
        EXPECT_TRUE(mo2c->density == "9.1g/cm3" || mo2c->density == "9100kg/m3") << text;
    }
    EXPECT_EQ(stackLayers(*parseStack("[Mo2C@9.1g/cm3:5nm/Si:5nm]x10 on Si")).size(), 20u);
    EXPECT_TRUE(parseStack("on Si").ok()); // a bare substrate
    EXPECT_EQ(parseStack("on Si")->groups.size(), 0u);
    // A roughness is in Angstrom unless a unit follows, a thickness carries its unit.
    EXPECT_DOUBLE_EQ(parseStack("Au:30nm:5 on Si:3")->substrate.roughness, 3);
    EXPECT_DOUBLE_EQ(parseStack("Au:30nm:5 on Si:3")->groups[0].layers[0].roughness, 5);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"Au:30nm", "no substrate: expected LAYERS on SUBSTRATE, as in [W:1.2nm/B4C:1.8nm]x50 on "
                    "Si"},
        {"Au:30nm on Si:1nm:2nm",
         "substrate 'Si:1nm:2nm': expected MATERIAL or MATERIAL:ROUGHNESS after on, as in "
         "Si:0.3nm"},
        {"Au:30nm on Si:-3", "substrate 'Si:-3': roughness '-3': expected an rms roughness of 0 "
                             "or more in A, or with its unit (pm, nm, um, mm, cm or m), as in 5 "
                             "or 0.5nm"},
        {"Cr:5nm//Au:30nm on Si",
         "an empty layer: expected layers MATERIAL:THICKNESS separated by /, as in "
         "Cr:5nm/Au:30nm"},
        {"Au30nm on Si", "layer 'Au30nm': expected MATERIAL:THICKNESS or "
                         "MATERIAL:THICKNESS:ROUGHNESS, as in W:1.2nm:0.3nm"},
        {"[W:1nm/B4C:2nm x50 on Si", "'[W:1nm/B4C:2nm x50' has no closing bracket: expected "
                                     "[LAYERS]xN, as in [W:1.2nm/B4C:1.8nm]x50"},
        {"[W:1nm/B4C:2nm]x0 on Si",
         "'[W:1nm/B4C:2nm]x0': expected [LAYERS]xN with N a whole number of periods from 1 to "
         "1000, as in [W:1.2nm/B4C:1.8nm]x50"},
        {"[W:1nm/B4C:2nm]x2.5 on Si",
         "'[W:1nm/B4C:2nm]x2.5': expected [LAYERS]xN with N a whole number of periods from 1 to "
         "1000, as in [W:1.2nm/B4C:1.8nm]x50"},
        {"[W:1nm/B4C:2nm] on Si",
         "'[W:1nm/B4C:2nm]': expected [LAYERS]xN with N a whole number of periods from 1 to "
         "1000, as in [W:1.2nm/B4C:1.8nm]x50"},
        {"W:1nm]x3 on Si", "'W:1nm]x3': expected [LAYERS]xN, as in [W:1.2nm/B4C:1.8nm]x50"},
        {"[W:1nm/B4C:2nm]x1000/[W:1nm/B4C:2nm]x1000/[W:1nm/B4C:2nm]x1000/[W:1nm/B4C:2nm]x1000/"
         "[W:1nm/B4C:2nm]x1000/[W:1nm/B4C:2nm]x1 on Si",
         "more than 10000 layers: expected at most 10000"},
    };
    for (const auto& c : bad) {
        const auto stack = parseStack(c.text);
        ASSERT_FALSE(stack.ok()) << c.text;
        EXPECT_EQ(stack.error(), c.message) << c.text;
    }
}

MaterialLibrary smallLibrary() {
    MaterialLibrary library;
    library.path = "materials.txt";
    library.materials.push_back({"Co", {"cobalt"}, "Co", {{"Co", 1}}, 8.9, "a handbook"});
    library.materials.push_back({"water", {"H2O"}, "H2O", {{"H", 2}, {"O", 1}}, 0.9982, "one"});
    return library;
}

TEST(MaterialOfWord, LibraryNamesAndFormulas) {
    const MaterialLibrary library = smallLibrary();
    const std::string hint = "with --density";
    // Names regardless of case; the library's density unless one is given.
    EXPECT_EQ(materialOfWord(&library, "COBALT", std::nullopt, hint)->density, 8.9);
    EXPECT_EQ(materialOfWord(&library, "co", std::nullopt, hint)->name, "Co");
    EXPECT_EQ(materialOfWord(&library, "h2o", 1.0, hint)->density, 1.0);
    EXPECT_EQ(materialOfWord(&library, "H2O", std::nullopt, hint)->name, "water");
    // A formula in its own case stays a formula: CO is carbon monoxide, not cobalt.
    const auto co = materialOfWord(&library, "CO", 1.25e-3, hint);
    ASSERT_TRUE(co.ok());
    EXPECT_EQ(co->name, "CO");
    ASSERT_EQ(co->formula.size(), 2u);
    EXPECT_EQ(co->formula[0].symbol, "C");
    EXPECT_EQ(materialOfWord(&library, "CO", std::nullopt, hint).error(),
              "not a material of the library (xtalyx materials): expected a library name, or the "
              "formula with --density");
    EXPECT_EQ(materialOfWord(&library, "Xq2", 1.0, hint).error(),
              "not a material of the library (xtalyx materials) nor a formula of element "
              "symbols: expected a library name, or a formula with --density");
    // Without the library only formulas with their density.
    EXPECT_EQ(materialOfWord(nullptr, "C3H6O", 0.79, hint)->density, 0.79);
    EXPECT_FALSE(materialOfWord(nullptr, "water", 1.0, hint).ok());
    EXPECT_TRUE(isElementFormula("C22H10N2O5"));
    EXPECT_FALSE(isElementFormula("PE"));
    EXPECT_FALSE(isElementFormula("h2o"));
}

} // namespace
} // namespace xtalyx
