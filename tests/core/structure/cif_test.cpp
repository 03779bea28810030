#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "structure/cif.h"

using namespace xtalyx;

namespace {

const std::string FIXTURES = XTALYX_CIF_FIXTURES;

Structure read(const std::string& file) {
    Outcome<Structure> s = readCifFile(FIXTURES + "/" + file);
    EXPECT_TRUE(s.ok()) << file << ": " << s.error();
    return s.ok() ? *s : Structure{};
}

} // namespace

TEST(CifFixtures, TroublesGetAMessageNamingFileAndItem) {
    struct Case {
        const char* file;
        const char* message; // after "<path>: "
    } cases[] = {
        {"missing_cell_item.cif", "missing _cell_length_b"},
        {"unknown_element.cif", "_atom_site_type_symbol of site Q1: unknown element 'Qq'"},
        {"missing_atom_item.cif", "missing _atom_site_fract_z"},
        {"unknown_space_group.cif",
         "_symmetry_space_group_name_H-M: unknown Hermann-Mauguin symbol 'P 7 7 7'"},
        {"no_such_file.cif", "cannot open the file"},
    };
    for (const Case& c : cases) {
        const std::string path = FIXTURES + "/" + c.file;
        const Outcome<Structure> s = readCifFile(path);
        ASSERT_FALSE(s.ok()) << c.file;
        EXPECT_EQ(s.error(), path + ": " + c.message);
    }
    const std::string broken = FIXTURES + "/syntax_error.cif";
    const Outcome<Structure> s = readCifFile(broken);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind(broken + ": not a readable CIF: ", 0), 0u) << s.error();
}

TEST(CifFixtures, OperationsAloneGiveTheGroup) {
    const Structure rutile = read("operations_only.cif");
    EXPECT_EQ(rutile.spaceGroup.number, 136);
    EXPECT_EQ(rutile.spaceGroup.hermannMauguin, "P 42/m n m");
    EXPECT_EQ(rutile.system, CrystalSystem::Tetragonal);
    EXPECT_EQ(rutile.cellAtoms.size(), 6u);
    EXPECT_EQ(chemicalFormula(rutile.cellAtoms), "O4 Ti2");
    EXPECT_EQ(rutile.sites[0].element, "Ti"); // from the ion's symbol Ti4+
    EXPECT_EQ(rutile.name, "rutile_operations");
}

// A symbol without its origin choice: the choice whose cell agrees with Z x
// formula, the density, or has no clashing atoms is taken, with a note.
// Origin choice 2 puts the atom of Fd-3m 8a at 1/8 1/8 1/8, choice 1 at
// 0 0 0 (International Tables Vol. A); the same coordinates read in the other
// choice give 16 atoms. Pnnn (a = 10 A): (0.25, 0.27, 0.05) in choice 2 has
// images 0.40 A apart (python3-gemmi, the operations of 'P n n n:2'). 16 Si
// atoms have twice the density of eight, 2 x 2.329 g/cm^3 (Density test).
TEST(CifFixtures, OriginTwoFromTheCellContent) {
    const Structure si = read("origin_two_symbol_only.cif");
    EXPECT_EQ(si.spaceGroup.hermannMauguin, "F d -3 m:2");
    EXPECT_EQ(si.cellAtoms.size(), 8u);
    ASSERT_EQ(si.notes.size(), 1u);
    EXPECT_EQ(si.notes[0], "_symmetry_space_group_name_H-M 'F d -3 m' names no origin choice: "
                           "F d -3 m:2 taken, whose cell holds Si8 as _cell_formula_units_Z "
                           "times _chemical_formula_sum states (choice 1: Si16)");
}

