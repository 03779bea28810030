// Expansion to the cell, formula and density.
#include <gemmi/elem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "structure/structure.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Fractional coordinates this close to a whole number are that number.
constexpr double WRAP_SNAP = 1e-9;

double wrapped(double x) {
    // floor(x) without a call into libm (coordinates are below 1e6 here).
    const double truncated = static_cast<double>(static_cast<int64_t>(x));
    double w = x - (truncated > x ? truncated - 1 : truncated);
    if (w < WRAP_SNAP || w > 1 - WRAP_SNAP) {
        w = 0;
    }
    return w;
}

// Squared distance between two fractional positions, across cell edges.
double distanceSquared(const Mat33& g, const std::array<double, 3>& u,
                       const std::array<double, 3>& v) {
    double d[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = u[i] - v[i];
        // The nearest whole number (|d| < 1e6 here), without a call into libm.
        d[i] -= static_cast<double>(static_cast<int64_t>(d[i] + (d[i] < 0 ? -0.5 : 0.5)));
    }
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            sum += d[i] * g.at(i, j) * d[j];
        }
    }
    return sum;
}

std::string countText(double count) {
    const double whole = std::round(count);
    if (std::fabs(count - whole) < 1e-6) {
        return whole == 1 ? std::string() : std::to_string(static_cast<long long>(whole));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", count);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    return s;
}

// The lengths a*, b*, c* of the reciprocal axes (1/Angstrom, without 2 pi).
std::array<double, 3> reciprocalLengths(const CellParameters& cell) {
    const Outcome<Mat33> g = reciprocalMetricOf(directLatticeOf(cell));
    if (!g) {
        return {1, 1, 1};
    }
    return {std::sqrt(g->at(0, 0)), std::sqrt(g->at(1, 1)), std::sqrt(g->at(2, 2))};
}

// U of an image under the rotation R of fractional coordinates: U* = N U N,
// N = diag(a*, b*, c*), goes to R U* R^T (Grosse-Kunstleve & Adams, J. Appl.
// Cryst. 35 (2002) 477).
std::array<double, 6> rotatedU(const std::array<double, 6>& u,
                               const std::array<std::array<int, 3>, 3>& r,
                               const std::array<double, 3>& n) {
    const int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
    double star[3][3];
    for (int k = 0; k < 6; ++k) {
        star[I[k]][J[k]] = star[J[k]][I[k]] = n[I[k]] * n[J[k]] * u[k];
    }
    std::array<double, 6> out{};
    for (int k = 0; k < 6; ++k) {
        double sum = 0;
        for (int p = 0; p < 3; ++p) {
            for (int q = 0; q < 3; ++q) {
                sum += r[I[k]][p] * star[p][q] * r[J[k]][q];
            }
        }
        out[k] = sum / (n[I[k]] * n[J[k]]);
    }
    return out;
}

// Every leading minor of U positive, the entries finite and below 100 A^2:
// a real vibration ellipsoid.
bool positiveDefinite(const std::array<double, 6>& u) {
    for (double x : u) {
        if (!(std::fabs(x) < 100)) {
            return false;
        }
    }
    const double m1 = u[0];
    const double m2 = u[0] * u[1] - u[3] * u[3];
    const double m3 = u[0] * (u[1] * u[2] - u[5] * u[5]) - u[3] * (u[3] * u[2] - u[5] * u[4]) +
                      u[4] * (u[3] * u[5] - u[1] * u[4]);
    return m1 > 0 && m2 > 0 && m3 > 0;
}

bool isIdentity(const std::array<std::array<int, 3>, 3>& r) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (r[i][j] != (i == j ? 1 : 0)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::vector<Site> expandToCell(const CellParameters& cell, const SpaceGroup& group,
                               const std::vector<Site>& sites, double mergeDistance) {
    const Mat33 metric = directMetricOf(cell);
    const std::vector<SymmetryOperation> ops = cellOperations(group);
    const double limit = mergeDistance * mergeDistance;
    const std::array<double, 3> n = reciprocalLengths(cell);
    // |dx_i| <= |a*_i| |dr|: images farther apart than this on one axis are
    // no closer than the merge distance.
    const double reach[3] = {mergeDistance * n[0], mergeDistance * n[1], mergeDistance * n[2]};
    std::vector<Site> atoms;
    std::vector<std::array<double, 3>> images;
    for (size_t s = 0; s < sites.size(); ++s) {
        const Site& site = sites[s];
        images.clear();
        for (size_t o = 0; o < ops.size(); ++o) {
            std::array<double, 3> x = applyOperation(ops[o], {site.x, site.y, site.z});
            for (double& xi : x) {
                xi = wrapped(xi);
            }
            const bool seen =
                std::any_of(images.begin(), images.end(), [&](const std::array<double, 3>& other) {
                    for (int i = 0; i < 3; ++i) {
                        const double d = std::fabs(x[i] - other[i]);
                        if (d > reach[i] && 1 - d > reach[i]) {
                            return false;
                        }
                    }
                    return distanceSquared(metric, x, other) < limit;
                });
            if (seen) {
                continue;
            }
            images.push_back(x);
            atoms.push_back(site);
            Site& atom = atoms.back();
            atom.x = x[0];
            atom.y = x[1];
            atom.z = x[2];
            atom.site = static_cast<int>(s);
            atom.operation = static_cast<int>(o);
            if (site.anisotropic && !isIdentity(ops[o].rotation)) {
                atom.u = rotatedU(site.u, ops[o].rotation, n);
            }
        }
        if (ops.empty()) {
            atoms.push_back(site);
            atoms.back().x = wrapped(site.x);
            atoms.back().y = wrapped(site.y);
            atoms.back().z = wrapped(site.z);
            atoms.back().site = static_cast<int>(s);
        }
    }
    return atoms;
}

std::string elementSymbol(const std::string& text) {
    if (text.empty() || text.size() > 2) {
        return std::string();
    }
    const gemmi::Element element(text);
    if (element == gemmi::El::X) {
        return std::string();
    }
    return element.name();
}

std::vector<std::string> elementSymbols() {
    std::vector<std::string> symbols;
    for (int z = 1; z <= 118; ++z) {
        symbols.push_back(gemmi::Element(z).name());
    }
    return symbols;
}

double atomicWeight(const std::string& symbol) {
    const std::string name = elementSymbol(symbol);
    return name.empty() ? 0 : gemmi::Element(name).weight();
}

bool cellFitsGroup(const CellParameters& cell, const SpaceGroup& group) {
    const Mat33 g = directMetricOf(cell);
    double largest = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            largest = std::max(largest, std::fabs(g.at(i, j)));
        }
    }
    for (const SymmetryOperation& op : group.operations) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double kept = 0;
                for (int k = 0; k < 3; ++k) {
                    for (int l = 0; l < 3; ++l) {
                        kept += op.rotation[k][i] * g.at(k, l) * op.rotation[l][j];
                    }
                }
                if (std::fabs(kept - g.at(i, j)) > 1e-4 * largest) {
                    return false;
                }
            }
        }
    }
    return true;
}

