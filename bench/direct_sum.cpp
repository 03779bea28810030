// The baseline of list_bench.py: F_h of every family the `list` command
// gives for a CIF, as a plain loop over the atoms of the cell with
// f exp(-B s^2) std::polar(1, 2 pi h.x) for each (F_h alone). Prints the
// families, the atoms and the time per atom-family term of the loop.
//   direct_sum FILE.cif D_MIN WAVELENGTH
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis.h"
#include "elements/scattering.h"
#include "structure/cif.h"

using namespace xtalyx;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: direct_sum FILE.cif D_MIN WAVELENGTH\n");
        return 2;
    }
    const Outcome<Structure> structure = readCifFile(argv[1]);
    if (!structure) {
        std::fprintf(stderr, "%s\n", structure.error().c_str());
        return 1;
    }
    const Outcome<ScatteringCrystal> crystal =
        prepareCrystal(*structure, XTALYX_ATOMSF_PATH, std::atof(argv[3]));
    if (!crystal) {
        std::fprintf(stderr, "%s\n", crystal.error().c_str());
        return 1;
    }
    std::vector<ReflectionFamily> families;
    for (const ReflectionFamily& f : reflectionFamilies(crystal->cell, 1 / (2 * std::atof(argv[2])),
                                                        indexRotations(structure->spaceGroup))) {
        const Miller& m = f.representative;
        if (!systematicallyAbsent(structure->spaceGroup, m.h, m.k, m.l)) {
            families.push_back(f);
        }
    }
    const CellScatterers& cell = crystal->contents;
    const auto start = std::chrono::steady_clock::now();
    double check = 0;
    std::vector<std::complex<double>> f(cell.types.size());
    for (const ReflectionFamily& family : families) {
        const double s2 = family.s * family.s;
        for (size_t t = 0; t < cell.types.size(); ++t) {
            const AtomType& type = cell.types[t];
            f[t] = {scatteringFactor(type.element, family.s) + type.dispersion.fPrime,
                    type.dispersion.fDoublePrime};
        }
        const double h = static_cast<double>(family.representative.h);
        const double k = static_cast<double>(family.representative.k);
        const double l = static_cast<double>(family.representative.l);
        std::complex<double> sum;
        for (const CellAtom& a : cell.atoms) {
            sum += f[static_cast<size_t>(a.type)] * (a.occupancy * std::exp(-a.bIso * s2)) *
                   std::polar(1.0, 6.283185307179586 * (h * a.x + k * a.y + l * a.z));
        }
        check += std::norm(sum);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double terms =
        static_cast<double>(families.size()) * static_cast<double>(cell.atoms.size());
    std::printf("families %zu atoms %zu seconds %.6f ns_per_term %.3f check %.6g\n",
                families.size(), cell.atoms.size(), seconds, seconds / terms * 1e9, check);
    return 0;
}