TEST(CifText, OriginChoiceOfASymbolWithout) {
    const auto cif = [](const std::string& group, const std::string& a, const std::string& site,
                        const std::string& stated) {
        return "data_x _cell_length_a " + a + " _cell_length_b " + a + " _cell_length_c " + a +
               "\n_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n" + group + "\n" +
               stated +
               "\nloop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y "
               "_atom_site_fract_z _atom_site_B_iso_or_equiv\n" +
               site + " 0.5\n";
    };
    const std::string fd3m = "_symmetry_space_group_name_H-M 'F d -3 m'";
    const std::string si = "5.431";
    const struct {
        std::string text;
        const char* setting; // empty: refused
        const char* message; // the note, or the error after "o.cif: "
    } cases[] = {
        {cif(fd3m, si, "Si1 0 0 0", "_cell_formula_units_Z 8 _chemical_formula_sum Si"),
         "F d -3 m:1",
         "_symmetry_space_group_name_H-M 'F d -3 m' names no origin choice: F d -3 m:1 taken, "
         "whose cell holds Si8 as _cell_formula_units_Z times _chemical_formula_sum states "
         "(choice 2: Si16)"},
        {cif(fd3m, si, "Si1 0.125 0.125 0.125", "_exptl_crystal_density_meas 2.33"), "F d -3 m:2",
         "_symmetry_space_group_name_H-M 'F d -3 m' names no origin choice: F d -3 m:2 taken, "
         "whose density 2.329 g/cm^3 agrees with _exptl_crystal_density_meas (choice 1: 4.658 "
         "g/cm^3)"},
        {cif("_space_group_IT_number 227", si, "Si1 0.125 0.125 0.125",
             "_cell_formula_units_Z 8 _chemical_formula_sum 'Si'"),
         "F d -3 m:2",
         "_space_group_IT_number '227' names no origin choice: F d -3 m:2 taken, whose cell "
         "holds Si8 as _cell_formula_units_Z times _chemical_formula_sum states (choice 1: "
         "Si16)"},
        {cif("_space_group_name_H-M_alt 'Pnnn'", "10", "O1 0.25 0.27 0.05", ""), "P n n n:1",
         "_space_group_name_H-M_alt 'Pnnn' names no origin choice: P n n n:1 taken, where no "
         "atoms clash (choice 2 puts O1 and O1 0.40 A apart)"},
        {cif(fd3m, si, "Si1 0.125 0.125 0.125", ""), "",
         "_symmetry_space_group_name_H-M 'F d -3 m' has two origin choices and nothing in the "
         "file tells them apart (origin choice 1 gives Si16, choice 2 Si8; the file states no "
         "_cell_formula_units_Z and _chemical_formula_sum or density that decide): expected the "
         "origin choice in the symbol ('F d -3 m:1' or ':2'), the Hall symbol or the operations"},
        {cif(fd3m, si, "Si1 0.125 0.125 0.125", "_cell_formula_units_Z 4 _chemical_formula_sum Si"),
         "",
         "_symmetry_space_group_name_H-M 'F d -3 m' has two origin choices and neither agrees "
         "with the file (origin choice 1 gives Si16, choice 2 Si8): expected the origin choice "
         "in the symbol ('F d -3 m:1' or ':2'), the Hall symbol or the operations"},
        // Stated in the symbol, or one the choices agree on: no note.
        {cif("_symmetry_space_group_name_H-M 'F d -3 m:2'", si, "Si1 0.125 0.125 0.125", ""),
         "F d -3 m:2", ""},
        {cif(fd3m, si, "Si1 0.125 0.125 0.125", "_cell_formula_units_Z 8"), "", nullptr},
    };
    for (const auto& c : cases) {
        const Outcome<Structure> s = readCifText(c.text, "o.cif");
        if (c.message == nullptr) {
            EXPECT_FALSE(s.ok()) << c.text; // Z without a formula decides nothing
            continue;
        }
        if (std::string(c.setting).empty()) {
            ASSERT_FALSE(s.ok()) << c.text;
            EXPECT_EQ(s.error(), std::string("o.cif: ") + c.message);
            continue;
        }
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error();
        EXPECT_EQ(s->spaceGroup.hermannMauguin, c.setting);
        const std::string note = s->notes.empty() ? "" : s->notes.back();
        EXPECT_EQ(note, c.message);
    }
}

TEST(CifFixtures, HallSymbolGivesTheSetting) {
    const Structure si = read("hall_symbol.cif");
    EXPECT_EQ(si.spaceGroup.hermannMauguin, "F d -3 m:2");
    EXPECT_EQ(si.cellAtoms.size(), 8u);
    EXPECT_DOUBLE_EQ(si.sites[0].bIso, 0.4632);
    EXPECT_TRUE(systematicallyAbsent(si.spaceGroup, 2, 0, 0));
    EXPECT_FALSE(systematicallyAbsent(si.spaceGroup, 2, 2, 2));
}

