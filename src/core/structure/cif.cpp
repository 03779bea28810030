// CIF reading with gemmi's parser and small-structure model; gemmi's
// exceptions stop here and come back as messages.
#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>
#include <gemmi/small.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "cost/cost.h"
#include "files/files.h"
#include "structure/cif.h"
#include "text/text.h"

namespace xtalyx {

namespace {

// B = 8 pi^2 U (International Tables Vol. C, 8.2.1).
constexpr double EIGHT_PI_SQUARED = 78.95683520871486;

using Failure = Outcome<Structure, StructureFailure>;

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

// A temperature the file states in kelvin ("293(2)" is 293); none where the item is
// missing, unknown or no positive number.
std::optional<double> statedTemperature(gemmi::cif::Block& block, const std::string& tag) {
    std::string raw;
    if (!firstValue(block, tag, raw) || isNull(raw)) {
        return std::nullopt;
    }
    const double kelvin = gemmi::cif::as_number(raw);
    if (!(kelvin > 0) || !std::isfinite(kelvin)) {
        return std::nullopt;
    }
    return kelvin;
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

// The space group as the file gives it, and whether its symbol or number
// leaves the origin open (a group with two origin choices, named without one).
struct GroupRead {
    SpaceGroup group;
    std::string tag;    // the item that gave it
    std::string symbol; // as the file writes it
    bool originOpen = false;
    std::vector<std::string> notes; // what the other items of the group say otherwise
};

// The items that name the group, in the order they decide, besides the operations.
constexpr const char* HALL_TAGS[] = {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"};
constexpr const char* NAME_TAGS[] = {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"};
constexpr const char* NUMBER_TAGS[] = {"_space_group_IT_number", "_symmetry_Int_Tables_number"};

std::string groupText(const SpaceGroup& group) {
    return std::to_string(group.number) + " " + group.hermannMauguin;
}

// The other items of the file that name the group must name the one taken: a
// different group is refused, another setting of it (or an item that names no
// group) noted; the taken item decides.
Outcome<GroupRead> checkedAgainstOthers(GroupRead read, gemmi::cif::Block& block,
                                        const CellParameters& cell) {
    const std::string taken = read.tag + (read.symbol.empty() ? "" : " '" + read.symbol + "'");
    const auto compare = [&](const char* tag, const std::string& symbol,
                             const Outcome<SpaceGroup>& other, bool originOpen) -> std::string {
        const std::string named = std::string(tag) + " '" + symbol + "'";
        if (!other) {
            read.notes.push_back(named + " names no group this program reads (" + other.error() +
                                 "): " + taken + " decides");
            return {};
        }
        if (other->number != read.group.number) {
            return named + " names " + groupText(*other) + ", " + taken + " " +
                   groupText(read.group) +
                   ": expected the items of the space group to name one group";
        }
        bool sameSetting = other->hall == read.group.hall;
        if (originOpen) {
            for (const SpaceGroup& choice : originChoices(*other)) {
                sameSetting = sameSetting || choice.hall == read.group.hall;
            }
        }
        if (!sameSetting) {
            read.notes.push_back(named + " names the setting " + other->hermannMauguin + ", " +
                                 taken + " " + read.group.hermannMauguin + ": " + taken +
                                 " decides");
        }
        return {};
    };
    std::string raw;
    for (const char* tag : HALL_TAGS) {
        if (tag != read.tag && firstValue(block, tag, raw) && !isNull(raw)) {
            const std::string symbol = unquoted(raw);
            const std::string wrong = compare(tag, symbol, spaceGroupByHall(symbol), false);
            if (!wrong.empty()) {
                return Outcome<GroupRead>::failure(wrong);
            }
        }
    }
    for (const char* tag : NAME_TAGS) {
        if (tag != read.tag && firstValue(block, tag, raw) && !isNull(raw)) {
            const std::string symbol = trimmed(unquoted(raw));
            const std::string wrong = compare(tag, symbol, spaceGroupByName(symbol, cell),
                                              symbol.find(':') == std::string::npos);
            if (!wrong.empty()) {
                return Outcome<GroupRead>::failure(wrong);
            }
        }
    }
    for (const char* tag : NUMBER_TAGS) {
        if (tag != read.tag && firstValue(block, tag, raw) && !isNull(raw)) {
            const double number = gemmi::cif::as_number(raw);
            if (number != read.group.number) {
                return Outcome<GroupRead>::failure(
                    std::string(tag) + " '" + unquoted(raw) + "' is not the number of " + taken +
                    " (" + groupText(read.group) +
                    "): expected the items of the space group to name one group");
            }
        }
    }
    return read;
}

// From the operations, else the Hall symbol, else the Hermann-Mauguin
// symbol, else the number: the first of these the file has decides.
Outcome<GroupRead> readDecidingItem(gemmi::cif::Block& block, const CellParameters& cell) {
    using Result = Outcome<GroupRead>;
    const auto failure = [](const std::string& tag, const std::string& message) {
        return Result::failure(tag + ": " + message);
    };
    const auto read = [](Outcome<SpaceGroup> group, const std::string& tag,
                         const std::string& symbol, bool open) {
        return group ? Result(GroupRead{
                           *group, tag, symbol, open && !originChoices(*group).empty(), {}})
                     : Result::failure(tag + ": " + group.error());
    };
    for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
        gemmi::cif::Column column = block.find_values(tag);
        if (column && column.length() > 0) {
            std::vector<std::string> triplets;
            for (int i = 0; i < column.length(); ++i) {
                triplets.push_back(unquoted(column[i]));
            }
            // A Hall symbol beside them saves the search for their group.
            std::string hall;
            for (const char* hallTag : HALL_TAGS) {
                if (hall.empty() && firstValue(block, hallTag, hall) && isNull(hall)) {
                    hall.clear();
                }
            }
            return read(spaceGroupFromOperations(triplets, unquoted(hall)), tag, "", false);
        }
    }
    std::string raw;
    for (const char* tag : HALL_TAGS) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            return read(spaceGroupByHall(unquoted(raw)), tag, unquoted(raw), false);
        }
    }
    for (const char* tag : NAME_TAGS) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            const std::string symbol = trimmed(unquoted(raw));
            return read(spaceGroupByName(symbol, cell), tag, symbol,
                        symbol.find(':') == std::string::npos);
        }
    }
    for (const char* tag : NUMBER_TAGS) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            const double number = gemmi::cif::as_number(raw);
            if (!(number >= 1 && number <= 230 && number == std::floor(number))) {
                return failure(tag, "no space group has the number '" + unquoted(raw) + "'");
            }
            return read(spaceGroupByNumber(static_cast<int>(number)), tag, unquoted(raw), true);
        }
    }
    return Result::failure(
        "no space group: none of _space_group_symop_operation_xyz, _space_group_name_Hall, "
        "_space_group_name_H-M_alt, _space_group_IT_number (or their _symmetry_ forms)");
}

