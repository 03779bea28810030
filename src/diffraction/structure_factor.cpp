#include "diffraction/structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "elements/scattering.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// exp(2 pi i t) with t reduced to [-1/2, 1/2] first, so large indices keep
// the phase's precision.
std::complex<double> unitPhase(double t) {
    t -= std::nearbyint(t);
    return std::polar(1.0, TWO_PI * t);
}

GroupScattering scatteringOf(const CellScatterers& cell, const ScattererGroup& g, double s,
                             bool forward) {
    const AtomType& type = cell.types[static_cast<size_t>(g.type)];
    GroupScattering out;
    out.type = g.type;
    out.occupancy = g.occupancy;
    out.bIso = g.bIso;
    out.atomCount = static_cast<int>(g.atoms.size());
    if (forward) {
        const double* c = type.element.coefficients;
        out.f0 = c[0] + c[2] + c[4] + c[6] + c[8];
    } else {
        out.f0 = scatteringFactor(type.element, s);
    }
    out.dispersion = type.dispersion;
    out.debyeWaller = std::exp(-g.bIso * s * s);
    out.f = std::complex<double>(out.f0 + type.dispersion.fPrime, type.dispersion.fDoublePrime) *
            (g.occupancy * out.debyeWaller);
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
        std::complex<double> phases;
        for (int a : g.atoms) {
            const CellAtom& atom = cell.atoms[static_cast<size_t>(a)];
            phases += unitPhase(h * atom.x + k * atom.y + l * atom.z);
        }
        out.fh += gs.f * phases;
        out.fhbar += gs.f * std::conj(phases);
        out.groups.push_back(gs);
    }
    return out;
}

} // namespace

std::string checkCellContents(const CellScatterers& cell) {
    for (size_t i = 0; i < cell.atoms.size(); ++i) {
        const CellAtom& a = cell.atoms[i];
        if (a.type < 0 || static_cast<size_t>(a.type) >= cell.types.size()) {
            return "atom " + std::to_string(i + 1) + " names no atom type";
        }
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z) ||
            !std::isfinite(a.occupancy) || !std::isfinite(a.bIso)) {
            return "atom " + std::to_string(i + 1) + " has a value that is not a number";
        }
    }
    return {};
}

