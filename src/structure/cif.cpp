// CIF reading with gemmi's parser and small-structure model; gemmi's
// exceptions stop here and come back as messages.
#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>

#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "structure/cif.h"
#include "text/text.h"

namespace xtalyx {

namespace {

// B = 8 pi^2 U (International Tables Vol. C, 8.2.1).
constexpr double EIGHT_PI_SQUARED = 78.95683520871486;

using Failure = Outcome<Structure>;

// The first value of an item, unquoted; empty when the file lacks it.
bool firstValue(gemmi::cif::Block& block, const std::string& tag, std::string& value) {
    gemmi::cif::Column column = block.find_values(tag);
    if (!column || column.length() < 1) {
        return false;
    }
    value = column[0];
    return true;
}

std::string unquoted(const std::string& raw) {
    return gemmi::cif::as_string(raw);
}

bool isNull(const std::string& raw) {
    return gemmi::cif::is_null(raw);
}

// The first data block that describes a crystal, else the first block.
gemmi::cif::Block* crystalBlock(gemmi::cif::Document& document) {
    for (gemmi::cif::Block& block : document.blocks) {
        if (block.find_values("_cell_length_a") || block.find_values("_atom_site_fract_x")) {
            return &block;
        }
    }
    return document.blocks.empty() ? nullptr : &document.blocks.front();
}

Outcome<CellParameters> readCell(gemmi::cif::Block& block) {
    static const char* const TAGS[] = {"_cell_length_a",   "_cell_length_b",
                                       "_cell_length_c",   "_cell_angle_alpha",
                                       "_cell_angle_beta", "_cell_angle_gamma"};
    double values[6];
    for (int i = 0; i < 6; ++i) {
        std::string raw;
        if (!firstValue(block, TAGS[i], raw)) {
            return Outcome<CellParameters>::failure(std::string("missing ") + TAGS[i]);
        }
        values[i] = gemmi::cif::as_number(raw);
        if (std::isnan(values[i])) {
            return Outcome<CellParameters>::failure(std::string(TAGS[i]) + " is not a number: '" +
                                                    unquoted(raw) + "'");
        }
    }
    CellParameters cell{values[0], values[1], values[2], values[3], values[4], values[5]};
    const std::string problem = checkCell(cell);
    if (!problem.empty()) {
        return Outcome<CellParameters>::failure(problem);
    }
    return cell;
}

// From the operations, else the Hall symbol, else the Hermann-Mauguin
// symbol, else the number: the first of these the file has decides.
Outcome<SpaceGroup> readSpaceGroup(gemmi::cif::Block& block, const CellParameters& cell) {
    const auto failure = [](const std::string& tag, const std::string& message) {
        return Outcome<SpaceGroup>::failure(tag + ": " + message);
    };
    for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
        gemmi::cif::Column column = block.find_values(tag);
        if (column && column.length() > 0) {
            std::vector<std::string> triplets;
            for (int i = 0; i < column.length(); ++i) {
                triplets.push_back(unquoted(column[i]));
            }
            Outcome<SpaceGroup> group = spaceGroupFromOperations(triplets);
            return group ? group : failure(tag, group.error());
        }
    }
    std::string raw;
    for (const char* tag : {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"}) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            Outcome<SpaceGroup> group = spaceGroupByHall(unquoted(raw));
            return group ? group : failure(tag, group.error());
        }
    }
    for (const char* tag : {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"}) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            Outcome<SpaceGroup> group = spaceGroupByName(unquoted(raw), cell);
            return group ? group : failure(tag, group.error());
        }
    }
    for (const char* tag : {"_space_group_IT_number", "_symmetry_Int_Tables_number"}) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            const double number = gemmi::cif::as_number(raw);
            if (!(number >= 1 && number <= 230 && number == std::floor(number))) {
                return failure(tag, "no space group has the number '" + unquoted(raw) + "'");
            }
            Outcome<SpaceGroup> group = spaceGroupByNumber(static_cast<int>(number));
            return group ? group : failure(tag, group.error());
        }
    }
    return Outcome<SpaceGroup>::failure(
        "no space group: none of _space_group_symop_operation_xyz, _space_group_name_Hall, "
        "_space_group_name_H-M_alt, _space_group_IT_number (or their _symmetry_ forms)");
}

