#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "elements/elements.h"
#include "elements/ions.h"
#include "elements/scattering.h"
#include "units/units.h"

namespace xtalyx {

namespace {

std::string ionText(const std::string& element, int charge) {
    return element + std::to_string(charge < 0 ? -charge : charge) + (charge < 0 ? "-" : "+");
}

// The ion's own coefficients in `record`, else the neutral atom's with the
// ion's charge in its outer orbitals (elements/ions.h) and a note why. f' and
// f'' stay the neutral atom's either way.
void takeIonCoefficients(ElementRecord& record, const std::string& element, int charge,
                         const std::string& atomDataPath, std::vector<std::string>& notes) {
    const std::string path = ionDataBeside(atomDataPath);
    const std::string ion = ionText(element, charge);
    const auto coefficients = lookUpIon(path, ionSymbol(element, charge));
    if (!coefficients) {
        const std::string why = coefficients.error() == LookupError::UnknownElement
                                    ? "no scattering factor of " + ion +
                                          " in the table of ions (International Tables Vol. C "
                                          "6.1.1.4)"
                                    : describe(coefficients.error(), ion, path);
        const int z = static_cast<int>(record.electrons);
        record.charge = ionChargeTerms(z, charge);
        record.electrons = z - charge;
        notes.push_back(why + ": that of neutral " + element + " with the charge " +
                        (charge > 0 ? "+" : "") + std::to_string(charge) +
                        " in its outer orbitals (Slater's rules) used");
        return;
    }
    double electrons = 0;
    for (size_t i = 0; i < 9; ++i) {
        record.coefficients[i] = (*coefficients)[i];
        electrons += i % 2 == 0 ? (*coefficients)[i] : 0;
    }
    record.electrons = std::round(electrons);
}

// Atom types in the order the elements (an ion apart from its atom) first
// appear among the cell's atoms.
// beta = 2 pi^2 U*, U*_ij = a*_i a*_j U_ij: exp(-h^T beta h) is
// exp(-2 pi^2 h^T U* h) (Trueblood et al., Acta Cryst. A52 (1996) 770).
DebyeWallerTensor tensorOf(const std::array<double, 6>& u, const Mat33& g) {
    const double n[3] = {std::sqrt(g.at(0, 0)), std::sqrt(g.at(1, 1)), std::sqrt(g.at(2, 2))};
    const int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
    DebyeWallerTensor beta{};
    for (size_t k = 0; k < 6; ++k) {
        beta[k] = 2 * PI * PI * n[I[k]] * n[J[k]] * u[k];
    }
    return beta;
}

// f', f'' of every atom type at the crystal's wavelength, with what the data
// say of them; why not when a source has none there.
std::optional<std::string> takeDispersion(ScatteringCrystal& crystal) {
    const double energy = energyFromWavelength(crystal.wavelength);
    crystal.outsideGrid = false;
    crystal.nearEdges.clear();
    crystal.fPrimeNotes.clear();
    for (AtomType& type : crystal.contents.types) {
        const std::string symbol = elementSymbol(type.element.symbol);
        const DispersionLookup d = dispersionAt(type.element, crystal.wavelength, energy);
        if (d.noData) {
            return noDataText(type.element, symbol, energy);
        }
        type.dispersion = d.value;
        crystal.outsideGrid = crystal.outsideGrid || d.outsideGrid;
        addEdgesNear(type.element, symbol, energy, crystal.nearEdges);
        addFPrimeNotes(type.element, symbol, energy, crystal.fPrimeNotes);
    }
    return std::nullopt;
}

Outcome<CellScatterers> contentsOf(const Structure& structure, const Cell& cell,
                                   const std::string& atomDataPath, const FPrimeChoice& fprime,
                                   std::vector<std::string>& notes) {
    CellScatterers contents;
    contents.reciprocalMetric = cell.reciprocalMetric;
    for (const SymmetryOperation& op : cellOperations(structure.spaceGroup)) {
        contents.operations.push_back({op.rotation, op.translation});
    }
    contents.translationDenominator = SYMMETRY_DENOMINATOR;
    std::map<std::pair<std::string, int>, int> typeOf;
    notes.clear();
    for (const Site& atom : structure.cellAtoms) {
        const std::pair<std::string, int> key{atom.element, atom.charge};
        auto known = typeOf.find(key);
        if (known == typeOf.end()) {
            auto record = lookUpElement(atomDataPath, fileSymbol(atom.element));
            if (!record) {
                return Outcome<CellScatterers>::failure(
                    describe(record.error(), atom.element, atomDataPath));
            }
            if (atom.charge != 0) {
                takeIonCoefficients(*record, atom.element, atom.charge, atomDataPath, notes);
            }
            auto chosen = takeFPrime(*record, fprime, atomDataPath);
            if (!chosen) {
                return Outcome<CellScatterers>::failure(chosen.error().message);
            }
            contents.types.push_back({*chosen, {}, atom.charge});
            known = typeOf.emplace(key, static_cast<int>(contents.types.size()) - 1).first;
        }
        CellAtom a{known->second, atom.x, atom.y, atom.z, atom.occupancy, atom.bIso};
        a.anisotropic = atom.anisotropic;
        if (atom.anisotropic) {
            a.beta = tensorOf(atom.u, cell.reciprocalMetric);
        }
        a.site = atom.site;
        a.operation = contents.operations.empty() ? -1 : atom.operation;
        contents.atoms.push_back(a);
    }
    for (const Site& site : structure.sites) {
        CellSite c;
        c.type = typeOf.at({site.element, site.charge});
        c.x = site.x;
        c.y = site.y;
        c.z = site.z;
        c.occupancy = site.occupancy;
        c.bIso = site.bIso;
        c.anisotropic = site.anisotropic;
        if (site.anisotropic) {
            c.beta = tensorOf(site.u, cell.reciprocalMetric);
        }
        contents.sites.push_back(c);
    }
    return contents;
}

} // namespace

Outcome<ScatteringCrystal> prepareCrystal(const Structure& structure,
                                          const std::string& atomDataPath, double wavelength,
                                          const FPrimeChoice& fprime) {
    using Result = Outcome<ScatteringCrystal>;
    const std::string problem = checkCell(structure.cell);
    if (!problem.empty()) {
        return Result::failure(problem);
    }
    Outcome<Cell> cell = makeCell(structure.system, structure.cell);
    if (!cell) {
        return Result::failure(cell.error());
    }
    ScatteringCrystal crystal;
    crystal.structure = structure;
    crystal.cell = *cell;
    crystal.wavelength = wavelength;
    Outcome<CellScatterers> contents =
        contentsOf(structure, crystal.cell, atomDataPath, fprime, crystal.notes);
    if (!contents) {
        return Result::failure(contents.error());
    }
    crystal.contents = *contents;
    if (const std::optional<std::string> none = takeDispersion(crystal)) {
        return Result::failure(*none);
    }
    return crystal;
}

Outcome<ScatteringCrystal> atWavelength(const ScatteringCrystal& crystal, double wavelength) {
    ScatteringCrystal next = crystal;
    next.wavelength = wavelength;
    if (const std::optional<std::string> none = takeDispersion(next)) {
        return Outcome<ScatteringCrystal>::failure(*none);
    }
    return next;
}

std::string assumptionsNote(const ScatteringCrystal& crystal) {
    std::string note;
    for (const std::vector<std::string>* notes : {&crystal.structure.notes, &crystal.notes}) {
        for (const std::string& n : *notes) {
            note += (note.empty() ? "" : "; ") + n;
        }
    }
    return note;
}

namespace {

// The two-beam input of a reflection of the crystal at a wavelength.
BraggInput braggInputOf(const ScatteringCrystal& crystal, double wavelength, double braggAngle,
                        std::complex<double> f0, std::complex<double> fh,
                        std::complex<double> fhbar, const CrystalCut& cut) {
    BraggInput input;
    input.volume = crystal.cell.volume;
    input.wavelength = wavelength;
    input.braggAngle = braggAngle;
    input.f0 = f0;
    input.fh = fh;
    input.fhbar = fhbar;
    input.asymmetry = cut.asymmetry;
    input.geometry = cut.geometry;
    input.thickness = cut.thickness;
    input.polarisationDegree = cut.polarisationDegree;
    return input;
}

} // namespace

Outcome<ReflectionReport> analyseReflection(const ScatteringCrystal& crystal, const Miller& hkl,
                                            const CrystalCut& cut) {
    using Result = Outcome<ReflectionReport>;
    if (hkl.h == 0 && hkl.k == 0 && hkl.l == 0) {
        return Result::failure("(0 0 0) is the forward direction, no reflection");
    }
    ReflectionReport r;
    r.hkl = hkl;
    r.d = spacing(crystal.cell, hkl);
    r.s = sinThetaOverLambda(r.d);
    r.braggAngle = braggAngleAt(crystal.wavelength, r.d);
    r.forbidden = systematicallyAbsent(crystal.structure.spaceGroup, hkl.h, hkl.k, hkl.l);
    r.f = structureFactor(crystal.contents, hkl, r.s);
    r.f0 = forwardStructureFactor(crystal.contents);
    // The symmetry forbids what the sum leaves as rounding residue.
    const double scale = std::abs(r.f0.fh);
    r.f.fh = r.forbidden ? 0 : withoutResidue(r.f.fh, scale);
    r.f.fhbar = r.forbidden ? 0 : withoutResidue(r.f.fhbar, scale);
    r.weak = !r.forbidden && std::abs(r.f.fh) < WEAK_REFLECTION_FRACTION * std::abs(r.f0.fh);
    if (r.braggAngle) {
        r.geometryProblem = geometryProblem(*r.braggAngle, cut.asymmetry, cut.geometry);
        if (r.geometryProblem || r.forbidden || r.weak) {
            return r;
        }
        Outcome<BraggReflection> bragg = braggReflection(braggInputOf(
            crystal, crystal.wavelength, *r.braggAngle, r.f0.fh, r.f.fh, r.f.fhbar, cut));
        if (bragg) {
            r.bragg = *bragg;
        }
    }
    return r;
}

ReportCounts reportCounts(const ScatteringCrystal& crystal,
                          const std::vector<std::vector<Miller>>& planes,
                          const std::vector<double>& wavelengths, const CrystalCut& cut) {
    ReportCounts counts;
    const double atoms = static_cast<double>(crystal.contents.atoms.size());
    // The distinct planes of all wavelengths, their structure factors at once.
    std::vector<Miller> hkl;
    for (const std::vector<Miller>& some : planes) {
        hkl.insert(hkl.end(), some.begin(), some.end());
    }
    const auto order = [](const Miller& p, const Miller& q) {
        return std::tie(p.h, p.k, p.l) < std::tie(q.h, q.k, q.l);
    };
    std::sort(hkl.begin(), hkl.end(), order);
    hkl.erase(std::unique(hkl.begin(), hkl.end(),
                          [](const Miller& p, const Miller& q) {
                              return p.h == q.h && p.k == q.k && p.l == q.l;
                          }),
              hkl.end());
    hkl.erase(std::remove_if(hkl.begin(), hkl.end(),
                             [](const Miller& m) { return m.h == 0 && m.k == 0 && m.l == 0; }),
              hkl.end());
    std::vector<double> s;
    for (const Miller& m : hkl) {
        s.push_back(sinThetaOverLambda(spacing(crystal.cell, m)));
    }
    const std::vector<StructureFactorPair> f = structureFactors(crystal.contents, hkl, s);
    const std::complex<double> f0 = forwardStructureFactor(crystal.contents).fh;
    for (std::size_t w = 0; w < planes.size() && w < wavelengths.size(); ++w) {
        const double wavelength = wavelengths[w];
        counts.preparations += atoms;
        // Each report sums F_h, F_-h and F_0 over the atoms.
        counts.terms += 2 * static_cast<double>(planes[w].size()) * atoms;
        for (const Miller& m : planes[w]) {
            const auto at = std::lower_bound(hkl.begin(), hkl.end(), m, order);
            const std::optional<double> theta = braggAngleAt(wavelength, spacing(crystal.cell, m));
            if (at == hkl.end() || order(m, *at)) {
                counts.plain += 1; // (0 0 0), left out of the sums
                continue;
            }
            const StructureFactorPair& pair = f[static_cast<std::size_t>(at - hkl.begin())];
            const bool weak = std::abs(pair.fh) < WEAK_REFLECTION_FRACTION * std::abs(f0);
            if (!theta || weak ||
                systematicallyAbsent(crystal.structure.spaceGroup, m.h, m.k, m.l) ||
                geometryProblem(*theta, cut.asymmetry, cut.geometry)) {
                counts.plain += 1;
                continue;
            }
            const Outcome<TwoBeamConditions> k = twoBeamConditions(
                braggInputOf(crystal, wavelength, *theta, f0, pair.fh, pair.fhbar, cut));
            if (!k) {
                counts.plain += 1;
            } else if (k->solution == Solution::Exact) {
                counts.exact += 1;
            } else if (cut.thickness > 0) {
                counts.plate += 1;
            } else {
                counts.thick += 1;
            }
        }
    }
    return counts;
}

std::vector<IndexRotation> indexRotations(const SpaceGroup& group) {
    // (h k l) R is equivalent to (h k l) for every rotation R of fractional
    // coordinates: as a column, R^T (h k l).
    std::vector<IndexRotation> rotations;
    for (const SymmetryOperation& op : group.operations) {
        IndexRotation m{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = op.rotation[j][i];
            }
        }
        rotations.push_back(m);
    }
    return rotations;
}

