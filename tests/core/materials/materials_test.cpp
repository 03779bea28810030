#include "files/files.h"
#include "materials/materials.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace xtalyx {
namespace {

namespace fs = std::filesystem;

const MaterialLibrary& library() {
    static const MaterialLibrary l = [] {
        auto read = readMaterialLibrary(XTALYX_MATERIAL_LIBRARY);
        EXPECT_TRUE(read.ok()) << read.error().message;
        return read.ok() ? *read : MaterialLibrary{};
    }();
    return l;
}

// The library's own densities are checked against other sources by check_materials.py;
// here, that the reader finds what a user types and gives back what the file says.
TEST(MaterialLibrary, FindsCommonMaterialsByNameOrAlias) {
    const struct {
        const char* typed;
        const char* name;
        const char* formula;
        double density;
    } cases[] = {
        {"water", "water", "H2O", 0.9982},
        {"H2O", "water", "H2O", 0.9982},
        {"Air", "air", "N1.56168O0.41958Ar0.00934C0.000314", 0.0011883},
        {"He", "helium", "He", 0.00016422},
        {"beryllium", "Be", "Be", 1.85},
        {"BE", "Be", "Be", 1.85},
        {"diamond", "diamond", "C", 3.515},
        {"graphite", "graphite", "C", 2.2},
        {"Glassy Carbon", "glassy-carbon", "C", 1.42},
        {"Kapton", "kapton", "C22H10N2O5", 1.42},
        {"polyimide", "kapton", "C22H10N2O5", 1.42},
        {"mylar", "mylar", "C10H8O4", 1.4},
        {"pmma", "PMMA", "C5H8O2", 1.19},
        {"aluminium", "Al", "Al", 2.7},
        {"silicon", "Si", "Si", 2.329},
        {"fused_silica", "fused-silica", "SiO2", 2.201},
        {"SiO2", "fused-silica", "SiO2", 2.201},
        {"cu", "Cu", "Cu", 8.96},
        {"Rh", "Rh", "Rh", 12.41},
        {"platinum", "Pt", "Pt", 21.45},
        {"gold", "Au", "Au", 19.3},
        {"tungsten", "W", "W", 19.25},
        {"b4c", "B4C", "B4C", 2.52},
        {"lead", "Pb", "Pb", 11.35},
        {"sapphire", "sapphire", "Al2O3", 3.987},
        {"GaAs", "GaAs", "GaAs", 5.3176},
        {"Lexan", "polycarbonate", "C16H14O3", 1.2},
        {"PEEK", "PEEK", "C19H12O3", 1.3},
        {"  Pyrex ", "borosilicate-glass", "B7.046O64.11Na2.33Al0.8208Si25.53K0.1615", 2.23},
    };
    for (const auto& c : cases) {
        const auto m = findMaterial(library(), c.typed);
        ASSERT_TRUE(m.ok()) << m.error().message;
        EXPECT_EQ(m->name, c.name) << c.typed;
        EXPECT_EQ(m->formulaText, c.formula) << c.typed;
        EXPECT_EQ(m->density, c.density) << c.typed;
        EXPECT_FALSE(m->source.empty()) << c.typed;
    }
    const auto kapton = findMaterial(library(), "kapton");
    ASSERT_EQ(kapton->formula.size(), 4u);
    EXPECT_EQ(kapton->formula[0].symbol, "C");
    EXPECT_EQ(kapton->formula[0].count, 22);
    EXPECT_EQ(kapton->aliases, (std::vector<std::string>{"polyimide", "PI"}));
    EXPECT_EQ(kapton->source, "NIST \"Kapton Polyimide Film\", density as xraylib holds it");
}

TEST(MaterialLibrary, NamesTheLibraryForAnUnknownMaterial) {
    for (const char* typed : {"unobtainium", "", "C"}) {
        const auto m = findMaterial(library(), typed);
        ASSERT_FALSE(m.ok()) << typed;
        EXPECT_EQ(m.error().fault, MaterialFault::UnknownMaterial);
        EXPECT_EQ(m.error().message,
                  std::string(XTALYX_MATERIAL_LIBRARY) + " has no material '" + typed + "'");
    }
}

class DamagedLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("materials_test." + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string write(const std::string& text) {
        const std::string path = (folder_ / "materials.txt").string();
        std::ofstream(path) << text;
        return path;
    }
    fs::path folder_;
};

TEST_F(DamagedLibrary, IsRefusedWithTheLineNamed) {
    const std::string water = "# comment\n\nwater H2O H2O 0.9982 Tanaka 2001\n";
    const struct {
        std::string text;
        MaterialFault fault;
        std::string message; // after the path
    } cases[] = {
        {water + "ice - H2O\n", MaterialFault::BadLine,
         ", line 4: expected NAME ALIASES FORMULA DENSITY SOURCE"},
        {water + "ice - H2O 0.917\n", MaterialFault::BadLine,
         ", line 4: no source for the density of ice"},
        {water + "ice - H2o 0.917 CRC\n", MaterialFault::BadLine,
         ", line 4: formula H2o of ice: 'o' where an element symbol begins: expected a capital "
         "letter (as in Ga, As, O)"},
        {water + "ice - H2O 0 CRC\n", MaterialFault::BadLine,
         ", line 4: density '0' of ice is no positive number"},
        {water + "ice - H2O 0.9g CRC\n", MaterialFault::BadLine,
         ", line 4: density '0.9g' of ice is no positive number"},
        {water + "ice a,,b H2O 0.917 CRC\n", MaterialFault::BadLine,
         ", line 4: an empty alias of ice"},
        {water + "ice -- H2O 0.917 CRC\n", MaterialFault::BadLine, ", line 4: '--' is no name"},
        {water + "ice h2o H2O 0.917 CRC\n", MaterialFault::DuplicateName,
         ", line 4: 'h2o' names an earlier material"},
        {water + "Water_ - H2O 0.917 CRC\n", MaterialFault::DuplicateName,
         ", line 4: 'Water_' names an earlier material"},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.text);
        const auto got = readMaterialLibrary(path);
        ASSERT_FALSE(got.ok()) << c.text;
        EXPECT_EQ(got.error().fault, c.fault) << c.text;
        EXPECT_EQ(got.error().message, path + c.message);
    }
    const auto good = readMaterialLibrary(write(water + "ice - H2O 0.917 CRC, at 0 C \n"));
    ASSERT_TRUE(good.ok()) << good.error().message;
    ASSERT_EQ(good->materials.size(), 2u);
    EXPECT_EQ(good->materials[1].source, "CRC, at 0 C");
    EXPECT_TRUE(good->materials[1].aliases.empty());
}

TEST_F(DamagedLibrary, MustBeAnOrdinaryFileOfBoundedSize) {
    const std::string missing = (folder_ / "none.txt").string();
    EXPECT_EQ(readMaterialLibrary(missing).error().fault, MaterialFault::CannotOpen);
    EXPECT_EQ(readMaterialLibrary(missing).error().message, missing + ": cannot open the file");
    const std::string folder = folder_.string();
    EXPECT_EQ(readMaterialLibrary(folder).error().fault, MaterialFault::NotRegularFile);
    const std::string big = write("water H2O H2O 1 NIST\n");
    fs::resize_file(big, MOST_LIBRARY_FILE_BYTES + 1);
    EXPECT_EQ(readMaterialLibrary(big).error().fault, MaterialFault::TooLarge);
    EXPECT_EQ(readMaterialLibrary(big).error().message.rfind(big + ": ", 0), 0u);
}

} // namespace
} // namespace xtalyx
