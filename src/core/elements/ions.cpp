#include "elements/ions.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "files/files.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct Subshell {
    int n = 0;
    int l = 0;
    int electrons = 0;
};

// The subshells in Madelung's order of filling: by n + l, then by n (to 7p,
// room for 118 electrons).
std::vector<Subshell> madelungOrder() {
    std::vector<Subshell> order;
    for (int n = 1; n <= 7; ++n) {
        for (int l = 0; l < n && l <= 3; ++l) {
            order.push_back({n, l, 0});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Subshell& a, const Subshell& b) {
        return a.n + a.l != b.n + b.l ? a.n + a.l < b.n + b.l : a.n < b.n;
    });
    return order;
}

// `count` electrons filled in Madelung's order.
std::vector<Subshell> configuration(int count) {
    std::vector<Subshell> shells = madelungOrder();
    for (Subshell& shell : shells) {
        const int room = 2 * (2 * shell.l + 1);
        shell.electrons = std::min(room, count);
        count -= shell.electrons;
    }
    return shells;
}

// Slater's groups: (1s) (2s,2p) (3s,3p) (3d) (4s,4p) (4d) (4f) (5s,5p) ...; an
// s or p electron's group is its shell's s and p, a d or f electron's its own.
bool sameGroup(const Subshell& a, int n, int l) {
    return a.n == n && (l <= 1 ? a.l <= 1 : a.l == l);
}
// Whether a group lies before (n, l)'s in Slater's order: by n, then s p < d < f.
bool groupBefore(const Subshell& a, int n, int l) {
    const int rankA = a.l <= 1 ? 0 : a.l - 1, rank = l <= 1 ? 0 : l - 1;
    return a.n < n || (a.n == n && rankA < rank);
}

double effectiveQuantumNumber(int n) {
    static const double N_STAR[] = {1, 2, 3, 3.7, 4.0, 4.2};
    return N_STAR[std::min(n, 6) - 1];
}

// One electron of the group of (n, l) in the configuration of nuclear charge z,
// as a density r^(2n*-2) exp(-alpha r): alpha = 2 (z - S) / (n* a0).
OrbitalTerm slaterOrbital(const std::vector<Subshell>& shells, int z, int n, int l,
                          double electrons) {
    double screening = 0;
    bool self = true; // the electron itself is not counted
    for (const Subshell& shell : shells) {
        double count = shell.electrons;
        if (sameGroup(shell, n, l) && self && count > 0) {
            count -= 1;
            self = false;
        }
        if (sameGroup(shell, n, l)) {
            screening += count * (n == 1 ? 0.30 : 0.35);
        } else if (l >= 2 && groupBefore(shell, n, l)) {
            screening += count;
        } else if (l <= 1 && shell.n == n - 1) {
            screening += 0.85 * count;
        } else if (l <= 1 && shell.n < n - 1) {
            screening += count;
        }
    }
    const double nStar = effectiveQuantumNumber(n);
    const double zeta = std::max(z - screening, 0.1) / nStar;
    return {electrons, nStar, 2 * zeta / BOHR_RADIUS};
}

} // namespace

std::vector<OrbitalTerm> ionChargeTerms(int z, int charge) {
    std::vector<OrbitalTerm> terms;
    // Madelung's order has room for 118 electrons.
    if (charge == 0 || charge > z || z - charge > 118) {
        return terms;
    }
    std::vector<Subshell> shells = configuration(z);
    if (charge > 0) {
        // The electrons the neutral atom holds and the cation lost.
        const std::vector<Subshell> neutral = shells;
        for (int lost = 0; lost < charge; ++lost) {
            auto outermost = std::max_element(
                shells.begin(), shells.end(), [](const Subshell& a, const Subshell& b) {
                    const int ka = a.electrons > 0 ? a.n * 4 + a.l : -1;
                    const int kb = b.electrons > 0 ? b.n * 4 + b.l : -1;
                    return ka < kb;
                });
            outermost->electrons -= 1;
            terms.push_back(slaterOrbital(neutral, z, outermost->n, outermost->l, -1));
        }
    } else {
        // The electrons the anion holds beyond the neutral atom's.
        const std::vector<Subshell> anion = configuration(z - charge);
        for (std::size_t i = 0; i < anion.size(); ++i) {
            const int gained = anion[i].electrons - shells[i].electrons;
            if (gained > 0) {
                terms.push_back(slaterOrbital(anion, z, anion[i].n, anion[i].l, gained));
            }
        }
    }
    // One term an orbital.
    std::vector<OrbitalTerm> merged;
    for (const OrbitalTerm& t : terms) {
        auto same = std::find_if(merged.begin(), merged.end(), [&t](const OrbitalTerm& m) {
            return m.effectiveN == t.effectiveN && m.alpha == t.alpha;
        });
        if (same != merged.end()) {
            same->electrons += t.electrons;
        } else {
            merged.push_back(t);
        }
    }
    return merged;
}

std::string ionSymbol(const std::string& element, int charge) {
    const int size = charge < 0 ? -charge : charge;
    return upperCase(element) + std::to_string(size) + (charge < 0 ? "-" : "+");
}

std::string ionDataBeside(const std::string& atomDataPath) {
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           ION_DATA_FILE;
}

Outcome<std::array<double, 9>, LookupError> lookUpIon(const std::string& path,
                                                      const std::string& symbol) {
    using Result = Outcome<std::array<double, 9>, LookupError>;
    const Outcome<std::unique_ptr<std::istream>, FileError> opened =
        openRegularFile(path, MOST_DATA_FILE_BYTES);
    if (!opened) {
        return Result::failure(lookupErrorOf(opened.error()));
    }
    std::istream& in = **opened;
    bool entries = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name;
        if (!(words >> name)) {
            continue;
        }
        entries = true;
        if (name != symbol) {
            continue;
        }
        std::array<double, 9> c{};
        for (double& x : c) {
            if (!(words >> x)) {
                return Result::failure(LookupError::BadData);
            }
        }
        std::string rest;
        if (words >> rest) {
            return Result::failure(LookupError::BadData);
        }
        return c;
    }
    if (in.bad()) {
        return Result::failure(LookupError::CannotOpen);
    }
    return Result::failure(entries ? LookupError::UnknownElement : LookupError::NoElementData);
}

} // namespace xtalyx