Outcome<GroupRead> readSpaceGroup(gemmi::cif::Block& block, const CellParameters& cell) {
    Outcome<GroupRead> read = readDecidingItem(block, cell);
    if (!read) {
        return read;
    }
    return checkedAgainstOthers(std::move(*read), block, cell);
}

// --- Origin choice ------------------------------------------------------------

// What a file states about its cell's content, to tell two origin choices
// apart: Z formula units of _chemical_formula_sum, and a density.
struct StatedContent {
    std::map<std::string, double> formula; // element -> count in one formula unit
    double z = 0;                          // 0: not stated
    double density = 0;                    // g/cm^3; 0: not stated
    std::string densityTag;
};

// "C12 H10 N2 O" as element counts; empty when any word is not one.
std::map<std::string, double> formulaSum(const std::string& text) {
    std::map<std::string, double> counts;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        size_t i = 0;
        while (i < word.size() && i < 2 && std::isalpha(static_cast<unsigned char>(word[i]))) {
            ++i;
        }
        const std::string symbol = elementSymbol(word.substr(0, i));
        double count = 1;
        if (i < word.size()) {
            char* end = nullptr;
            count = std::strtod(word.c_str() + i, &end);
            if (*end != '\0') {
                return {};
            }
        }
        if (symbol.empty() || !(count > 0)) {
            return {};
        }
        counts[symbol] += count;
    }
    return counts;
}