// The charge of an ion's type symbol: "La3+" 3, "O2-" -2, "Cl-" -1, also
// with the sign first ("Fe+2"); 0 for anything else.
int chargeOf(const std::string& typeSymbol) {
    size_t i = 0;
    while (i < typeSymbol.size() && i < 2 &&
           std::isalpha(static_cast<unsigned char>(typeSymbol[i]))) {
        ++i;
    }
    const std::string rest = typeSymbol.substr(i);
    if (rest.empty() || rest.size() > 2) {
        return 0;
    }
    const char first = rest.front(), last = rest.back();
    const bool signLast = last == '+' || last == '-';
    const bool signFirst = first == '+' || first == '-';
    if (!signLast && !signFirst) {
        return 0;
    }
    const char sign = signLast ? last : first;
    const std::string digits = rest.size() == 2 ? std::string(1, signLast ? first : last) : "1";
    if (!std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '0') {
        return 0;
    }
    return (sign == '+' ? 1 : -1) * (digits[0] - '0');
}

// The anisotropic U of each labelled site, from _atom_site_aniso_U_ij or
// _atom_site_aniso_B_ij (B = 8 pi^2 U); a row with some of the six missing
// or no number is an error.
Outcome<std::map<std::string, std::array<double, 6>>> anisotropicU(gemmi::cif::Block& block) {
    using Result = Outcome<std::map<std::string, std::array<double, 6>>>;
    static const char* const IJ[6] = {"11", "22", "33", "12", "13", "23"};
    std::map<std::string, std::array<double, 6>> found;
    for (const char* kind : {"U", "B"}) {
        std::vector<std::string> tags{"label"};
        for (const char* ij : IJ) {
            tags.push_back(std::string("?") + kind + "_" + ij);
        }
        gemmi::cif::Table table = block.find("_atom_site_aniso_", tags);
        if (!table.ok()) {
            continue;
        }
        const double scale = kind[0] == 'B' ? 1 / EIGHT_PI_SQUARED : 1;
        for (size_t r = 0; r < table.length(); ++r) {
            gemmi::cif::Table::Row row = table[r];
            int given = 0;
            for (int k = 0; k < 6; ++k) {
                given += row.has2(k + 1);
            }
            if (given == 0 || found.count(unquoted(row[0])) != 0) {
                continue;
            }
            std::array<double, 6> u{};
            for (int k = 0; k < 6; ++k) {
                const double x = row.has2(k + 1) ? gemmi::cif::as_number(row[k + 1]) : NAN;
                if (!std::isfinite(x)) {
                    return Result::failure(std::string("_atom_site_aniso_") + kind + "_" + IJ[k] +
                                           " of site " + unquoted(row[0]) + " is not a number");
                }
                u[static_cast<size_t>(k)] = x * scale;
            }
            found[unquoted(row[0])] = u;
        }
    }
    return found;
}

