// Expansion to the cell, formula and density.
#include <gemmi/elem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cost/cost.h"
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

namespace {

// The images of one site after another, each site's images closer than the
// merge distance (measured with the cell's metric, across cell edges) counted
// once, each the image of the first operation that reaches it. The images
// kept are held ordered by their first coordinate, so that an image is
// compared only with those within the merge distance along that axis: a site
// costs its operations times a few comparisons, not their square.
class SitePlacer {
  public:
    SitePlacer(const CellParameters& cell, const SpaceGroup& group, double mergeDistance)
        : metric_(directMetricOf(cell)), ops_(cellOperations(group)),
          limit_(mergeDistance * mergeDistance), n_(xtalyx::reciprocalLengths(cell)) {
        // |dx_i| <= |a*_i| |dr|: images farther apart than this on one axis are
        // no closer than the merge distance.
        for (int i = 0; i < 3; ++i) {
            reach_[i] = mergeDistance * n_[static_cast<std::size_t>(i)];
        }
    }
    const std::vector<SymmetryOperation>& operations() const { return ops_; }
    const std::array<double, 3>& axisLengths() const { return n_; }

    // The images of `site`, in the order of the operations that made them:
    // their positions and the index of each one's operation.
    void place(const Site& site, std::vector<std::array<double, 3>>& positions,
               std::vector<std::size_t>& operations) {
        positions.clear();
        operations.clear();
        sorted_.clear();
        if (ops_.empty()) {
            positions.push_back({wrapped(site.x), wrapped(site.y), wrapped(site.z)});
            operations.push_back(0);
            return;
        }
        const std::array<double, 3> at = {site.x, site.y, site.z};
        if (general(at)) {
            // No two images within the merge distance: each operation makes one.
            for (std::size_t o = 0; o < ops_.size(); ++o) {
                std::array<double, 3> x = applyOperation(ops_[o], at);
                for (double& xi : x) {
                    xi = wrapped(xi);
                }
                positions.push_back(x);
                operations.push_back(o);
            }
            return;
        }
        for (std::size_t o = 0; o < ops_.size(); ++o) {
            std::array<double, 3> x = applyOperation(ops_[o], at);
            for (double& xi : x) {
                xi = wrapped(xi);
            }
            if (seen(x, positions)) {
                continue;
            }
            const auto at = std::lower_bound(
                sorted_.begin(), sorted_.end(), x[0],
                [&positions](std::size_t k, double v) { return positions[k][0] < v; });
            sorted_.insert(at, positions.size());
            positions.push_back(x);
            operations.push_back(o);
        }
    }

  private:
    // Whether the site lies in a general position: no operation but the
    // identity takes it within twice the merge distance of itself. The
    // operations are isometries, so images g1 x and g2 x lie as far apart as
    // x and g1^-1 g2 x: none of the images then lies within the merge distance
    // of another (twice it leaves room for the rounding of the images).
    bool general(const std::array<double, 3>& site) const {
        const std::array<double, 3> x = {wrapped(site[0]), wrapped(site[1]), wrapped(site[2])};
        for (std::size_t o = 1; o < ops_.size(); ++o) {
            const SymmetryOperation& op = ops_[o];
            // The first coordinate alone rules most operations out.
            const double y0 =
                wrapped(op.rotation[0][0] * site[0] + op.rotation[0][1] * site[1] +
                        op.rotation[0][2] * site[2] +
                        static_cast<double>(op.translation[0]) / SYMMETRY_DENOMINATOR);
            const double d0 = std::fabs(y0 - x[0]);
            if (d0 > 2 * reach_[0] && 1 - d0 > 2 * reach_[0]) {
                continue;
            }
            std::array<double, 3> y = applyOperation(op, site);
            for (double& yi : y) {
                yi = wrapped(yi);
            }
            if (distanceSquared(metric_, x, y) < 4 * limit_) {
                return false;
            }
        }
        return true;
    }