StatedContent statedContent(gemmi::cif::Block& block) {
    StatedContent stated;
    std::string raw;
    if (firstValue(block, "_chemical_formula_sum", raw) && !isNull(raw)) {
        stated.formula = formulaSum(unquoted(raw));
    }
    if (firstValue(block, "_cell_formula_units_Z", raw) && !isNull(raw)) {
        const double z = gemmi::cif::as_number(raw);
        stated.z = z > 0 && std::isfinite(z) ? z : 0;
    }
    for (const char* tag : {"_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas"}) {
        if (firstValue(block, tag, raw) && !isNull(raw)) {
            const double rho = gemmi::cif::as_number(raw);
            if (rho > 0 && std::isfinite(rho)) {
                stated.density = rho;
                stated.densityTag = tag;
                break;
            }
        }
    }
    return stated;
}

// Whether the cell holds Z times the formula (every element of the cell; one
// the sites leave out, such as hydrogen, does not count), or without Z the
// formula's proportions. Counts agree to 2 %.
bool contentAgrees(const Structure& s, const StatedContent& stated) {
    double scale = stated.z;
    for (const auto& [element, count] : cellContent(s)) {
        const auto f = stated.formula.find(element);
        if (f == stated.formula.end()) {
            return false;
        }
        if (scale == 0) {
            scale = count / f->second;
        }
        if (std::fabs(count - scale * f->second) > 0.02 * scale * f->second) {
            return false;
        }
    }
    return true;
}

// Atoms of the cell closer than this, whose occupancies add up to more than
// one, cannot both be there (the shortest bonds, to hydrogen, are 0.74 A).
constexpr double CLASH_DISTANCE = 0.5; // Angstrom

// The atoms of a cell in bins of fractional coordinates at least `distance`
// wide (a bin's thickness across its faces, 1 / (n |a*|)), so that atoms
// closer than that lie in neighbouring bins, across cell edges too: a search
// for near atoms compares each with its neighbours, not with all.
class AtomGrid {
  public:
    AtomGrid(const CellParameters& cell, const std::vector<Site>& atoms, double distance) {
        const Outcome<Mat33> g = reciprocalMetricOf(directLatticeOf(cell));
        for (int i = 0; i < 3; ++i) {
            const double star = g ? std::sqrt(g->at(i, i)) : 0;
            const double bins = star > 0 ? std::floor(1 / (distance * star)) : 1;
            n_[i] = static_cast<int64_t>(std::max(1.0, std::min(bins, 256.0)));
        }
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            order_.push_back({keyOf(binOf(atoms[a])), a});
        }
        std::sort(order_.begin(), order_.end());
    }
    // Calls visit(j) for every atom j in the bins next to atom a's (a among them).
    template <typename F> void neighbours(const Site& atom, const F& visit) const {
        const std::array<int64_t, 3> bin = binOf(atom);
        std::vector<int64_t> keys;
        for (int64_t di = -1; di <= 1; ++di) {
            for (int64_t dj = -1; dj <= 1; ++dj) {
                for (int64_t dk = -1; dk <= 1; ++dk) {
                    const std::array<int64_t, 3> at = {bin[0] + di, bin[1] + dj, bin[2] + dk};
                    keys.push_back(keyOf(at));
                }
            }
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (int64_t key : keys) {
            auto it = std::lower_bound(order_.begin(), order_.end(),
                                       std::pair<int64_t, std::size_t>(key, 0));
            for (; it != order_.end() && it->first == key; ++it) {
                visit(it->second);
            }
        }
    }

  private:
    std::array<int64_t, 3> binOf(const Site& atom) const {
        const double x[3] = {atom.x, atom.y, atom.z};
        std::array<int64_t, 3> bin{};
        for (int i = 0; i < 3; ++i) {
            const double w = x[i] - std::floor(x[i]);
            bin[static_cast<std::size_t>(i)] =
                std::min<int64_t>(n_[i] - 1, static_cast<int64_t>(w * static_cast<double>(n_[i])));
        }
        return bin;
    }
    int64_t keyOf(const std::array<int64_t, 3>& bin) const {
        int64_t key = 0;
        for (int i = 0; i < 3; ++i) {
            key = key * n_[i] + ((bin[static_cast<std::size_t>(i)] % n_[i]) + n_[i]) % n_[i];
        }
        return key;
    }
    int64_t n_[3] = {1, 1, 1};
    std::vector<std::pair<int64_t, std::size_t>> order_; // (bin, atom), by bin
};