// Cu and Au half each on one fcc site. Density with the standard atomic
// weights Cu 63.546, Au 196.966569 (IUPAC CIAAW 2013):
// (2 * 63.546 + 2 * 196.966569) / (0.602214076 * 3.85^3) = 15.160921 g/cm^3.
TEST(CifFixtures, PartialOccupancy) {
    const Structure alloy = read("partial_occupancy.cif");
    EXPECT_EQ(alloy.cellAtoms.size(), 8u);
    EXPECT_DOUBLE_EQ(alloy.sites[0].occupancy, 0.5);
    EXPECT_EQ(chemicalFormula(alloy.cellAtoms), "Au2 Cu2");
    EXPECT_NEAR(density(alloy), 15.160921, 15.160921 * 1e-4);
}

TEST(CifFixtures, NonAsciiTextInCommentsAndTextFields) {
    const Structure salt = read("non_ascii.cif");
    EXPECT_EQ(salt.cellAtoms.size(), 8u);
    EXPECT_EQ(chemicalFormula(salt.cellAtoms), "Cl4 Na4");
    EXPECT_EQ(salt.sites[1].element, "Cl");
    EXPECT_DOUBLE_EQ(salt.sites[1].bIso, 1.2);
}

// Ueq = trace(A N U N A^T) / 3 (Fischer & Tillmanns, Acta Cryst. C44 (1988)
// 775), evaluated with numpy for a = 5, b = 6, c = 7 A, beta = 100 deg,
// U11 = 0.010, U22 = 0.020, U33 = 0.015, U13 = 0.003 A^2: Ueq = 0.0149009991505,
// B = 8 pi^2 Ueq = 1.17653573437 A^2.
TEST(CifFixtures, AnisotropicOnlyAndMissingDisplacements) {
    const Structure s = read("anisotropic_only.cif");
    ASSERT_EQ(s.sites.size(), 2u);
    EXPECT_NEAR(s.sites[0].bIso, 1.17653573437, 1e-9);
    EXPECT_TRUE(s.sites[0].anisotropic);
    EXPECT_EQ(s.sites[0].u, (std::array<double, 6>{0.010, 0.020, 0.015, 0, 0.003, 0}));
    EXPECT_EQ(s.sites[1].bIso, 0);
    EXPECT_FALSE(s.sites[1].anisotropic);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0], "site O1 has no displacement parameter: B = 0");
    EXPECT_EQ(s.system, CrystalSystem::Monoclinic);
    EXPECT_EQ(s.cellAtoms.size(), 8u);
}

// The tensors as given, B_ij read as U_ij = B_ij / (8 pi^2); a site whose
// adp_type says Uiso keeps its U_iso even with a tensor row; U_eq of the
// orthorhombic U (diagonal) is (U11 + U22 + U33) / 3.
TEST(CifText, AnisotropicTensorsFromUOrB) {
    const Outcome<Structure> s = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y\n"
        "_atom_site_fract_z _atom_site_U_iso_or_equiv _atom_site_adp_type\n"
        "Fe1 Fe 0 0 0 0.5 Uani\n"
        "O1 O 0.5 0 0 0.012 Uiso\n"
        "loop_ _atom_site_aniso_label _atom_site_aniso_U_11 _atom_site_aniso_U_22\n"
        "_atom_site_aniso_U_33 _atom_site_aniso_U_12 _atom_site_aniso_U_13\n"
        "_atom_site_aniso_U_23\n"
        "Fe1 0.010 0.020 0.030 0 0 0\n"
        "O1 0.1 0.1 0.1 0 0 0\n",
        "u.cif");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->sites[0].anisotropic);
    EXPECT_EQ(s->sites[0].u, (std::array<double, 6>{0.010, 0.020, 0.030, 0, 0, 0}));
    EXPECT_NEAR(s->sites[0].bIso, 8 * M_PI * M_PI * 0.020, 1e-12);
    EXPECT_FALSE(s->sites[1].anisotropic);
    EXPECT_NEAR(s->sites[1].bIso, 8 * M_PI * M_PI * 0.012, 1e-12);

    const Outcome<Structure> b = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0 0 0\n"
        "loop_ _atom_site_aniso_label _atom_site_aniso_B_11 _atom_site_aniso_B_22\n"
        "_atom_site_aniso_B_33 _atom_site_aniso_B_12 _atom_site_aniso_B_13\n"
        "_atom_site_aniso_B_23\n"
        "Fe1 0.8 1.6 2.4 0.4 0 0\n",
        "b.cif");
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(b->sites[0].anisotropic);
    EXPECT_NEAR(b->sites[0].u[1], 1.6 / (8 * M_PI * M_PI), 1e-15);
    EXPECT_NEAR(b->sites[0].u[3], 0.4 / (8 * M_PI * M_PI), 1e-15);
    EXPECT_TRUE(b->notes.empty());

    const Outcome<Structure> half = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0 0 0\n"
        "loop_ _atom_site_aniso_label _atom_site_aniso_U_11 _atom_site_aniso_U_22\n"
        "Fe1 0.01 0.01\n",
        "half.cif");
    ASSERT_FALSE(half.ok());
    EXPECT_EQ(half.error(), "half.cif: _atom_site_aniso_U_33 of site Fe1 is not a number");
}