Failure readBlock(gemmi::cif::Block& block, const std::string& name) {
    const auto failure = [&](const std::string& message) {
        return Failure::failure(name + ": " + message);
    };
    Outcome<CellParameters> cell = readCell(block);
    if (!cell) {
        return failure(cell.error());
    }
    Outcome<SpaceGroup> group = readSpaceGroup(block, *cell);
    if (!group) {
        return failure(group.error());
    }
    for (const char* tag :
         {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"}) {
        if (!block.find_values(tag)) {
            return failure(std::string("missing ") + tag);
        }
    }
    const gemmi::SmallStructure small = gemmi::make_small_structure_from_block(block);
    if (small.sites.empty()) {
        return failure("no atom sites in the _atom_site_ loop");
    }
    // The displacement items of each row, in the order of small.sites.
    enum { LABEL, U_ISO, B_ISO, ADP_TYPE };
    gemmi::cif::Table adp =
        block.find("_atom_site_", {"label", "?U_iso_or_equiv", "?B_iso_or_equiv", "?adp_type"});
    const Outcome<std::map<std::string, std::array<double, 6>>> aniso = anisotropicU(block);
    if (!aniso) {
        return failure(aniso.error());
    }
    const bool symbolColumn = static_cast<bool>(block.find_values("_atom_site_type_symbol"));
    std::vector<Site> sites;
    std::vector<std::string> notes;
    for (size_t i = 0; i < small.sites.size(); ++i) {
        const gemmi::SmallStructure::Site& s = small.sites[i];
        const std::string which = "site " + s.label;
        if (s.element == gemmi::El::X) {
            return failure(
                std::string(symbolColumn ? "_atom_site_type_symbol" : "_atom_site_label") + " of " +
                which + ": unknown element '" + s.type_symbol + "'");
        }
        const double xyz[3] = {s.fract.x, s.fract.y, s.fract.z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(xyz[k])) {
                return failure(std::string("_atom_site_fract_") + "xyz"[k] + " of " + which +
                               " is not a number");
            }
        }
        Site site;
        site.element = s.element.name();
        site.charge = chargeOf(s.type_symbol);
        site.label = s.label;
        site.x = s.fract.x;
        site.y = s.fract.y;
        site.z = s.fract.z;
        site.occupancy = s.occ;
        gemmi::cif::Table::Row row = adp[i];
        const double u = row.has2(U_ISO) ? gemmi::cif::as_number(row[U_ISO]) : NAN;
        const double b = row.has2(B_ISO) ? gemmi::cif::as_number(row[B_ISO]) : NAN;
        // A site's U_ij, unless its adp_type says it is isotropic; then
        // U_iso_or_equiv is U_eq of them.
        const std::string type = row.has2(ADP_TYPE) ? lowerCase(unquoted(row[ADP_TYPE])) : "";
        const auto tensor = aniso->find(s.label);
        if (tensor != aniso->end() && type != "uiso" && type != "biso") {
            site.anisotropic = true;
            site.u = tensor->second;
            const gemmi::SMat33<double> g{site.u[0], site.u[1], site.u[2],
                                          site.u[3], site.u[4], site.u[5]};
            site.bIso = EIGHT_PI_SQUARED * small.cell.calculate_u_eq(g);
        } else if (!std::isnan(u)) {
            site.bIso = EIGHT_PI_SQUARED * u;
        } else if (!std::isnan(b)) {
            site.bIso = b;
        } else {
            site.bIso = 0;
            notes.push_back(which + " has no displacement parameter: B = 0");
        }
        if (!(site.bIso >= 0)) {
            return failure("the displacement parameter of " + which + " is negative or no number");
        }
        sites.push_back(site);
    }
    std::string title = block.name;
    std::string raw;
    if (firstValue(block, "_chemical_name_common", raw) && !isNull(raw) && !unquoted(raw).empty()) {
        title = unquoted(raw);
    }
    Outcome<Structure> structure = makeStructure(title, *cell, *group, std::move(sites));
    if (!structure) {
        return failure(structure.error());
    }
    structure->notes = std::move(notes);
    return structure;
}

} // namespace

Outcome<Structure> readCifText(const std::string& text, const std::string& name) {
    try {
        gemmi::cif::Document document =
            gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
        gemmi::cif::Block* block = crystalBlock(document);
        if (block == nullptr) {
            return Failure::failure(name + ": no data block");
        }
        return readBlock(*block, name);
    } catch (const std::exception& e) {
        return Failure::failure(name + ": not a readable CIF: " + e.what());
    }
}

Outcome<Structure> readCifFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Failure::failure(path + ": cannot open the file");
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad() || content.fail()) {
        return Failure::failure(path + ": cannot read the file");
    }
    return readCifText(content.str(), path);
}

} // namespace xtalyx