// Squared distance of two atoms of a cell, across cell edges.
double separation(const Mat33& g, const Site& p, const Site& q) {
    double d[3] = {p.x - q.x, p.y - q.y, p.z - q.z};
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] -= std::round(d[i]);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            sum += d[i] * g.at(i, j) * d[j];
        }
    }
    return sum;
}

// The labels of two atoms of the cell that clash and their distance, if any
// do: the first pair (i, j), i < j, in the order of the atoms.
std::optional<std::string> clash(const Structure& s) {
    const std::vector<Site>& atoms = s.cellAtoms;
    if (atoms.size() > 20000) {
        return std::nullopt; // large cells are not searched, as they were not before the grid
    }
    const Mat33 g = directMetricOf(s.cell);
    const AtomGrid grid(s.cell, atoms, CLASH_DISTANCE);
    for (size_t i = 0; i < atoms.size(); ++i) {
        std::size_t first = atoms.size();
        double apart = 0;
        grid.neighbours(atoms[i], [&](std::size_t j) {
            if (j <= i || j >= first || atoms[i].occupancy + atoms[j].occupancy <= 1 + 1e-6) {
                return;
            }
            const double sum = separation(g, atoms[i], atoms[j]);
            if (sum < CLASH_DISTANCE * CLASH_DISTANCE) {
                first = j;
                apart = sum;
            }
        });
        if (first < atoms.size()) {
            char text[96];
            std::snprintf(text, sizeof text, "%s and %s %.2f A apart", atoms[i].label.c_str(),
                          atoms[first].label.c_str(), std::sqrt(apart));
            return std::string(text);
        }
    }
    return std::nullopt;
}

// Atoms this close (1e-3 A) are the same atom of two cells.
constexpr double SAME_ATOM_DISTANCE = 1e-3;