// The charge of an ion's type symbol in the forms CIFs use.
TEST(CifText, ChargesOfIonsFromTheTypeSymbol) {
    const struct {
        const char* symbol;
        const char* element;
        int charge;
    } cases[] = {{"La3+", "La", 3}, {"O2-", "O", -2}, {"Cl-", "Cl", -1}, {"Na1+", "Na", 1},
                 {"Fe+2", "Fe", 2}, {"Si", "Si", 0},  {"C1", "C", 0},    {"Ti4+", "Ti", 4}};
    for (const auto& c : cases) {
        const Outcome<Structure> s = readCifText(
            std::string("data_x _cell_length_a 4 _cell_length_b 4 _cell_length_c 4\n"
                        "_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n"
                        "_space_group_IT_number 1\n"
                        "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x\n"
                        "_atom_site_fract_y _atom_site_fract_z _atom_site_B_iso_or_equiv\n"
                        "A1 ") +
                c.symbol + " 0 0 0 0.5\n",
            "ion.cif");
        ASSERT_TRUE(s.ok()) << c.symbol << ": " << s.error();
        EXPECT_EQ(s->sites[0].element, c.element) << c.symbol;
        EXPECT_EQ(s->sites[0].charge, c.charge) << c.symbol;
    }
}

// A type symbol that is no element with a charge is never passed over in
// silence: read as the neutral atom with a note, or refused when the charge
// is one the atom cannot have.
TEST(CifText, TypeSymbolsWithoutAReadableChargeAreNotedOrRefused) {
    const auto readSymbol = [](const std::string& symbol) {
        return readCifText("data_x _cell_length_a 4 _cell_length_b 4 _cell_length_c 4\n"
                           "_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n"
                           "_space_group_IT_number 1\n"
                           "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x\n"
                           "_atom_site_fract_y _atom_site_fract_z _atom_site_B_iso_or_equiv\n"
                           "A1 " +
                               symbol + " 0 0 0 0.5\n",
                           "ion.cif");
    };
    const struct {
        const char* symbol;
        const char* note;
    } noted[] = {
        {"Fe3.5+", "_atom_site_type_symbol 'Fe3.5+' of site A1 is no element with a charge (as "
                   "Fe3+ or O2-): read as neutral Fe"},
        {"Fe3+3", "_atom_site_type_symbol 'Fe3+3' of site A1 is no element with a charge (as "
                  "Fe3+ or O2-): read as neutral Fe"},
        {"Fe+-", "_atom_site_type_symbol 'Fe+-' of site A1 is no element with a charge (as Fe3+ "
                 "or O2-): read as neutral Fe"},
        {"O2-2-", "_atom_site_type_symbol 'O2-2-' of site A1 is no element with a charge (as "
                  "Fe3+ or O2-): read as neutral O"},
        {"Fe0+", "_atom_site_type_symbol 'Fe0+' of site A1 gives the charge 0: read as neutral "
                 "Fe"},
    };
    for (const auto& c : noted) {
        const Outcome<Structure> s = readSymbol(c.symbol);
        ASSERT_TRUE(s.ok()) << c.symbol << ": " << s.error();
        EXPECT_EQ(s->sites[0].charge, 0) << c.symbol;
        ASSERT_EQ(s->notes.size(), 1u) << c.symbol;
        EXPECT_EQ(s->notes[0], c.note);
    }
    const struct {
        const char* symbol;
        const char* error;
    } refused[] = {
        {"Fe99+", "ion.cif: _atom_site_type_symbol 'Fe99+' of site A1: a charge of +99, more "
                  "than the 26 electrons of Fe"},
        {"Fe2147483648+", "ion.cif: _atom_site_type_symbol 'Fe2147483648+' of site A1: a charge "
                          "of +2147..., more than the 26 electrons of Fe"},
        {"O9-", "ion.cif: _atom_site_type_symbol 'O9-' of site A1: a charge of -9, more than an "
                "anion holds (at most 8)"},
    };
    for (const auto& c : refused) {
        const Outcome<Structure> s = readSymbol(c.symbol);
        ASSERT_FALSE(s.ok()) << c.symbol;
        EXPECT_EQ(s.error(), c.error);
    }
    // A charge the table of ions lacks is a charge all the same (its note comes
    // with the scattering factor).
    const Outcome<Structure> fe9 = readSymbol("Fe9+");
    ASSERT_TRUE(fe9.ok()) << fe9.error();
    EXPECT_EQ(fe9->sites[0].charge, 9);
    EXPECT_TRUE(fe9->notes.empty());
}

