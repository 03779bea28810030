// Space groups from gemmi's table of settings and its Hall-symbol parser.
#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "structure/structure.h"
#include "text/text.h"

namespace xtalyx {

static_assert(SYMMETRY_DENOMINATOR == gemmi::Op::DEN, "translations in gemmi's units");

namespace {

// Words separated by single blanks: "-P  4 2 3 " is "-P 4 2 3".
std::string collapsedBlanks(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
        } else {
            if (blank) {
                out += ' ';
            }
            out += c;
            blank = false;
        }
    }
    return out;
}

// Whether `words` is `collapsed` with blanks in other places and numbers,
// without making a string.
bool sameWords(const char* words, const std::string& collapsed) {
    size_t at = 0;
    bool blank = false;
    for (const char* c = words; *c != '\0'; ++c) {
        if (std::isspace(static_cast<unsigned char>(*c))) {
            blank = at > 0;
            continue;
        }
        if (blank) {
            if (at >= collapsed.size() || collapsed[at] != ' ') {
                return false;
            }
            ++at;
            blank = false;
        }
        if (at >= collapsed.size() || collapsed[at] != *c) {
            return false;
        }
        ++at;
    }
    return at == collapsed.size();
}

// Every operation of both, centring included, the same: each operation
// packed into one number (rotation entries -1, 0, 1 and translations in
// 1/24), the two lists sorted and compared.
bool sameOperations(const gemmi::GroupOps& a, const gemmi::GroupOps& b) {
    const auto packed = [](const gemmi::GroupOps& g, std::vector<uint64_t>& out) {
        for (const gemmi::Op& so : g.sym_ops) {
            for (const gemmi::Op::Tran& c : g.cen_ops) {
                const gemmi::Op op = so.add_centering(c);
                uint64_t code = 0;
                for (const auto& row : op.rot) {
                    for (int x : row) {
                        const int entry = x / gemmi::Op::DEN + 1;
                        if (x % gemmi::Op::DEN != 0 || entry < 0 || entry > 2) {
                            return false;
                        }
                        code = code * 3 + static_cast<uint64_t>(entry);
                    }
                }
                for (int t : op.tran) {
                    code = code * gemmi::Op::DEN + static_cast<uint64_t>(t);
                }
                out.push_back(code);
            }
        }
        std::sort(out.begin(), out.end());
        return true;
    };
    std::vector<uint64_t> p, q;
    if (!packed(a, p) || !packed(b, q)) {
        return a.is_same_as(b);
    }
    return p == q;
}

SymmetryOperation plainOperation(const gemmi::Op& op) {
    SymmetryOperation plain;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            plain.rotation[i][j] = op.rot[i][j] / gemmi::Op::DEN;
        }
        plain.translation[i] = op.tran[i];
    }
    return plain;
}

gemmi::Op gemmiOperation(const SymmetryOperation& plain) {
    gemmi::Op op;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            op.rot[i][j] = plain.rotation[i][j] * gemmi::Op::DEN;
        }
        op.tran[i] = plain.translation[i];
    }
    return op;
}

// The plain group of a table entry, with the operations as gemmi orders them.
SpaceGroup fromTable(const gemmi::SpaceGroup& entry, const gemmi::GroupOps& ops) {
    SpaceGroup group;
    group.number = entry.number;
    group.hermannMauguin = entry.xhm();
    group.hall = trimmed(entry.hall);
    for (const gemmi::Op& op : ops.sym_ops) {
        group.operations.push_back(plainOperation(op));
    }
    for (const gemmi::Op::Tran& t : ops.cen_ops) {
        group.centring.push_back({t[0], t[1], t[2]});
    }
    return group;
}

SpaceGroup fromTable(const gemmi::SpaceGroup& entry) {
    return fromTable(entry, entry.operations());
}

bool isIdentityRotation(const gemmi::Op::Rot& rot) {
    return rot == gemmi::Op::identity().rot;
}

// gemmi's triplet parser multiplies numbers before it checks them, so a long
// run of digits would overflow there: operations have one- or two-digit
// numbers ("1/2", "x+1/12") and are short.
bool plausibleSymbol(const std::string& text) {
    if (text.size() > 80) {
        return false;
    }
    int digits = 0;
    for (char c : text) {
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits > 2) {
            return false;
        }
    }
    return true;
}