bool sameAtoms(const Structure& a, const Structure& b) {
    if (a.cellAtoms.size() != b.cellAtoms.size()) {
        return false;
    }
    const Mat33 g = directMetricOf(a.cell);
    const AtomGrid grid(b.cell, b.cellAtoms, SAME_ATOM_DISTANCE);
    for (const Site& p : a.cellAtoms) {
        bool found = false;
        grid.neighbours(p, [&](std::size_t j) {
            const Site& q = b.cellAtoms[j];
            found = found || (p.element == q.element && p.occupancy == q.occupancy &&
                              separation(g, p, q) < SAME_ATOM_DISTANCE * SAME_ATOM_DISTANCE);
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

std::string originOf(const SpaceGroup& group) {
    return group.hermannMauguin.substr(group.hermannMauguin.size() - 1);
}

std::string densityText(double rho) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", rho);
    return text;
}

// Of the two origin choices of a group named without one, the structure of
// the one that agrees with what the file states (the cell's content, its
// density, atoms that do not clash), with a note that says so; a failure
// when nothing or everything agrees.
Failure byOriginChoice(const GroupRead& read, const StatedContent& stated, const std::string& title,
                       const CellParameters& cell, const std::vector<Site>& sites,
                       CellAtoms atoms) {
    using Result = Failure;
    // Counted first: their contents and densities decide most files; their
    // atoms are made where they are compared, and for the one taken.
    std::vector<Structure> candidates;
    for (const SpaceGroup& choice : originChoices(read.group)) {
        Failure s = makeStructure(title, cell, choice, sites, CellAtoms::Counted);
        if (!s) {
            return s;
        }
        candidates.push_back(std::move(*s));
    }
    const auto expanded = [&](Structure& s) {
        if (s.cellAtoms.empty()) {
            s.cellAtoms = expandToCell(s.cell, s.spaceGroup, s.sites);
        }
    };
    const auto countOf = [](const Structure& s) {
        double n = 0;
        for (const Site& site : s.sites) {
            n += site.multiplicity;
        }
        return n;
    };
    const auto taking = [&](Structure chosen) -> Failure {
        if (atoms == CellAtoms::Expanded) {
            if (const std::optional<Refusal> refused = weighCellAtoms(countOf(chosen))) {
                return Result::failure({refusalMessage(*refused), true});
            }
            expanded(chosen);
        } else {
            chosen.cellAtoms.clear();
        }
        return chosen;
    };
    const std::string named = read.tag + " '" + read.symbol + "'";
    if (candidates.size() != 2) {
        return taking(std::move(candidates.front()));
    }
    // The same atoms both ways need the same content; their atoms are compared
    // where the cells are small enough to hold them.
    const bool alike = cellContent(candidates[0]) == cellContent(candidates[1]) &&
                       countOf(candidates[0]) <= MOST_CELL_ATOMS;
    if (alike) {
        expanded(candidates[0]);
        expanded(candidates[1]);
        if (sameAtoms(candidates[0], candidates[1])) {
            return taking(std::move(candidates.front()));
        }
    }
    for (Structure& c : candidates) {
        if (countOf(c) <= 20000) {
            expanded(c); // for the test of clashing atoms
        }
    }
    struct Verdict {
        bool content = true, density = true;
        std::optional<std::string> clash;
        bool agrees() const { return content && density && !clash; }
    } verdicts[2];
    const bool haveContent = !stated.formula.empty();
    for (int i = 0; i < 2; ++i) {
        verdicts[i].content = !haveContent || contentAgrees(candidates[i], stated);
        verdicts[i].density =
            stated.density == 0 ||
            std::fabs(density(candidates[i]) - stated.density) <= 0.03 * stated.density;
        verdicts[i].clash = clash(candidates[i]);
    }
    const std::string contents = "origin choice 1 gives " + chemicalFormula(candidates[0]) +
                                 ", choice 2 " + chemicalFormula(candidates[1]);
    const std::string expected =
        ": expected the origin choice in the symbol ('" +
        read.group.hermannMauguin.substr(0, read.group.hermannMauguin.size() - 2) +
        ":1' or ':2'), the Hall symbol or the operations";
    if (verdicts[0].agrees() == verdicts[1].agrees()) {
        const bool neither = !verdicts[0].agrees();
        return Result::failure(
            {named + " has two origin choices and " +
                 (neither ? "neither agrees with the file (" + contents + ")"
                          : "nothing in the file tells them apart (" + contents +
                                "; the file states no _cell_formula_units_Z and "
                                "_chemical_formula_sum or density that decide)") +
                 expected,
             false});
    }
    const int taken = verdicts[0].agrees() ? 0 : 1;
    const int other = 1 - taken;
    std::string why;
    if (haveContent && !verdicts[other].content) {
        why = "whose cell holds " + chemicalFormula(candidates[taken]) + " as " +
              (stated.z > 0 ? "_cell_formula_units_Z times " : "") +
              "_chemical_formula_sum states (choice " + originOf(candidates[other].spaceGroup) +
              ": " + chemicalFormula(candidates[other]) + ")";
    } else if (!verdicts[other].density) {
        why = "whose density " + densityText(density(candidates[taken])) + " g/cm^3 agrees with " +
              stated.densityTag + " (choice " + originOf(candidates[other].spaceGroup) + ": " +
              densityText(density(candidates[other])) + " g/cm^3)";
    } else {
        why = "where no atoms clash (choice " + originOf(candidates[other].spaceGroup) + " puts " +
              *verdicts[other].clash + ")";
    }
    Structure chosen = std::move(candidates[static_cast<size_t>(taken)]);
    chosen.notes.push_back(named + " names no origin choice: " + chosen.spaceGroup.hermannMauguin +
                           " taken, " + why);
    return taking(std::move(chosen));
}

// An anion holds at most this many electrons beyond its atom's (none real
// beyond -4).
constexpr int MOST_ANION_CHARGE = 8;

// The charge a type symbol gives its element after the element's letters:
// "La3+" 3, "O2-" -2, "Cl-" -1, also with the sign first ("Fe+2"); 0 when
// nothing follows. A symbol of the _atom_site_type_symbol column that says
// something else is read as the neutral atom with a note; a charge the atom
// cannot have (more electrons lost than it holds) is refused. A symbol taken
// from the label ("Fe1") is read as the neutral atom unless it reads as one
// with a charge.
Outcome<int> chargeOf(const gemmi::SmallStructure::Site& site, bool typeColumn,
                      const std::string& which, std::vector<std::string>& notes) {
    const std::string& symbol = site.type_symbol;
    const std::string element = site.element.name();
    const std::string rest = symbol.substr(std::min(symbol.size(), element.size()));
    const bool digitsFirst = !rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]));
    const std::size_t digitsAt = digitsFirst ? 0 : 1;
    const std::size_t digits = rest.find_first_not_of("0123456789", digitsAt);
    const std::size_t digitsEnd = digits == std::string::npos ? rest.size() : digits;
    const std::string sign = digitsFirst ? rest.substr(digitsEnd) : rest.substr(0, 1);
    const bool charged = !rest.empty() && (sign == "+" || sign == "-") &&
                         (digitsFirst ? digitsEnd + 1 == rest.size() : digitsEnd == rest.size());
    const std::string quotedSymbol = "'" + symbol + "'";
    if (rest.empty() || (!charged && !typeColumn)) {
        return 0;
    }
    if (!charged) {
        notes.push_back("_atom_site_type_symbol " + quotedSymbol + " of " + which +
                        " is no element with a charge (as Fe3+ or O2-): read as neutral " +
                        element);
        return 0;
    }
    const std::string number = rest.substr(digitsAt, digitsEnd - digitsAt);
    // More digits than any charge has are a charge beyond every atom's.
    const long magnitude = number.empty() ? 1 : number.size() > 4 ? 100000 : std::stol(number);
    const int z = site.element.atomic_number();
    if (magnitude == 0) {
        notes.push_back("_atom_site_type_symbol " + quotedSymbol + " of " + which +
                        " gives the charge 0: read as neutral " + element);
        return 0;
    }
    if (sign == "+" ? magnitude > z : magnitude > MOST_ANION_CHARGE) {
        return Outcome<int>::failure(
            "_atom_site_type_symbol " + quotedSymbol + " of " + which + ": a charge of " + sign +
            (number.size() > 4 ? number.substr(0, 4) + "..." : number) +
            (sign == "+" ? ", more than the " + std::to_string(z) + " electrons of " + element
                         : ", more than an anion holds (at most " +
                               std::to_string(MOST_ANION_CHARGE) + ")"));
    }
    return static_cast<int>(sign == "+" ? magnitude : -magnitude);
}