// Items that contradict each other are refused naming them, or noted where
// the file still says one thing (another setting of the same group).
TEST(CifText, ContradictionsAreRefusedOrNoted) {
    const std::string cell = "data_x _cell_length_a 5.43 _cell_length_b 5.43 _cell_length_c 5.43\n"
                             "_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n";
    const std::string sites = "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y\n"
                              "_atom_site_fract_z _atom_site_B_iso_or_equiv\nSi1 0 0 0 0.5\n";
    const std::string aniso = "loop_ _atom_site_aniso_label _atom_site_aniso_U_11\n"
                              "_atom_site_aniso_U_22 _atom_site_aniso_U_33 _atom_site_aniso_U_12\n"
                              "_atom_site_aniso_U_13 _atom_site_aniso_U_23\n";
    const std::string p1 = "_space_group_name_H-M_alt 'P 1'\n";
    const struct {
        std::string text;
        const char* error;
    } refused[] = {
        {cell + "_space_group_name_Hall 'P 1' _space_group_name_H-M_alt 'F d -3 m:1'\n" + sites,
         "c.cif: _space_group_name_H-M_alt 'F d -3 m:1' names 227 F d -3 m:1, "
         "_space_group_name_Hall 'P 1' 1 P 1: expected the items of the space group to name "
         "one group"},
        {cell + "_space_group_name_H-M_alt 'F d -3 m:1' _space_group_IT_number 225\n" + sites,
         "c.cif: _space_group_IT_number '225' is not the number of _space_group_name_H-M_alt "
         "'F d -3 m:1' (227 F d -3 m:1): expected the items of the space group to name one "
         "group"},
        {cell + p1 + sites + aniso + "Si2 0.01 0.01 0.01 0 0 0\n",
         "c.cif: _atom_site_aniso_label 'Si2' names no site of _atom_site_label: expected the "
         "labels of the atom sites"},
        {cell + p1 + sites + aniso + "Si1 0.01 0.01 0.01 0 0 0\nSi1 0.02 0.01 0.01 0 0 0\n",
         "c.cif: site Si1 has two rows of _atom_site_aniso_ that differ: expected one row a "
         "site"},
    };
    for (const auto& c : refused) {
        const Outcome<Structure> s = readCifText(c.text, "c.cif");
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error(), c.error);
    }
    // A row given twice alike is one row.
    const Outcome<Structure> twice = readCifText(
        cell + p1 + sites + aniso + "Si1 0.01 0.01 0.01 0 0 0\nSi1 0.01 0.01 0.01 0 0 0\n",
        "c.cif");
    ASSERT_TRUE(twice.ok()) << twice.error();
    EXPECT_TRUE(twice->sites[0].anisotropic);
    EXPECT_TRUE(twice->notes.empty());
    // The Hall symbol decides the setting; a symbol of another setting of its group,
    // or one that names nothing, is noted.
    const Outcome<Structure> setting = readCifText(
        cell + "_space_group_name_Hall '-P 2yn' _space_group_name_H-M_alt 'P 1 21/c 1'\n" +
            "_space_group_IT_number 14\n" + sites,
        "c.cif");
    ASSERT_TRUE(setting.ok()) << setting.error();
    EXPECT_EQ(setting->spaceGroup.hall, "-P 2yn");
    ASSERT_EQ(setting->notes.size(), 1u);
    EXPECT_EQ(setting->notes[0],
              "_space_group_name_H-M_alt 'P 1 21/c 1' names the setting P 1 21/c 1, "
              "_space_group_name_Hall '-P 2yn' P 1 21/n 1: _space_group_name_Hall '-P 2yn' "
              "decides");
    const Outcome<Structure> unread = readCifText(
        cell + "_space_group_name_Hall 'P 1' _space_group_name_H-M_alt 'P 7 7 7'\n" + sites,
        "c.cif");
    ASSERT_TRUE(unread.ok()) << unread.error();
    ASSERT_EQ(unread->notes.size(), 1u);
    EXPECT_EQ(unread->notes[0].rfind("_space_group_name_H-M_alt 'P 7 7 7' names no group this "
                                     "program reads (",
                                     0),
              0u)
        << unread->notes[0];
}

