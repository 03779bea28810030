#include "diffraction/structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <tuple>

#include "elements/scattering.h"
#include "units/units.h"

namespace xtalyx {

namespace {

using Complex = std::complex<double>;

// exp(2 pi i t) with t reduced to [-1/2, 1/2] first, so large indices keep
// the phase's precision.
Complex unitPhase(double t) {
    t -= std::nearbyint(t);
    return std::polar(1.0, TWO_PI * t);
}

int64_t magnitude(int64_t m) {
    return m < 0 ? -m : m;
}

// h^T beta h.
double quadraticForm(const DebyeWallerTensor& b, double h, double k, double l) {
    return b[0] * h * h + b[1] * k * k + b[2] * l * l +
           2 * (b[3] * h * k + b[4] * h * l + b[5] * k * l);
}

// B s^2 = h^T (B G* / 4) h.
DebyeWallerTensor isotropicTensor(double bIso, const Mat33& g) {
    const double q = bIso / 4;
    return {q * g.at(0, 0), q * g.at(1, 1), q * g.at(2, 2),
            q * g.at(0, 1), q * g.at(0, 2), q * g.at(1, 2)};
}

Complex scatteringOf(const AtomType& type, double f0) {
    return {f0 + type.dispersion.fPrime, type.dispersion.fDoublePrime};
}

GroupScattering scatteringOf(const CellScatterers& cell, const ScattererGroup& g, double s,
                             bool forward) {
    const AtomType& type = cell.types[static_cast<size_t>(g.type)];
    GroupScattering out;
    out.type = g.type;
    out.occupancy = g.occupancy;
    out.bIso = g.bIso;
    out.anisotropic = g.anisotropic;
    out.atomCount = static_cast<int>(g.atoms.size());
    if (forward) {
        out.f0 = forwardScatteringFactor(type.element);
    } else {
        out.f0 = scatteringFactor(type.element, s);
    }
    out.dispersion = type.dispersion;
    out.debyeWaller = g.anisotropic || forward ? 1 : std::exp(-g.bIso * s * s);
    out.f = scatteringOf(type, out.f0) * (g.occupancy * out.debyeWaller);
    return out;
}

StructureFactor sumDirect(const CellScatterers& cell, const Miller& hkl, double s, bool forward) {
    StructureFactor out;
    out.hkl = hkl;
    out.s = s;
    const double h = static_cast<double>(hkl.h), k = static_cast<double>(hkl.k),
                 l = static_cast<double>(hkl.l);
    for (const ScattererGroup& g : groupScatterers(cell)) {
        GroupScattering gs = scatteringOf(cell, g, s, forward);
        // The phase sum of the group, sum exp(2 pi i h.x); F_-h takes its conjugate.
        Complex phases;
        if (!g.anisotropic || forward) {
            for (int a : g.atoms) {
                const CellAtom& atom = cell.atoms[static_cast<size_t>(a)];
                phases += unitPhase(h * atom.x + k * atom.y + l * atom.z);
            }
            out.fh += gs.f * phases;
            out.fhbar += gs.f * std::conj(phases);
        } else {
            // Each image of an anisotropic site has its own factor; the report
            // shows their mean.
            double sum = 0;
            for (int a : g.atoms) {
                const CellAtom& atom = cell.atoms[static_cast<size_t>(a)];
                const double t = std::exp(-quadraticForm(atom.beta, h, k, l));
                sum += t;
                phases += t * unitPhase(h * atom.x + k * atom.y + l * atom.z);
            }
            gs.debyeWaller = sum / static_cast<double>(g.atoms.size());
            gs.f = scatteringOf(cell.types[static_cast<size_t>(g.type)], gs.f0) *
                   (g.occupancy * gs.debyeWaller);
            const Complex base =
                scatteringOf(cell.types[static_cast<size_t>(g.type)], gs.f0) * g.occupancy;
            out.fh += base * phases;
            out.fhbar += base * std::conj(phases);
        }
        out.groups.push_back(gs);
    }
    return out;
}

// --- The sum over the atoms of the cell, row by row ------------------------------

// Tables of one index: entry (m - first) * width + atom.
struct IndexTable {
    int64_t first = 0, last = -1;
    size_t width = 0;
    std::vector<double> re, im; // complex tables; a real one uses re alone
    size_t row(int64_t m) const { return static_cast<size_t>(m - first) * width; }
    size_t rows() const { return static_cast<size_t>(last - first + 1); }
};

// Every factor of the sum as a table over one index. With
//   2 h k = (h + k)^2 - h^2 - k^2 (and so for h l, k l),
// h^T beta h = d1 h^2 + d2 k^2 + d3 l^2 + b12 (h+k)^2 + b13 (h+l)^2 + b23 (k+l)^2,
// d1 = b11 - b12 - b13, d2 = b22 - b12 - b23, d3 = b33 - b13 - b23: the
// Debye-Waller factor is a product of factors of h, k, l, h+k, h+l and k+l,
// and each folds into a table like the phases exp(2 pi i m x).
struct FoldedTables {
    IndexTable x, y, z;    // exp(2 pi i m x_a - d m^2)
    IndexTable hk, hl, kl; // exp(-b m^2) of the mixed terms; empty when all are 0
};

// The tables of one block of atoms of the sum over the atoms (of places of
// the sum over the sites): small enough to stay in the cache while the
// reflections pass.
constexpr double MOST_ROW_BLOCK_BYTES = 4e6;
constexpr double MOST_SITE_BLOCK_BYTES = 4e6;

// The largest exponent any table entry may hold, so that a product of all
// six factors stays within double range (e^600 is about 1e260).
constexpr double LARGEST_FOLDED_EXPONENT = 600;

std::vector<StructureFactorPair> sumByRows(const CellScatterers& cell,
                                           const std::vector<Miller>& hkl,
                                           const std::vector<double>& s) {
    const size_t count = hkl.size();
    std::vector<StructureFactorPair> out(count);
    if (count == 0 || cell.atoms.empty()) {
        return out;
    }
    int64_t lo[3] = {hkl[0].h, hkl[0].k, hkl[0].l}, hi[3] = {hkl[0].h, hkl[0].k, hkl[0].l};
    for (const Miller& m : hkl) {
        const int64_t v[3] = {m.h, m.k, m.l};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    const auto reach = [](int64_t a, int64_t b) {
        return static_cast<double>(std::max(magnitude(a), magnitude(b)));
    };

    // Atoms that scatter alike (one type, occupancy and B, or one tensor)
    // take their Debye-Waller factor once a reflection, where they are few
    // groups; otherwise groups are of one type and occupancy, and each atom's
    // factor goes into its tables (an isotropic B needs the metric for a tensor).
    struct Group {
        int type = 0;
        double occupancy = 1;
        size_t begin = 0, end = 0;
        bool anisotropic = false;
        double bIso = 0;
        DebyeWallerTensor beta{};
    };
    const auto groupsBy = [&cell](bool alike, std::vector<size_t>& order) {
        std::vector<Group> keys;
        std::vector<std::vector<size_t>> members;
        for (size_t a = 0; a < cell.atoms.size(); ++a) {
            const CellAtom& atom = cell.atoms[a];
            const auto same = [&](const Group& g) {
                return g.type == atom.type && g.occupancy == atom.occupancy &&
                       (!alike || (g.anisotropic == atom.anisotropic &&
                                   (atom.anisotropic ? g.beta == atom.beta : g.bIso == atom.bIso)));
            };
            const auto at = std::find_if(keys.begin(), keys.end(), same);
            if (at == keys.end()) {
                keys.push_back({atom.type, atom.occupancy, 0, 0, alike && atom.anisotropic,
                                atom.bIso, alike ? atom.beta : DebyeWallerTensor{}});
                members.push_back({a});
            } else {
                members[static_cast<size_t>(at - keys.begin())].push_back(a);
            }
        }
        order.clear();
        for (size_t g = 0; g < keys.size(); ++g) {
            keys[g].begin = order.size();
            order.insert(order.end(), members[g].begin(), members[g].end());
            keys[g].end = order.size();
        }
        return keys;
    };
    std::vector<size_t> order;
    std::vector<Group> groups = groupsBy(true, order);
    const bool alike = groups.size() <= std::max<size_t>(8, cell.atoms.size() / 64);
    if (!alike) {
        groups = groupsBy(false, order);
    }
    const size_t n = order.size();
    std::vector<DebyeWallerTensor> beta(n);
    for (size_t a = 0; a < n && !alike; ++a) {
        const CellAtom& atom = cell.atoms[order[a]];
        if (atom.anisotropic) {
            beta[a] = atom.beta;
        } else if (cell.reciprocalMetric) {
            beta[a] = isotropicTensor(atom.bIso, *cell.reciprocalMetric);
        } else {
            // Without the metric an isotropic B has no tensor: one reflection at a time.
            for (size_t i = 0; i < count; ++i) {
                const StructureFactor f = sumDirect(cell, hkl[i], s[i], false);
                out[i] = {f.fh, f.fhbar};
            }
            return out;
        }
    }
    bool mixed[3] = {false, false, false}; // any b12, b13, b23
    const double rh = reach(lo[0], hi[0]), rk = reach(lo[1], hi[1]), rl = reach(lo[2], hi[2]);
    const double rhk = reach(lo[0] + lo[1], hi[0] + hi[1]),
                 rhl = reach(lo[0] + lo[2], hi[0] + hi[2]),
                 rkl = reach(lo[1] + lo[2], hi[1] + hi[2]);
    for (const DebyeWallerTensor& b : beta) {
        const double d1 = b[0] - b[3] - b[4], d2 = b[1] - b[3] - b[5], d3 = b[2] - b[4] - b[5];
        const double largest = std::fabs(d1) * rh * rh + std::fabs(d2) * rk * rk +
                               std::fabs(d3) * rl * rl + std::fabs(b[3]) * rhk * rhk +
                               std::fabs(b[4]) * rhl * rhl + std::fabs(b[5]) * rkl * rkl;
        if (!(largest <= LARGEST_FOLDED_EXPONENT)) {
            // Factors too large or small to be tabulated apart: one at a time.
            for (size_t i = 0; i < count; ++i) {
                const StructureFactor f = sumDirect(cell, hkl[i], s[i], false);
                out[i] = {f.fh, f.fhbar};
            }
            return out;
        }
        for (int i = 0; i < 3; ++i) {
            mixed[i] = mixed[i] || b[static_cast<size_t>(3 + i)] != 0;
        }
    }

    // The atoms in blocks whose tables stay within MOST_ROW_BLOCK_BYTES, each
    // block a pass over the reflections: a term costs what it costs for a few
    // atoms, whatever their number (the tables of all would leave the cache,
    // and their memory would grow with the atoms times the indices).
    const auto rowsOf = [](int64_t first, int64_t last) {
        return static_cast<double>(last - first + 1);
    };
    const double perAtom =
        8 * (2 * (rowsOf(lo[0], hi[0]) + rowsOf(lo[1], hi[1]) + 2 * rowsOf(lo[2], hi[2])) +
             (mixed[0] ? rowsOf(lo[0] + lo[1], hi[0] + hi[1]) : 0) +
             (mixed[1] ? rowsOf(lo[0] + lo[2], hi[0] + hi[2]) : 0) +
             (mixed[2] ? rowsOf(lo[1] + lo[2], hi[1] + hi[2]) : 0) + 2);
    const size_t block = static_cast<size_t>(
        std::max(64.0, std::min(static_cast<double>(n), MOST_ROW_BLOCK_BYTES / perAtom)));

    // A group whose atoms share b23 takes the (k + l) factor once a reflection.
    std::vector<bool> ownMixed(groups.size(), false);
    for (size_t g = 0; g < groups.size() && mixed[2]; ++g) {
        for (size_t a = groups[g].begin; a < groups[g].end; ++a) {
            ownMixed[g] = ownMixed[g] || beta[a][5] != beta[groups[g].begin][5];
        }
    }
    // Visit the reflections ordered by (h, k): the z table times the (h + l)
    // factor is made once for each h, the x and y factors once for each row.
    std::vector<size_t> visit(count);
    std::iota(visit.begin(), visit.end(), size_t{0});
    std::sort(visit.begin(), visit.end(), [&](size_t i, size_t j) {
        const Miller &p = hkl[i], &q = hkl[j];
        return p.h != q.h ? p.h < q.h : p.k != q.k ? p.k < q.k : p.l < q.l;
    });
    std::vector<double> f0(cell.types.size());

    for (size_t b0 = 0; b0 < n; b0 += block) {
        const size_t b1 = std::min(n, b0 + block), width = b1 - b0;
        // The tables of the block, real and imaginary parts apart so the inner loops stream.
        FoldedTables t;
        const auto makePhaseTable = [&](IndexTable& table, int axis) {
            table.first = lo[axis];
            table.last = hi[axis];
            table.width = width;
            table.re.resize(table.rows() * width);
            table.im.resize(table.rows() * width);
            for (int64_t m = table.first; m <= table.last; ++m) {
                const size_t r = table.row(m);
                const double md = static_cast<double>(m);
                for (size_t a = b0; a < b1; ++a) {
                    const CellAtom& atom = cell.atoms[order[a]];
                    const double x = axis == 0 ? atom.x : axis == 1 ? atom.y : atom.z;
                    const DebyeWallerTensor& b = beta[a];
                    const double d = axis == 0   ? b[0] - b[3] - b[4]
                                     : axis == 1 ? b[1] - b[3] - b[5]
                                                 : b[2] - b[4] - b[5];
                    const Complex e = unitPhase(md * x) * std::exp(-d * md * md);
                    table.re[r + a - b0] = e.real();
                    table.im[r + a - b0] = e.imag();
                }
            }
        };
        const auto makeMixedTable = [&](IndexTable& table, int64_t first, int64_t last, size_t k) {
            table.first = first;
            table.last = last;
            table.width = width;
            table.re.resize(table.rows() * width);
            for (int64_t m = first; m <= last; ++m) {
                const size_t r = table.row(m);
                const double md = static_cast<double>(m);
                for (size_t a = b0; a < b1; ++a) {
                    table.re[r + a - b0] = std::exp(-beta[a][k] * md * md);
                }
            }
        };
        makePhaseTable(t.x, 0);
        makePhaseTable(t.y, 1);
        makePhaseTable(t.z, 2);
        if (mixed[0]) {
            makeMixedTable(t.hk, lo[0] + lo[1], hi[0] + hi[1], 3);
        }
        if (mixed[1]) {
            makeMixedTable(t.hl, lo[0] + lo[2], hi[0] + hi[2], 4);
        }
        if (mixed[2]) {
            makeMixedTable(t.kl, lo[1] + lo[2], hi[1] + hi[2], 5);
        }
        std::vector<double> zhRe, zhIm;
        if (mixed[1]) {
            zhRe.resize(t.z.re.size());
            zhIm.resize(t.z.im.size());
        }
        std::vector<double> xyRe(width), xyIm(width);
        bool haveSlice = false, haveRow = false;
        int64_t sliceH = 0, rowK = 0;
        for (size_t i : visit) {
            const Miller& m = hkl[i];
            if (mixed[1] && (!haveSlice || m.h != sliceH)) {
                for (int64_t l = t.z.first; l <= t.z.last; ++l) {
                    const size_t rz = t.z.row(l), rm = t.hl.row(m.h + l);
                    for (size_t a = 0; a < width; ++a) {
                        const double w = t.hl.re[rm + a];
                        zhRe[rz + a] = t.z.re[rz + a] * w;
                        zhIm[rz + a] = t.z.im[rz + a] * w;
                    }
                }
                haveSlice = true;
                sliceH = m.h;
                haveRow = false;
            }
            if (!haveRow || m.h != sliceH || m.k != rowK) {
                const size_t rh = t.x.row(m.h), rk = t.y.row(m.k);
                for (size_t a = 0; a < width; ++a) {
                    const double ar = t.x.re[rh + a], ai = t.x.im[rh + a];
                    const double br = t.y.re[rk + a], bi = t.y.im[rk + a];
                    xyRe[a] = ar * br - ai * bi;
                    xyIm[a] = ar * bi + ai * br;
                }
                if (mixed[0]) {
                    const size_t rm = t.hk.row(m.h + m.k);
                    for (size_t a = 0; a < width; ++a) {
                        xyRe[a] *= t.hk.re[rm + a];
                        xyIm[a] *= t.hk.re[rm + a];
                    }
                }
                haveRow = true;
                sliceH = m.h;
                rowK = m.k;
            }
            const size_t rl = t.z.row(m.l);
            const double* zr = mixed[1] ? &zhRe[rl] : &t.z.re[rl];
            const double* zi = mixed[1] ? &zhIm[rl] : &t.z.im[rl];
            const double* kl = mixed[2] ? &t.kl.re[t.kl.row(m.k + m.l)] : nullptr;
            for (size_t type = 0; type < cell.types.size(); ++type) {
                f0[type] = scatteringFactor(cell.types[type].element, s[i]);
            }
            StructureFactorPair& f = out[i];
            for (size_t g = 0; g < groups.size(); ++g) {
                // The group's atoms within the block, as offsets in its tables.
                const size_t begin = std::max(groups[g].begin, b0),
                             end = std::min(groups[g].end, b1);
                if (begin >= end) {
                    continue;
                }
                // Four partial sums break the chain of dependent additions.
                double c[4] = {0, 0, 0, 0}, sn[4] = {0, 0, 0, 0};
                size_t a = begin - b0;
                const size_t stop = end - b0;
                if (ownMixed[g]) {
                    for (; a + 4 <= stop; a += 4) {
                        for (size_t u = 0; u < 4; ++u) {
                            const double w = kl[a + u];
                            c[u] += (xyRe[a + u] * zr[a + u] - xyIm[a + u] * zi[a + u]) * w;
                            sn[u] += (xyRe[a + u] * zi[a + u] + xyIm[a + u] * zr[a + u]) * w;
                        }
                    }
                    for (; a < stop; ++a) {
                        c[0] += (xyRe[a] * zr[a] - xyIm[a] * zi[a]) * kl[a];
                        sn[0] += (xyRe[a] * zi[a] + xyIm[a] * zr[a]) * kl[a];
                    }
                } else {
                    for (; a + 4 <= stop; a += 4) {
                        for (size_t u = 0; u < 4; ++u) {
                            c[u] += xyRe[a + u] * zr[a + u] - xyIm[a + u] * zi[a + u];
                            sn[u] += xyRe[a + u] * zi[a + u] + xyIm[a + u] * zr[a + u];
                        }
                    }
                    for (; a < stop; ++a) {
                        c[0] += xyRe[a] * zr[a] - xyIm[a] * zi[a];
                        sn[0] += xyRe[a] * zi[a] + xyIm[a] * zr[a];
                    }
                }
                const Complex phases((c[0] + c[1]) + (c[2] + c[3]),
                                     (sn[0] + sn[1]) + (sn[2] + sn[3]));
                const Group& group = groups[g];
                double shared = mixed[2] && !ownMixed[g] ? kl[begin - b0] : 1;
                if (alike) {
                    // As scatteringOf: exp(-B s^2), or the tensor's.
                    shared = group.anisotropic
                                 ? std::exp(-quadraticForm(group.beta, static_cast<double>(m.h),
                                                           static_cast<double>(m.k),
                                                           static_cast<double>(m.l)))
                                 : std::exp(-group.bIso * s[i] * s[i]);
                }
                const Complex fg = scatteringOf(cell.types[static_cast<size_t>(group.type)],
                                                f0[static_cast<size_t>(group.type)]) *
                                   (group.occupancy * shared);
                f.fh += fg * phases;
                f.fhbar += fg * std::conj(phases);
            }
        }
    }
    return out;
}

// --- The sum over the sites and the rotations ------------------------------------

// The site sum in terms of operations: for one rotation and translation, the
// places (sites, or atoms of their own) it carries to atoms of the cell, each
// with how many atoms it stands for: images a centring apart, whose phases
// every reflection of the sum shares, are one.
struct OperationTerm {
    size_t rotation = 0; // index into SiteSum::rotations
    std::array<int, 3> translation{};
    size_t begin = 0, end = 0; // into SiteSum::place and SiteSum::weight
    bool runOfPlaces = false;  // place[begin + j] = place[begin] + j
    bool anisotropic = false;  // some place of the term is
    // With its partner (-R, t') whose phase every reflection sees conjugated,
    // h.(t + t') whole: the two give 2 Re(T P), twice the real part alone.
    bool paired = false;
};

// The places the terms start from: the sites, then atoms that lie apart from
// the image of their site (the cell's expansion moved an image within 1e-9 of
// a cell edge onto it), each its own place with the identity.
struct SiteSum {
    std::vector<std::array<std::array<int, 3>, 3>> rotations; // the identity first
    std::vector<CellSite> places;
    std::vector<OperationTerm> terms;
    std::vector<size_t> place;
    std::vector<double> weight;
};

// An atom farther than this from the image of its site is a place of its own.
constexpr double LOOSE_IMAGE = 1e-12;

// The terms of the site sum, or none when the atoms do not all come from
// their sites and operations as the cell lists them.
std::optional<SiteSum> siteTerms(const CellScatterers& cell, const std::vector<Miller>& hkl) {
    if (cell.sites.empty() || cell.operations.empty() || cell.translationDenominator < 1) {
        return std::nullopt;
    }
    const int64_t den = cell.translationDenominator;
    SiteSum sum;
    sum.rotations.push_back({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    sum.places = cell.sites;
    std::vector<size_t> rotationOf(cell.operations.size());
    for (size_t o = 0; o < cell.operations.size(); ++o) {
        const auto& r = cell.operations[o].rotation;
        const auto at = std::find(sum.rotations.begin(), sum.rotations.end(), r);
        rotationOf[o] = static_cast<size_t>(at - sum.rotations.begin());
        if (at == sum.rotations.end()) {
            sum.rotations.push_back(r);
        }
    }
    // h.d of a difference d between translations: 0 mod den for every reflection?
    std::map<std::array<int64_t, 3>, bool> shared;
    const auto sharedPhase = [&](const std::array<int, 3>& a, const std::array<int, 3>& b) {
        std::array<int64_t, 3> d{};
        for (size_t i = 0; i < 3; ++i) {
            d[i] = ((a[i] - b[i]) % den + den) % den;
        }
        const auto known = shared.find(d);
        if (known != shared.end()) {
            return known->second;
        }
        bool all = true;
        for (const Miller& m : hkl) {
            const int64_t p = (m.h % den) * d[0] + (m.k % den) * d[1] + (m.l % den) * d[2];
            if (p % den != 0) {
                all = false;
                break;
            }
        }
        shared[d] = all;
        return all;
    };
    // Each atom as (place, rotation, translation): per (rotation, translation)
    // the places with their counts.
    struct Key {
        size_t rotation;
        std::array<int, 3> translation;
    };
    std::vector<Key> keys;
    std::vector<std::map<size_t, double>> counts;                    // per key: place -> atoms
    std::map<std::pair<size_t, size_t>, std::vector<size_t>> keysOf; // (place, rotation) -> keys
    const auto add = [&](size_t place, size_t rotation, const std::array<int, 3>& t) {
        std::vector<size_t>& mine = keysOf[{place, rotation}];
        for (size_t k : mine) {
            if (sharedPhase(keys[k].translation, t)) {
                counts[k][place] += 1;
                return;
            }
        }
        // A key another place opened with a translation sharing the phase.
        for (size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].rotation == rotation && sharedPhase(keys[k].translation, t) &&
                counts[k].count(place) == 0) {
                counts[k][place] = 1;
                mine.push_back(k);
                return;
            }
        }
        keys.push_back({rotation, t});
        counts.push_back({{place, 1}});
        mine.push_back(keys.size() - 1);
    };
    for (const CellAtom& atom : cell.atoms) {
        if (atom.site < 0 || atom.operation < 0 ||
            static_cast<size_t>(atom.site) >= cell.sites.size() ||
            static_cast<size_t>(atom.operation) >= cell.operations.size()) {
            return std::nullopt;
        }
        const CellSite& site = cell.sites[static_cast<size_t>(atom.site)];
        if (atom.type != site.type || atom.occupancy != site.occupancy ||
            atom.anisotropic != site.anisotropic || (!atom.anisotropic && atom.bIso != site.bIso)) {
            return std::nullopt;
        }
        const size_t o = static_cast<size_t>(atom.operation);
        const CellOperation& op = cell.operations[o];
        // Where the operation puts the site, against where the atom is.
        const double xs[3] = {site.x, site.y, site.z}, xa[3] = {atom.x, atom.y, atom.z};
        bool loose = false;
        for (size_t i = 0; i < 3; ++i) {
            double y = static_cast<double>(op.translation[i]) / static_cast<double>(den);
            for (size_t j = 0; j < 3; ++j) {
                y += op.rotation[i][j] * xs[j];
            }
            const double d = xa[i] - y;
            loose = loose || std::fabs(d - std::round(d)) > LOOSE_IMAGE;
        }
        if (loose) {
            CellSite own = site;
            own.x = atom.x;
            own.y = atom.y;
            own.z = atom.z;
            own.beta = atom.beta;
            sum.places.push_back(own);
            add(sum.places.size() - 1, 0, {0, 0, 0});
            continue;
        }
        add(static_cast<size_t>(atom.site), rotationOf[o], op.translation);
    }
    // Terms of R and -R over the same places that a centre of symmetry
    // relates go together.
    std::vector<bool> partnered(keys.size(), false), dropped(keys.size(), false);
    for (size_t k = 0; k < keys.size(); ++k) {
        if (dropped[k]) {
            continue;
        }
        std::array<std::array<int, 3>, 3> minus = sum.rotations[keys[k].rotation];
        for (auto& row : minus) {
            for (int& x : row) {
                x = -x;
            }
        }
        for (size_t j = k + 1; j < keys.size() && !partnered[k]; ++j) {
            if (dropped[j] || partnered[j] || sum.rotations[keys[j].rotation] != minus ||
                counts[j] != counts[k]) {
                continue;
            }
            std::array<int, 3> negative{};
            for (size_t i = 0; i < 3; ++i) {
                negative[i] = -keys[j].translation[i];
            }
            if (sharedPhase(keys[k].translation, negative)) {
                partnered[k] = true;
                dropped[j] = true;
            }
        }
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        if (dropped[k]) {
            continue;
        }
        OperationTerm term;
        term.rotation = keys[k].rotation;
        term.translation = keys[k].translation;
        term.paired = partnered[k];
        term.begin = sum.place.size();
        for (const auto& [place, n] : counts[k]) {
            sum.place.push_back(place);
            sum.weight.push_back(n);
            term.anisotropic = term.anisotropic || sum.places[place].anisotropic;
        }
        term.end = sum.place.size();
        term.runOfPlaces = true;
        for (size_t j = term.begin; j < term.end; ++j) {
            term.runOfPlaces =
                term.runOfPlaces && sum.place[j] == sum.place[term.begin] + (j - term.begin);
        }
        sum.terms.push_back(term);
    }
    return sum;
}

std::vector<StructureFactorPair> sumBySites(const CellScatterers& cell,
                                            const std::vector<Miller>& hkl,
                                            const std::vector<double>& s, const SiteSum& sum) {
    const size_t count = hkl.size();
    std::vector<StructureFactorPair> out(count);
    if (count == 0 || sum.terms.empty()) {
        return out;
    }
    // The reach of the rotated indices h' = R^T h on each axis.
    int64_t most[3] = {0, 0, 0};
    for (const Miller& m : hkl) {
        most[0] = std::max(most[0], magnitude(m.h));
        most[1] = std::max(most[1], magnitude(m.k));
        most[2] = std::max(most[2], magnitude(m.l));
    }
    int64_t reach[3] = {0, 0, 0};
    for (const auto& r : sum.rotations) {
        for (size_t j = 0; j < 3; ++j) {
            int64_t bound = 0;
            for (size_t i = 0; i < 3; ++i) {
                bound += std::abs(r[i][j]) * most[i];
            }
            reach[j] = std::max(reach[j], bound);
        }
    }
    const int64_t den = cell.translationDenominator;
    std::vector<Complex> roots(static_cast<size_t>(den));
    for (int64_t n = 0; n < den; ++n) {
        roots[static_cast<size_t>(n)] =
            unitPhase(static_cast<double>(n) / static_cast<double>(den));
    }
    std::vector<std::array<int64_t, 3>> rotated(sum.rotations.size());
    std::vector<double> f0(cell.types.size());
    // The places in blocks whose tables stay within MOST_SITE_BLOCK_BYTES, as
    // the atoms of the sum over the atoms: each block a pass over the reflections.
    const size_t places = sum.places.size();
    const double perPlace = 16.0 * static_cast<double>(6 * (reach[0] + reach[1] + reach[2]) + 3);
    const size_t block = static_cast<size_t>(
        std::max(16.0, std::min(static_cast<double>(places), MOST_SITE_BLOCK_BYTES / perPlace)));
    for (size_t u0 = 0; u0 < places; u0 += block) {
        const size_t u1 = std::min(places, u0 + block), width = u1 - u0;
        // exp(2 pi i m x) for m in [-reach, reach] per axis, entry (m + reach) width + place - u0.
        std::vector<double> re[3], im[3];
        for (int axis = 0; axis < 3; ++axis) {
            const size_t rows = static_cast<size_t>(2 * reach[axis] + 1);
            re[axis].resize(rows * width);
            im[axis].resize(rows * width);
            for (int64_t m = -reach[axis]; m <= reach[axis]; ++m) {
                const size_t row = static_cast<size_t>(m + reach[axis]) * width;
                for (size_t u = u0; u < u1; ++u) {
                    const CellSite& site = sum.places[u];
                    const double x = axis == 0 ? site.x : axis == 1 ? site.y : site.z;
                    const Complex e = unitPhase(static_cast<double>(m) * x);
                    re[axis][row + u - u0] = e.real();
                    im[axis][row + u - u0] = e.imag();
                }
            }
        }
        // Each term's entries whose places lie in the block (they are ordered by place).
        std::vector<std::pair<size_t, size_t>> range(sum.terms.size());
        for (size_t k = 0; k < sum.terms.size(); ++k) {
            const OperationTerm& term = sum.terms[k];
            const auto first = sum.place.begin() + static_cast<std::ptrdiff_t>(term.begin);
            const auto last = sum.place.begin() + static_cast<std::ptrdiff_t>(term.end);
            range[k] = {static_cast<size_t>(std::lower_bound(first, last, u0) - sum.place.begin()),
                        static_cast<size_t>(std::lower_bound(first, last, u1) - sum.place.begin())};
        }
        std::vector<double> accRe(width), accIm(width);
        for (size_t i = 0; i < count; ++i) {
            const Miller& m = hkl[i];
            const int64_t h[3] = {m.h, m.k, m.l};
            for (size_t r = 0; r < sum.rotations.size(); ++r) {
                for (size_t j = 0; j < 3; ++j) {
                    int64_t v = 0;
                    for (size_t k = 0; k < 3; ++k) {
                        v += h[k] * sum.rotations[r][k][j];
                    }
                    rotated[r][j] = v;
                }
            }
            const int64_t hm[3] = {(m.h % den + den) % den, (m.k % den + den) % den,
                                   (m.l % den + den) % den};
            std::fill(accRe.begin(), accRe.end(), 0.0);
            std::fill(accIm.begin(), accIm.end(), 0.0);
            for (size_t k = 0; k < sum.terms.size(); ++k) {
                const OperationTerm& term = sum.terms[k];
                const size_t begin = range[k].first, size = range[k].second - begin;
                if (size == 0) {
                    continue;
                }
                const std::array<int64_t, 3>& p = rotated[term.rotation];
                const size_t rx = static_cast<size_t>(p[0] + reach[0]) * width;
                const size_t ry = static_cast<size_t>(p[1] + reach[1]) * width;
                const size_t rz = static_cast<size_t>(p[2] + reach[2]) * width;
                const int64_t n = (hm[0] * term.translation[0] + hm[1] * term.translation[1] +
                                   hm[2] * term.translation[2]) %
                                  den;
                const double tr = roots[static_cast<size_t>(n)].real();
                const double ti = roots[static_cast<size_t>(n)].imag();
                const double *xr = &re[0][rx], *xi = &im[0][rx], *yr = &re[1][ry], *yi = &im[1][ry],
                             *zr = &re[2][rz], *zi = &im[2][rz];
                const double* w = &sum.weight[begin];
                if (term.runOfPlaces && !term.anisotropic) {
                    // The places in a run: the loop streams through the tables.
                    const size_t v0 = sum.place[begin] - u0;
                    double* ar = &accRe[v0];
                    double* ai = &accIm[v0];
                    xr += v0, xi += v0, yr += v0, yi += v0, zr += v0, zi += v0;
                    if (term.paired) {
                        for (size_t j = 0; j < size; ++j) {
                            const double pr = xr[j] * yr[j] - xi[j] * yi[j];
                            const double pi = xr[j] * yi[j] + xi[j] * yr[j];
                            const double er = (pr * zr[j] - pi * zi[j]) * w[j];
                            const double ei = (pr * zi[j] + pi * zr[j]) * w[j];
                            ar[j] += 2 * (er * tr - ei * ti);
                        }
                        continue;
                    }
                    for (size_t j = 0; j < size; ++j) {
                        const double pr = xr[j] * yr[j] - xi[j] * yi[j];
                        const double pi = xr[j] * yi[j] + xi[j] * yr[j];
                        const double er = (pr * zr[j] - pi * zi[j]) * w[j];
                        const double ei = (pr * zi[j] + pi * zr[j]) * w[j];
                        ar[j] += er * tr - ei * ti;
                        ai[j] += er * ti + ei * tr;
                    }
                    continue;
                }
                for (size_t j = 0; j < size; ++j) {
                    const size_t u = sum.place[begin + j];
                    const size_t v = u - u0;
                    const double pr = xr[v] * yr[v] - xi[v] * yi[v];
                    const double pi = xr[v] * yi[v] + xi[v] * yr[v];
                    double wj = w[j];
                    if (sum.places[u].anisotropic) {
                        // exp(-h'^T beta h') of the image, h' = R^T h.
                        wj *= std::exp(-quadraticForm(sum.places[u].beta, static_cast<double>(p[0]),
                                                      static_cast<double>(p[1]),
                                                      static_cast<double>(p[2])));
                    }
                    const double er = (pr * zr[v] - pi * zi[v]) * wj;
                    const double ei = (pr * zi[v] + pi * zr[v]) * wj;
                    if (term.paired) {
                        accRe[v] += 2 * (er * tr - ei * ti);
                        continue;
                    }
                    accRe[v] += er * tr - ei * ti;
                    accIm[v] += er * ti + ei * tr;
                }
            }
            for (size_t type = 0; type < cell.types.size(); ++type) {
                f0[type] = scatteringFactor(cell.types[type].element, s[i]);
            }
            StructureFactorPair& f = out[i];
            for (size_t u = u0; u < u1; ++u) {
                const CellSite& site = sum.places[u];
                const double t = site.anisotropic ? 1 : std::exp(-site.bIso * s[i] * s[i]);
                const Complex fu = scatteringOf(cell.types[static_cast<size_t>(site.type)],
                                                f0[static_cast<size_t>(site.type)]) *
                                   (site.occupancy * t);
                const Complex phases(accRe[u - u0], accIm[u - u0]);
                f.fh += fu * phases;
                f.fhbar += fu * std::conj(phases);
            }
        }
    }
    return out;
}

} // namespace

std::string checkCellContents(const CellScatterers& cell) {
    for (size_t i = 0; i < cell.atoms.size(); ++i) {
        const CellAtom& a = cell.atoms[i];
        const std::string which = "atom " + std::to_string(i + 1);
        if (a.type < 0 || static_cast<size_t>(a.type) >= cell.types.size()) {
            return which + " names no atom type";
        }
        bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) &&
                      std::isfinite(a.occupancy) && std::isfinite(a.bIso);
        for (double b : a.beta) {
            finite = finite && std::isfinite(b);
        }
        if (!finite) {
            return which + " has a value that is not a number";
        }
        if (a.site >= static_cast<int>(cell.sites.size()) ||
            a.operation >= static_cast<int>(cell.operations.size())) {
            return which + " names no site or operation";
        }
    }
    return {};
}

std::vector<ScattererGroup> groupScatterers(const CellScatterers& cell) {
    std::vector<ScattererGroup> groups;
    for (size_t i = 0; i < cell.atoms.size(); ++i) {
        const CellAtom& a = cell.atoms[i];
        auto same = [&](const ScattererGroup& g) {
            if (g.type != a.type || g.occupancy != a.occupancy || g.anisotropic != a.anisotropic) {
                return false;
            }
            // The images of one anisotropic site; an atom of no site alone.
            const CellAtom& first = cell.atoms[static_cast<size_t>(g.atoms.front())];
            return a.anisotropic ? a.site >= 0 && first.site == a.site : g.bIso == a.bIso;
        };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end()) {
            groups.push_back({a.type, a.occupancy, a.bIso, a.anisotropic, {}});
            it = groups.end() - 1;
        }
        it->atoms.push_back(static_cast<int>(i));
    }
    return groups;
}