// The anisotropic U of each labelled site, from _atom_site_aniso_U_ij or
// _atom_site_aniso_B_ij (B = 8 pi^2 U); a row with some of the six missing
// or no number is an error, and so are two rows of one site that differ.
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
            if (given == 0) {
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
            const std::string label = unquoted(row[0]);
            const auto earlier = found.find(label);
            if (earlier != found.end()) {
                // A repeated row that says the same is harmless; one that does not,
                // nobody can choose.
                for (size_t k = 0; k < 6; ++k) {
                    if (std::fabs(earlier->second[k] - u[k]) >
                        1e-9 * std::max(std::fabs(u[k]), std::fabs(earlier->second[k]))) {
                        return Result::failure("site " + label +
                                               " has two rows of _atom_site_aniso_ that differ: "
                                               "expected one row a site");
                    }
                }
                continue;
            }
            found[label] = u;
        }
    }
    return found;
}

// The rows of the _atom_site_ loop as gemmi reads a small structure: the
// element (and an ion's charge) from the type symbol, else from the label; an
// occupancy of '?' or '.' is 1.
std::vector<gemmi::SmallStructure::Site> atomSites(gemmi::cif::Block& block) {
    enum { LABEL, SYMBOL, X, Y, Z, OCCUPANCY };
    std::vector<gemmi::SmallStructure::Site> sites;
    for (auto row : block.find("_atom_site_", {"label", "?type_symbol", "?fract_x", "?fract_y",
                                               "?fract_z", "?occupancy"})) {
        gemmi::SmallStructure::Site site;
        site.label = gemmi::cif::as_string(row[LABEL]);
        site.type_symbol = row.has(SYMBOL) ? gemmi::cif::as_string(row[SYMBOL]) : site.label;
        site.fract.x = row.has(X) ? gemmi::cif::as_number(row[X]) : NAN;
        site.fract.y = row.has(Y) ? gemmi::cif::as_number(row[Y]) : NAN;
        site.fract.z = row.has(Z) ? gemmi::cif::as_number(row[Z]) : NAN;
        site.occ = row.has(OCCUPANCY) ? gemmi::cif::as_number(row[OCCUPANCY], 1.0) : 1.0;
        gemmi::split_element_and_charge(site.type_symbol, &site);
        sites.push_back(site);
    }
    return sites;
}