Outcome<Structure> makeStructure(const std::string& name, const CellParameters& cell,
                                 const SpaceGroup& group, std::vector<Site> sites) {
    const std::string cellProblem = checkCell(cell);
    if (!cellProblem.empty()) {
        return Outcome<Structure>::failure(cellProblem);
    }
    if (!cellFitsGroup(cell, group)) {
        return Outcome<Structure>::failure("the cell does not have the symmetry of " +
                                           group.hermannMauguin);
    }
    if (sites.empty()) {
        return Outcome<Structure>::failure("the structure has no atoms");
    }
    for (Site& site : sites) {
        const std::string which = "site " + site.label + ": ";
        const std::string symbol = elementSymbol(site.element);
        if (symbol.empty()) {
            return Outcome<Structure>::failure(which + "'" + site.element + "' is no element");
        }
        site.element = symbol;
        if (!std::isfinite(site.x) || !std::isfinite(site.y) || !std::isfinite(site.z) ||
            std::fabs(site.x) > 1e6 || std::fabs(site.y) > 1e6 || std::fabs(site.z) > 1e6) {
            return Outcome<Structure>::failure(
                which + "the fractional coordinates must be numbers from -1000000 to 1000000");
        }
        if (!(site.occupancy > 0 && site.occupancy <= 1)) {
            return Outcome<Structure>::failure(which + "the occupancy must lie in (0, 1]");
        }
        if (!(site.bIso >= 0 && site.bIso < 1e4)) {
            return Outcome<Structure>::failure(which +
                                               "B must be a number from 0 to 10000 Angstrom^2");
        }
        if (site.anisotropic && !positiveDefinite(site.u)) {
            return Outcome<Structure>::failure(
                which + "the anisotropic U is not positive definite (or U_ij beyond 100 "
                        "Angstrom^2)");
        }
    }
    Structure structure;
    structure.name = name;
    structure.cell = cell;
    structure.system = crystalSystemOf(group);
    structure.spaceGroup = group;
    structure.sites = std::move(sites);
    structure.cellAtoms = expandToCell(cell, group, structure.sites);
    return structure;
}

std::string chemicalFormula(const std::vector<Site>& atoms) {
    std::map<std::string, double> counts;
    for (const Site& atom : atoms) {
        counts[atom.element] += atom.occupancy;
    }
    // Hill order: with carbon, C then H first; the rest alphabetical.
    std::vector<std::string> order;
    const bool carbon = counts.count("C") != 0;
    if (carbon) {
        order.push_back("C");
        if (counts.count("H") != 0) {
            order.push_back("H");
        }
    }
    for (const auto& entry : counts) {
        if (std::find(order.begin(), order.end(), entry.first) == order.end()) {
            order.push_back(entry.first);
        }
    }
    std::string formula;
    for (const std::string& element : order) {
        if (!formula.empty()) {
            formula += ' ';
        }
        formula += element + countText(counts[element]);
    }
    return formula;
}

double density(const Structure& structure) {
    double mass = 0;
    for (const Site& atom : structure.cellAtoms) {
        mass += atom.occupancy * atomicWeight(atom.element);
    }
    return massDensity(mass, cellVolume(structure.system, structure.cell));
}

} // namespace xtalyx