    bool near(const std::array<double, 3>& x, const std::array<double, 3>& other) const {
        for (int i = 1; i < 3; ++i) {
            const double d =
                std::fabs(x[static_cast<std::size_t>(i)] - other[static_cast<std::size_t>(i)]);
            if (d > reach_[i] && 1 - d > reach_[i]) {
                return false;
            }
        }
        return distanceSquared(metric_, x, other) < limit_;
    }
    // Whether an image kept lies within the merge distance of x: those whose
    // first coordinate lies within reach of x's, across the cell edge too.
    bool seen(const std::array<double, 3>& x,
              const std::vector<std::array<double, 3>>& positions) const {
        const double r = reach_[0];
        if (r >= 0.5) {
            for (const std::array<double, 3>& other : positions) {
                if (near(x, other)) {
                    return true;
                }
            }
            return false;
        }
        const auto scan = [&](double lo, double hi) {
            auto at = std::lower_bound(
                sorted_.begin(), sorted_.end(), lo,
                [&positions](std::size_t k, double v) { return positions[k][0] < v; });
            for (; at != sorted_.end() && positions[*at][0] <= hi; ++at) {
                if (near(x, positions[*at])) {
                    return true;
                }
            }
            return false;
        };
        return scan(x[0] - r, x[0] + r) || (x[0] - r < 0 && scan(x[0] - r + 1, 1)) ||
               (x[0] + r > 1 && scan(0, x[0] + r - 1));
    }

    Mat33 metric_;
    std::vector<SymmetryOperation> ops_;
    double limit_;
    std::array<double, 3> n_;
    double reach_[3] = {0, 0, 0};
    std::vector<std::size_t> sorted_; // indices of the kept images, by first coordinate
};

} // namespace

std::vector<Site> expandToCell(const CellParameters& cell, const SpaceGroup& group,
                               const std::vector<Site>& sites, double mergeDistance) {
    SitePlacer placer(cell, group, mergeDistance);
    const std::vector<SymmetryOperation>& ops = placer.operations();
    std::vector<Site> atoms;
    std::vector<std::array<double, 3>> positions;
    std::vector<std::size_t> made;
    for (size_t s = 0; s < sites.size(); ++s) {
        const Site& site = sites[s];
        placer.place(site, positions, made);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            atoms.push_back(site);
            Site& atom = atoms.back();
            atom.x = positions[i][0];
            atom.y = positions[i][1];
            atom.z = positions[i][2];
            atom.site = static_cast<int>(s);
            atom.operation = static_cast<int>(made[i]);
            atom.multiplicity = 0;
            if (!ops.empty() && site.anisotropic && !isIdentity(ops[made[i]].rotation)) {
                atom.u = rotatedU(site.u, ops[made[i]].rotation, placer.axisLengths());
            }
        }
    }
    return atoms;
}

std::size_t countImages(const CellParameters& cell, const SpaceGroup& group,
                        std::vector<Site>& sites, double mergeDistance, std::size_t most) {
    SitePlacer placer(cell, group, mergeDistance);
    std::vector<std::array<double, 3>> positions;
    std::vector<std::size_t> made;
    std::size_t count = 0;
    for (Site& site : sites) {
        placer.place(site, positions, made);
        site.multiplicity = static_cast<int>(positions.size());
        count += positions.size();
        if (count > most) {
            break;
        }
    }
    return count;
}