TEST(CifFixtures, UIsoBecomesB) {
    const Structure cu = read("u_instead_of_b.cif");
    EXPECT_NEAR(cu.sites[0].bIso, 8 * M_PI * M_PI * 0.0070, 1e-12); // the (3) is the su
    EXPECT_EQ(cu.sites[0].element, "Cu"); // from the label, no type symbol
    EXPECT_TRUE(cu.notes.empty());
}

TEST(CifText, FromMemoryNamedInMessages) {
    const Outcome<Structure> empty = readCifText("", "typed.cif");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "typed.cif: no data block");
    const Outcome<Structure> noGroup = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 4 _cell_length_c 4 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0 0 0\n",
        "typed.cif");
    ASSERT_FALSE(noGroup.ok());
    EXPECT_EQ(noGroup.error().rfind("typed.cif: no space group: none of", 0), 0u)
        << noGroup.error();
    const Outcome<Structure> badNumber = readCifText(
        "data_x _cell_length_a 4 _cell_length_b ? _cell_length_c 4 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_IT_number 1\n",
        "typed.cif");
    ASSERT_FALSE(badNumber.ok());
    EXPECT_EQ(badNumber.error(), "typed.cif: _cell_length_b is not a number: ''");
}

namespace xtalyx {
namespace {

// Some files list an operation twice; the group is the same (P -1: 2 atoms).
TEST(CifText, RepeatedOperationsAreOneOperation) {
    const Outcome<Structure> twice = readCifText(
        "data_x _cell_length_a 4 _cell_length_b 5 _cell_length_c 6 _cell_angle_alpha 80\n"
        "_cell_angle_beta 85 _cell_angle_gamma 95\n"
        "loop_ _space_group_symop_operation_xyz 'x,y,z' '-x,-y,-z' 'x,y,z' '-x,-y,-z'\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0.1 0.2 0.3\n",
        "twice.cif");
    ASSERT_TRUE(twice.ok()) << twice.error();
    EXPECT_EQ(twice->spaceGroup.number, 2);
    EXPECT_EQ(twice->cellAtoms.size(), 2u);
}

// A CIF's sites weighed before they are placed in the cell: 2,800 sites of
// F m -3 m, most in general positions (192 images), make more atoms than the
// structure factors take (a refusal, not a fault of the file), while their
// composition alone counts them all without making them; the cell's
// content and density are those of the atoms (Z = 8 of Si at 0 0 0 and at
// 1/2 1/2 1/2 of F d -3 m, the 8a and 8b sites, International Tables Vol. A).
// Sites without a B share one note, whatever their number.
TEST(CifText, SitesWeighedBeforeTheyArePlaced) {
    std::string text = "data_big _cell_length_a 60 _cell_length_b 60 _cell_length_c 60\n"
                       "_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n"
                       "_space_group_name_H-M_alt 'F m -3 m'\nloop_ _atom_site_label\n"
                       "_atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y\n"
                       "_atom_site_fract_z\n";
    for (int i = 0; i < 2800; ++i) {
        // Distinct general positions, far from every mirror and axis.
        const double x = 0.011 + 0.00011 * i, y = 0.31 + 0.00003 * i, z = 0.41 - 0.00007 * i;
        text += "C" + std::to_string(i) + " C " + std::to_string(x) + " " + std::to_string(y) +
                " " + std::to_string(z) + "\n";
    }
    const Outcome<Structure, StructureFailure> expanded =
        readCifText(text, "big.cif", CellAtoms::Expanded);
    ASSERT_FALSE(expanded);
    EXPECT_TRUE(expanded.error().refused);
    // The count stops where it passes the limit: "at least N atoms".
    const std::string& message = expanded.error().message;
    const std::size_t at = message.find("at least ");
    ASSERT_NE(at, std::string::npos) << message;
    const double atoms = std::stod(message.substr(at + 9));
    EXPECT_NE(message.find(" atoms in the cell: expected at most 500000"), std::string::npos)
        << message;
    EXPECT_GT(atoms, 500000);
    const Outcome<Structure, StructureFailure> counted =
        readCifText(text, "big.cif", CellAtoms::Counted);
    ASSERT_TRUE(counted) << counted.error().message;
    EXPECT_TRUE(counted->cellAtoms.empty());
    const std::vector<std::pair<std::string, double>> content = cellContent(*counted);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_GE(content[0].second, atoms);
    ASSERT_EQ(counted->notes.size(), 1u);
    EXPECT_EQ(counted->notes[0], "sites C0, C1, C2, C3, C4 and 2795 more have no displacement "
                                 "parameter: B = 0");

    const std::string si = "data_si _cell_length_a 5.431 _cell_length_b 5.431 _cell_length_c "
                           "5.431 _cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90\n"
                           "_space_group_name_H-M_alt 'F d -3 m:1'\nloop_ _atom_site_label\n"
                           "_atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
                           "Si1 0 0 0\nSi2 0.5 0.5 0.5\n";
    const Outcome<Structure, StructureFailure> all = readCifText(si, "si.cif", CellAtoms::Expanded);
    const Outcome<Structure, StructureFailure> some = readCifText(si, "si.cif", CellAtoms::Counted);
    ASSERT_TRUE(all && some);
    EXPECT_EQ(all->cellAtoms.size(), 16u);
    EXPECT_EQ(some->sites[0].multiplicity, 8);
    EXPECT_EQ(some->sites[1].multiplicity, 8);
    EXPECT_EQ(chemicalFormula(*some), "Si16");
    EXPECT_NEAR(density(*some) / density(*all), 1, 1e-14);
    EXPECT_EQ(some->notes,
              std::vector<std::string>{"sites Si1 and Si2 have no displacement parameter: B = 0"});
}

} // namespace
} // namespace xtalyx

// The temperatures a file states, with a standard uncertainty or without; unknown ('?'),
// missing or no positive number: none. A file of the user's is no library entry.
TEST(CifText, StatedTemperatures) {
    const std::string head =
        "data_x _cell_length_a 4 _cell_length_b 4 _cell_length_c 4 _cell_angle_alpha 90\n"
        "_cell_angle_beta 90 _cell_angle_gamma 90 _space_group_name_H-M_alt 'P 1'\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
        "Fe1 0 0 0\n";
    const struct {
        const char* items;
        std::optional<double> cell, displacements;
    } cases[] = {
        {"_cell_measurement_temperature 100(2) _diffrn_ambient_temperature 293", 100, 293},
        {"_cell_measurement_temperature ? _diffrn_ambient_temperature .", {}, {}},
        {"_cell_measurement_temperature -4 _diffrn_ambient_temperature warm", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const Outcome<Structure> s = readCifText(head + c.items + "\n", "t.cif");
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(s->cellTemperature, c.cell) << c.items;
        EXPECT_EQ(s->displacementTemperature, c.displacements) << c.items;
        EXPECT_TRUE(s->libraryEntry.empty());
    }
}