std::vector<PowderReflection> powderLines(const ScatteringCrystal& crystal, double dMin) {
    // Only families the wavelength reaches (s < 1/lambda) are lines: none beyond is summed.
    const double maxS = std::min(sinThetaOverLambda(dMin), 1 / crystal.wavelength);
    std::vector<ReflectionFamily> allowed =
        reflectionFamilies(crystal.cell, maxS, indexRotations(crystal.structure.spaceGroup));
    // In place: a list of 500,000 families holds one copy of them.
    allowed.erase(std::remove_if(allowed.begin(), allowed.end(),
                                 [&crystal](const ReflectionFamily& family) {
                                     const Miller& m = family.representative;
                                     return systematicallyAbsent(crystal.structure.spaceGroup, m.h,
                                                                 m.k, m.l);
                                 }),
                  allowed.end());
    std::vector<double> squared;
    {
        std::vector<Miller> hkl;
        std::vector<double> s;
        hkl.reserve(allowed.size());
        s.reserve(allowed.size());
        for (const ReflectionFamily& family : allowed) {
            hkl.push_back(family.representative);
            s.push_back(family.s);
        }
        const std::vector<StructureFactorPair> f = structureFactors(crystal.contents, hkl, s);
        // As for one reflection, what a cancelling sum leaves is no intensity.
        const double scale = std::abs(forwardStructureFactor(crystal.contents).fh);
        squared.reserve(f.size());
        for (const StructureFactorPair& pair : f) {
            // Friedel pairs are one line: the mean of |F_h|^2 and |F_-h|^2.
            squared.push_back((std::norm(withoutResidue(pair.fh, scale)) +
                               std::norm(withoutResidue(pair.fhbar, scale))) /
                              2);
        }
    }
    const std::vector<PowderLine> pattern = powderPattern(allowed, squared, crystal.wavelength);
    std::vector<PowderReflection> lines;
    lines.reserve(pattern.size());
    for (const PowderLine& line : pattern) {
        lines.push_back({allowed[static_cast<size_t>(line.family)], line.twoTheta,
                         squared[static_cast<size_t>(line.family)], line.intensity});
    }
    return lines;
}

std::vector<CoincidentLine> coincidentLines(const std::vector<PowderReflection>& reflections) {
    std::vector<ReflectionFamily> families;
    std::vector<double> intensity;
    for (const PowderReflection& r : reflections) {
        families.push_back(r.family);
        intensity.push_back(r.intensity);
    }
    return coincidentLines(families, intensity);
}

} // namespace xtalyx