// gemmi takes the rhombohedral entry of a symbol without setting when
// gamma < 1.125 alpha; zeros keep the default, hexagonal axes.
Outcome<SpaceGroup> byName(const std::string& symbol, double alpha, double gamma) {
    const std::string text = trimmed(symbol);
    const bool startsWithLetter =
        !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]));
    const gemmi::SpaceGroup* entry =
        startsWithLetter ? gemmi::find_spacegroup_by_name(text, alpha, gamma) : nullptr;
    if (entry == nullptr) {
        return Outcome<SpaceGroup>::failure("unknown Hermann-Mauguin symbol '" + text + "'");
    }
    return fromTable(*entry);
}

} // namespace

Outcome<SpaceGroup> spaceGroupByNumber(int number) {
    if (number < 1 || number > 230) {
        return Outcome<SpaceGroup>::failure("no space group has the number " +
                                            std::to_string(number) + " (1 to 230)");
    }
    // The first entry of a number in gemmi's table is its default setting.
    for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
        if (entry.number == number) {
            return fromTable(entry);
        }
    }
    return Outcome<SpaceGroup>::failure("no space group has the number " + std::to_string(number));
}

Outcome<SpaceGroup> spaceGroupByName(const std::string& symbol) {
    return byName(symbol, 0, 0);
}

Outcome<SpaceGroup> spaceGroupByName(const std::string& symbol, const CellParameters& cell) {
    return byName(symbol, cell.alpha, cell.gamma);
}

Outcome<SpaceGroup> spaceGroupByHall(const std::string& symbol) {
    // Compared with the Hall symbols of gemmi's table rather than parsed:
    // gemmi's Hall parser indexes out of bounds on some malformed symbols.
    const std::string text = trimmed(symbol);
    const std::string wanted = collapsedBlanks(text);
    for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
        if (sameWords(entry.hall, wanted)) {
            return fromTable(entry);
        }
    }
    return Outcome<SpaceGroup>::failure("unknown Hall symbol '" + text + "'");
}

Outcome<SpaceGroup> spaceGroupFromOperations(const std::vector<std::string>& triplets,
                                             const std::string& hall) {
    std::vector<gemmi::Op> ops;
    for (const std::string& triplet : triplets) {
        if (!plausibleSymbol(triplet)) {
            return Outcome<SpaceGroup>::failure("cannot read the operation '" + triplet + "'");
        }
        try {
            const gemmi::Op op = gemmi::parse_triplet(triplet).wrap();
            const int det = op.det_rot();
            const int unit = gemmi::Op::DEN * gemmi::Op::DEN * gemmi::Op::DEN;
            bool whole = true;
            for (const auto& row : op.rot) {
                for (int x : row) {
                    whole = whole && x % gemmi::Op::DEN == 0;
                }
            }
            if (!whole || (det != unit && det != -unit)) {
                return Outcome<SpaceGroup>::failure("'" + triplet +
                                                    "' is no crystallographic operation");
            }
            // A file may list an operation twice; it is the same operation.
            if (std::find(ops.begin(), ops.end(), op) == ops.end()) {
                ops.push_back(op);
            }
        } catch (const std::exception&) {
            return Outcome<SpaceGroup>::failure("cannot read the operation '" + triplet + "'");
        }
    }
    bool hasIdentity = false;
    for (const gemmi::Op& op : ops) {
        hasIdentity = hasIdentity || op == gemmi::Op::identity();
    }
    if (!hasIdentity) {
        return Outcome<SpaceGroup>::failure("the operations lack the identity x,y,z");
    }
    gemmi::GroupOps group = gemmi::split_centering_vectors(ops);
    // The zero translation first, as gemmi's tests of absence expect.
    for (size_t i = 0; i < group.cen_ops.size(); ++i) {
        if (group.cen_ops[i] == gemmi::Op::Tran{0, 0, 0}) {
            std::swap(group.cen_ops[0], group.cen_ops[i]);
        }
    }
    if (group.cen_ops.empty() || !isIdentityRotation(group.sym_ops[0].rot)) {
        return Outcome<SpaceGroup>::failure("the operations form no space group");
    }
    const gemmi::SpaceGroup* entry = nullptr;
    const std::string stated = collapsedBlanks(trimmed(hall));
    for (const gemmi::SpaceGroup& candidate : gemmi::spacegroup_tables::main) {
        if (!stated.empty() && sameWords(candidate.hall, stated)) {
            entry = sameOperations(group, candidate.operations()) ? &candidate : nullptr;
            break;
        }
    }
    if (entry == nullptr) {
        entry = gemmi::find_spacegroup_by_ops(group);
    }
    if (entry == nullptr) {
        return Outcome<SpaceGroup>::failure(
            "the operations match no space group in any tabulated setting");
    }
    // The file's own operations, in the file's order; the table's symbols.
    return fromTable(*entry, group);
}