std::vector<std::pair<std::string, double>> cellContent(const Structure& structure) {
    std::vector<std::pair<std::string, double>> content;
    const auto add = [&content](const std::string& element, double count) {
        auto part = std::find_if(content.begin(), content.end(),
                                 [&element](const auto& p) { return p.first == element; });
        if (part == content.end()) {
            content.emplace_back(element, 0);
            part = content.end() - 1;
        }
        part->second += count;
    };
    if (!structure.cellAtoms.empty()) {
        for (const Site& atom : structure.cellAtoms) {
            add(atom.element, atom.occupancy);
        }
    } else {
        for (const Site& site : structure.sites) {
            add(site.element, site.occupancy * site.multiplicity);
        }
    }
    return content;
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

Outcome<Structure, StructureFailure> makeStructure(const std::string& name,
                                                   const CellParameters& cell,
                                                   const SpaceGroup& group, std::vector<Site> sites,
                                                   CellAtoms atoms) {
    using Result = Outcome<Structure, StructureFailure>;
    const auto failure = [](std::string message) {
        return Result::failure({std::move(message), false});
    };
    const std::string cellProblem = checkCell(cell);
    if (!cellProblem.empty()) {
        return failure(cellProblem);
    }
    if (!cellFitsGroup(cell, group)) {
        return failure("the cell does not have the symmetry of " + group.hermannMauguin);
    }
    if (sites.empty()) {
        return failure("the structure has no atoms");
    }
    for (Site& site : sites) {
        const std::string which = "site " + site.label + ": ";
        const std::string symbol = elementSymbol(site.element);
        if (symbol.empty()) {
            return failure(which + "'" + site.element + "' is no element");
        }
        site.element = symbol;
        if (!std::isfinite(site.x) || !std::isfinite(site.y) || !std::isfinite(site.z) ||
            std::fabs(site.x) > 1e6 || std::fabs(site.y) > 1e6 || std::fabs(site.z) > 1e6) {
            return failure(which +
                           "the fractional coordinates must be numbers from -1000000 to 1000000");
        }
        if (!(site.occupancy > 0 && site.occupancy <= 1)) {
            return failure(which + "the occupancy must lie in (0, 1]");
        }
        if (!(site.bIso >= 0 && site.bIso < 1e4)) {
            return failure(which + "B must be a number from 0 to 10000 Angstrom^2");
        }
        if (site.anisotropic && !positiveDefinite(site.u)) {
            return failure(which + "the anisotropic U is not positive definite (or U_ij beyond 100 "
                                   "Angstrom^2)");
        }
    }
    Structure structure;
    structure.name = name;
    structure.cell = cell;
    structure.system = crystalSystemOf(group);
    structure.spaceGroup = group;
    structure.sites = std::move(sites);
    // Weighed before the images are made: their count, then the atoms they make.
    const double operations = static_cast<double>(std::max<std::size_t>(
        group.operations.size() * std::max<std::size_t>(group.centring.size(), 1), 1));
    if (const std::optional<Refusal> refused = weighExpansion(
            static_cast<double>(structure.sites.size()), operations, group.hermannMauguin)) {
        return Result::failure({refusalMessage(*refused), true});
    }
    if (atoms == CellAtoms::Expanded) {
        // Each site's images are at least the centring's translations: a cell
        // surely too large is refused before its images are counted.
        const double least = static_cast<double>(structure.sites.size()) *
                             static_cast<double>(std::max<std::size_t>(group.centring.size(), 1));
        if (const std::optional<Refusal> refused = weighCellAtoms(least, true)) {
            return Result::failure({refusalMessage(*refused), true});
        }
    }
    // Expanded, the count stops where it passes the limit: the refusal comes
    // from the sites counted so far.
    const std::size_t most =
        atoms == CellAtoms::Expanded ? static_cast<std::size_t>(MOST_CELL_ATOMS) : SIZE_MAX;
    const std::size_t count = countImages(cell, group, structure.sites, MERGE_DISTANCE, most);
    if (atoms == CellAtoms::Expanded) {
        if (const std::optional<Refusal> refused =
                weighCellAtoms(static_cast<double>(count), count > most)) {
            return Result::failure({refusalMessage(*refused), true});
        }
        structure.cellAtoms = expandToCell(cell, group, structure.sites);
    }
    return structure;
}

Outcome<Structure> makeStructure(const std::string& name, const CellParameters& cell,
                                 const SpaceGroup& group, std::vector<Site> sites) {
    Outcome<Structure, StructureFailure> s =
        makeStructure(name, cell, group, std::move(sites), CellAtoms::Expanded);
    if (!s) {
        return Outcome<Structure>::failure(s.error().message);
    }
    return std::move(*s);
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

std::string chemicalFormula(const Structure& structure) {
    if (!structure.cellAtoms.empty()) {
        return chemicalFormula(structure.cellAtoms);
    }
    std::vector<Site> atoms;
    for (const auto& [element, count] : cellContent(structure)) {
        Site atom;
        atom.element = element;
        atom.occupancy = count;
        atoms.push_back(atom);
    }
    return chemicalFormula(atoms);
}

double density(const Structure& structure) {
    double mass = 0;
    if (!structure.cellAtoms.empty()) {
        for (const Site& atom : structure.cellAtoms) {
            mass += atom.occupancy * atomicWeight(atom.element);
        }
    } else {
        for (const Site& site : structure.sites) {
            mass += site.occupancy * site.multiplicity * atomicWeight(site.element);
        }
    }
    return massDensity(mass, cellVolume(structure.system, structure.cell));
}

} // namespace xtalyx