std::vector<ScattererGroup> groupScatterers(const CellScatterers& cell) {
    std::vector<ScattererGroup> groups;
    for (size_t i = 0; i < cell.atoms.size(); ++i) {
        const CellAtom& a = cell.atoms[i];
        auto same = [&](const ScattererGroup& g) {
            return g.type == a.type && g.occupancy == a.occupancy && g.bIso == a.bIso;
        };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end()) {
            groups.push_back({a.type, a.occupancy, a.bIso, {}});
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
                                                  const std::vector<double>& s) {
    std::vector<StructureFactorPair> out(hkl.size());
    const std::vector<ScattererGroup> groups = groupScatterers(cell);
    if (hkl.empty() || cell.atoms.empty()) {
        return out;
    }

    // Atoms in group order; group g holds positions [begin[g], begin[g + 1]).
    std::vector<size_t> begin{0};
    std::vector<const CellAtom*> atoms;
    for (const ScattererGroup& g : groups) {
        for (int a : g.atoms) {
            atoms.push_back(&cell.atoms[static_cast<size_t>(a)]);
        }
        begin.push_back(atoms.size());
    }
    const size_t n = atoms.size();

    // Tables of exp(2 pi i m x) for m in [-M, M] per axis, row m + M holding
    // all atoms, real and imaginary parts apart so the inner loops stream.
    int64_t reach[3] = {0, 0, 0};
    for (const Miller& m : hkl) {
        reach[0] = std::max(reach[0], std::abs(m.h));
        reach[1] = std::max(reach[1], std::abs(m.k));
        reach[2] = std::max(reach[2], std::abs(m.l));
    }
    struct Table {
        int64_t reach = 0;
        std::vector<double> re, im;
        size_t row(int64_t m, size_t width) const { return static_cast<size_t>(m + reach) * width; }
    } table[3];
    for (int axis = 0; axis < 3; ++axis) {
        Table& t = table[axis];
        t.reach = reach[axis];
        const size_t rows = static_cast<size_t>(2 * t.reach + 1);
        t.re.resize(rows * n);
        t.im.resize(rows * n);
        for (int64_t m = -t.reach; m <= t.reach; ++m) {
            const size_t r = t.row(m, n);
            for (size_t a = 0; a < n; ++a) {
                const double x = axis == 0 ? atoms[a]->x : axis == 1 ? atoms[a]->y : atoms[a]->z;
                const std::complex<double> e = unitPhase(static_cast<double>(m) * x);
                t.re[r + a] = e.real();
                t.im[r + a] = e.imag();
            }
        }
    }

    // Visit the reflections ordered by (h, k) so the product of the first two
    // tables is made once for all l of a row.
    std::vector<size_t> order(hkl.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        const Miller &p = hkl[i], &q = hkl[j];
        return p.h != q.h ? p.h < q.h : p.k != q.k ? p.k < q.k : p.l < q.l;
    });
    std::vector<double> xyRe(n), xyIm(n);
    // f0 of each type at the reflection's s: computed once, not once a group
    // (groups of one type differ in occupancy or B).
    std::vector<double> f0(cell.types.size());
    bool haveRow = false;
    int64_t rowH = 0, rowK = 0;
    for (size_t i : order) {
        const Miller& m = hkl[i];
        if (!haveRow || m.h != rowH || m.k != rowK) {
            const size_t rh = table[0].row(m.h, n), rk = table[1].row(m.k, n);
            for (size_t a = 0; a < n; ++a) {
                const double ar = table[0].re[rh + a], ai = table[0].im[rh + a];
                const double br = table[1].re[rk + a], bi = table[1].im[rk + a];
                xyRe[a] = ar * br - ai * bi;
                xyIm[a] = ar * bi + ai * br;
            }
            haveRow = true;
            rowH = m.h;
            rowK = m.k;
        }
        const size_t rl = table[2].row(m.l, n);
        const double* zr = &table[2].re[rl];
        const double* zi = &table[2].im[rl];
        StructureFactorPair& f = out[i];
        for (size_t t = 0; t < cell.types.size(); ++t) {
            f0[t] = scatteringFactor(cell.types[t].element, s[i]);
        }
        const double s2 = s[i] * s[i];
        for (size_t g = 0; g < groups.size(); ++g) {
            // Four partial sums break the chain of dependent additions.
            double c[4] = {0, 0, 0, 0}, sn[4] = {0, 0, 0, 0};
            size_t a = begin[g];
            const size_t end = begin[g + 1];
            for (; a + 4 <= end; a += 4) {
                for (size_t u = 0; u < 4; ++u) {
                    c[u] += xyRe[a + u] * zr[a + u] - xyIm[a + u] * zi[a + u];
                    sn[u] += xyRe[a + u] * zi[a + u] + xyIm[a + u] * zr[a + u];
                }
            }
            for (; a < end; ++a) {
                c[0] += xyRe[a] * zr[a] - xyIm[a] * zi[a];
                sn[0] += xyRe[a] * zi[a] + xyIm[a] * zr[a];
            }
            const std::complex<double> phases((c[0] + c[1]) + (c[2] + c[3]),
                                              (sn[0] + sn[1]) + (sn[2] + sn[3]));
            const ScattererGroup& group = groups[g];
            const DispersionCorrection& d = cell.types[static_cast<size_t>(group.type)].dispersion;
            // As scatteringOf: (f0 + f' + i f'') occupancy exp(-B s^2).
            const std::complex<double> fg =
                std::complex<double>(f0[static_cast<size_t>(group.type)] + d.fPrime,
                                     d.fDoublePrime) *
                (group.occupancy * std::exp(-group.bIso * s2));
            f.fh += fg * phases;
            f.fhbar += fg * std::conj(phases);
        }
    }
    return out;
}

} // namespace xtalyx