// Sites named in one note at most; the rest are counted.
constexpr std::size_t MOST_SITES_NAMED = 5;

// One note for the sites without a displacement parameter, whatever their
// number: it stands in every row of a command's results.
std::string withoutDisplacementNote(const std::vector<std::string>& labels) {
    if (labels.size() == 1) {
        return "site " + labels.front() + " has no displacement parameter: B = 0";
    }
    std::string named;
    const std::size_t shown = std::min(labels.size(), MOST_SITES_NAMED);
    for (std::size_t i = 0; i < shown; ++i) {
        named += (i == 0                                     ? ""
                  : i + 1 == shown && shown == labels.size() ? " and "
                                                             : ", ") +
                 labels[i];
    }
    if (shown < labels.size()) {
        named += " and " + std::to_string(labels.size() - shown) + " more";
    }
    return "sites " + named + " have no displacement parameter: B = 0";
}

Failure readBlock(gemmi::cif::Block& block, const std::string& name, CellAtoms atoms) {
    const auto failure = [&](const std::string& message) {
        return Failure::failure({name + ": " + message, false});
    };
    Outcome<CellParameters> cell = readCell(block);
    if (!cell) {
        return failure(cell.error());
    }
    Outcome<GroupRead> group = readSpaceGroup(block, *cell);
    if (!group) {
        return failure(group.error());
    }
    for (const char* tag :
         {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"}) {
        if (!block.find_values(tag)) {
            return failure(std::string("missing ") + tag);
        }
    }
    const std::vector<gemmi::SmallStructure::Site> rows = atomSites(block);
    if (rows.empty()) {
        return failure("no atom sites in the _atom_site_ loop");
    }
    const gemmi::UnitCell unitCell(cell->a, cell->b, cell->c, cell->alpha, cell->beta, cell->gamma);
    // The displacement items of each row, in the order of the sites.
    enum { LABEL, U_ISO, B_ISO, ADP_TYPE };
    gemmi::cif::Table adp =
        block.find("_atom_site_", {"label", "?U_iso_or_equiv", "?B_iso_or_equiv", "?adp_type"});
    const Outcome<std::map<std::string, std::array<double, 6>>> aniso = anisotropicU(block);
    if (!aniso) {
        return failure(aniso.error());
    }
    // A row for a site the file does not have belongs to no atom.
    for (const auto& entry : *aniso) {
        const std::string& label = entry.first;
        const bool named = std::any_of(rows.begin(), rows.end(),
                                       [&label](const auto& row) { return row.label == label; });
        if (!named) {
            return failure("_atom_site_aniso_label '" + label +
                           "' names no site of _atom_site_label: expected the labels of the "
                           "atom sites");
        }
    }
    const bool symbolColumn = static_cast<bool>(block.find_values("_atom_site_type_symbol"));
    std::vector<Site> sites;
    std::vector<std::string> notes = group->notes;
    std::vector<std::string> withoutB; // labels of the sites without a displacement parameter
    for (size_t i = 0; i < rows.size(); ++i) {
        const gemmi::SmallStructure::Site& s = rows[i];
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
        const Outcome<int> charge = chargeOf(s, symbolColumn, which, notes);
        if (!charge) {
            return failure(charge.error());
        }
        site.charge = *charge;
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
            site.bIso = EIGHT_PI_SQUARED * unitCell.calculate_u_eq(g);
        } else if (!std::isnan(u)) {
            site.bIso = EIGHT_PI_SQUARED * u;
        } else if (!std::isnan(b)) {
            site.bIso = b;
        } else {
            site.bIso = 0;
            withoutB.push_back(s.label);
        }
        if (!(site.bIso >= 0)) {
            return failure("the displacement parameter of " + which + " is negative or no number");
        }
        sites.push_back(site);
    }
    if (!withoutB.empty()) {
        notes.push_back(withoutDisplacementNote(withoutB));
    }
    std::string title = block.name;
    std::string raw;
    if (firstValue(block, "_chemical_name_common", raw) && !isNull(raw) && !unquoted(raw).empty()) {
        title = unquoted(raw);
    }
    Failure structure =
        group->originOpen ? byOriginChoice(*group, statedContent(block), title, *cell, sites, atoms)
                          : makeStructure(title, *cell, group->group, std::move(sites), atoms);
    if (!structure) {
        return Failure::failure(
            {name + ": " + structure.error().message, structure.error().refused});
    }
    notes.insert(notes.end(), structure->notes.begin(), structure->notes.end());
    structure->notes = std::move(notes);
    structure->cellTemperature = statedTemperature(block, "_cell_measurement_temperature");
    structure->displacementTemperature = statedTemperature(block, "_diffrn_ambient_temperature");
    return structure;
}

} // namespace