std::vector<SpaceGroup> originChoices(const SpaceGroup& group) {
    const std::string& hm = group.hermannMauguin;
    const std::string::size_type colon = hm.rfind(':');
    if (colon == std::string::npos || (hm.substr(colon) != ":1" && hm.substr(colon) != ":2")) {
        return {};
    }
    const std::string base = hm.substr(0, colon);
    std::vector<SpaceGroup> choices;
    for (const char ext : {'1', '2'}) {
        for (const gemmi::SpaceGroup& entry : gemmi::spacegroup_tables::main) {
            if (entry.number == group.number && entry.ext == ext && base == entry.hm) {
                choices.push_back(fromTable(entry));
            }
        }
    }
    return choices;
}

Outcome<SpaceGroup> lookUpSpaceGroup(const std::string& text) {
    const std::string t = trimmed(text);
    if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) {
        char* end = nullptr;
        const long number = std::strtol(t.c_str(), &end, 10);
        if (*end == '\0') {
            return spaceGroupByNumber(number >= 1 && number <= 230 ? static_cast<int>(number) : 0);
        }
    }
    Outcome<SpaceGroup> named = spaceGroupByName(t);
    if (named) {
        return named;
    }
    Outcome<SpaceGroup> byHall = spaceGroupByHall(t);
    if (byHall) {
        return byHall;
    }
    return Outcome<SpaceGroup>::failure("unknown space group '" + t + "'");
}

CrystalSystem crystalSystemOf(const SpaceGroup& group) {
    const int n = group.number;
    if (n >= 195) {
        return CrystalSystem::Cubic;
    }
    if (n >= 168) {
        return CrystalSystem::Hexagonal;
    }
    if (n >= 143) {
        const std::string& hm = group.hermannMauguin;
        const bool rhombohedralAxes = hm.size() >= 2 && hm.compare(hm.size() - 2, 2, ":R") == 0;
        return rhombohedralAxes ? CrystalSystem::Trigonal : CrystalSystem::Hexagonal;
    }
    if (n >= 75) {
        return CrystalSystem::Tetragonal;
    }
    if (n >= 16) {
        return CrystalSystem::Orthorhombic;
    }
    if (n >= 3) {
        return CrystalSystem::Monoclinic;
    }
    return CrystalSystem::Triclinic;
}

std::vector<SymmetryOperation> cellOperations(const SpaceGroup& group) {
    std::vector<SymmetryOperation> all;
    for (const std::array<int, 3>& t : group.centring) {
        for (const SymmetryOperation& op : group.operations) {
            SymmetryOperation combined = op;
            for (int i = 0; i < 3; ++i) {
                combined.translation[i] = (op.translation[i] + t[i]) % SYMMETRY_DENOMINATOR;
            }
            all.push_back(combined);
        }
    }
    return all;
}

std::array<double, 3> applyOperation(const SymmetryOperation& op, const std::array<double, 3>& x) {
    std::array<double, 3> y{};
    for (int i = 0; i < 3; ++i) {
        y[i] = static_cast<double>(op.translation[i]) / SYMMETRY_DENOMINATOR;
        for (int j = 0; j < 3; ++j) {
            y[i] += op.rotation[i][j] * x[j];
        }
    }
    return y;
}

std::string operationText(const SymmetryOperation& operation) {
    return gemmiOperation(operation).triplet();
}

bool systematicallyAbsent(const SpaceGroup& group, std::int64_t h, std::int64_t k, std::int64_t l) {
    // (h k l) is absent when an operation (R, t) of the cell keeps it, h R = h,
    // and shifts its phase, h.t not an integer: the atoms x and R x + t then
    // scatter in opposite phases (International Tables A, 2016, sect. 1.6.3).
    // 128-bit sums, so that any 64-bit indices give the exact verdict.
    __extension__ using Wide = __int128;
    const std::array<std::int64_t, 3> hkl{{h, k, l}};
    const std::vector<std::array<int, 3>> centrings =
        group.centring.empty() ? std::vector<std::array<int, 3>>{{0, 0, 0}} : group.centring;
    for (const SymmetryOperation& op : group.operations) {
        bool kept = true;
        for (int j = 0; j < 3 && kept; ++j) {
            Wide sum = 0;
            for (int i = 0; i < 3; ++i) {
                sum += static_cast<Wide>(hkl[i]) * op.rotation[i][j];
            }
            kept = sum == hkl[j];
        }
        if (!kept) {
            continue;
        }
        for (const std::array<int, 3>& centring : centrings) {
            Wide phase = 0;
            for (int i = 0; i < 3; ++i) {
                phase += static_cast<Wide>(hkl[i]) * (op.translation[i] + centring[i]);
            }
            if (phase % SYMMETRY_DENOMINATOR != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace xtalyx