std::complex<double> withoutResidue(std::complex<double> f, double scale) {
    const double residue = 1e-12 * scale;
    return {std::fabs(f.real()) < residue ? 0 : f.real(),
            std::fabs(f.imag()) < residue ? 0 : f.imag()};
}

StructureFactor structureFactor(const CellScatterers& cell, const Miller& hkl, double s) {
    return sumDirect(cell, hkl, s, false);
}

StructureFactor forwardStructureFactor(const CellScatterers& cell) {
    return sumDirect(cell, Miller{}, 0, true);
}

std::vector<StructureFactorPair> structureFactors(const CellScatterers& cell,
                                                  const std::vector<Miller>& hkl,
                                                  const std::vector<double>& s,
                                                  StructureFactorSum sum) {
    if (sum == StructureFactorSum::CellAtoms || hkl.empty()) {
        return sumByRows(cell, hkl, s);
    }
    const std::optional<SiteSum> sites = siteTerms(cell, hkl);
    if (!sites) {
        return sumByRows(cell, hkl, s);
    }
    if (sum == StructureFactorSum::Sites) {
        return sumBySites(cell, hkl, s, *sites);
    }
    // A site term costs some three times an atom's; an anisotropic one an
    // exponential more.
    double siteCost = 0;
    for (size_t j = 0; j < sites->place.size(); ++j) {
        siteCost += sites->places[sites->place[j]].anisotropic ? 8 : 3;
    }
    // Both sums hold their tables a block at a time, so that the choice follows
    // the terms alone.
    const bool bySites = siteCost < static_cast<double>(cell.atoms.size());
    return bySites ? sumBySites(cell, hkl, s, *sites) : sumByRows(cell, hkl, s);
}

} // namespace xtalyx