Outcome<Structure, StructureFailure> readCifText(const std::string& text, const std::string& name,
                                                 CellAtoms atoms) {
    try {
        gemmi::cif::Document document =
            gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
        gemmi::cif::Block* block = crystalBlock(document);
        if (block == nullptr) {
            return Failure::failure({name + ": no data block", false});
        }
        return readBlock(*block, name, atoms);
    } catch (const std::exception& e) {
        return Failure::failure({name + ": not a readable CIF: " + e.what(), false});
    }
}

Outcome<Structure, StructureFailure> readCifFile(const std::string& path, CellAtoms atoms) {
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_CIF_BYTES);
    if (!text) {
        return Failure::failure({text.error().message, false});
    }
    return readCifText(*text, path, atoms);
}

namespace {

Outcome<Structure> withMessage(Outcome<Structure, StructureFailure> s) {
    if (!s) {
        return Outcome<Structure>::failure(s.error().message);
    }
    return std::move(*s);
}

} // namespace

Outcome<Structure> readCifText(const std::string& text, const std::string& name) {
    return withMessage(readCifText(text, name, CellAtoms::Expanded));
}

Outcome<Structure> readCifFile(const std::string& path) {
    return withMessage(readCifFile(path, CellAtoms::Expanded));
}

} // namespace xtalyx
