#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <fmt/format.h>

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

bool CrystalDeformation::bent() const {
    return std::isfinite(bending.meridionalRadius) ||
           (bending.sagittalRadius && std::isfinite(*bending.sagittalRadius));
}

Outcome<ReflectionReport> reflectionWithoutTwoBeam(const ScatteringCrystal& crystal,
                                                   const Miller& hkl, const CrystalCut& cut) {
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
    }
    return r;
}

BraggInput braggInputOf(const ScatteringCrystal& crystal, const ReflectionReport& report,
                        const CrystalCut& cut) {
    return braggInputOf(crystal, crystal.wavelength, report.braggAngle.value_or(0), report.f0.fh,
                        report.f.fh, report.f.fhbar, cut);
}

namespace {

// How closely the cosine of the planes' angle to a given surface must meet the
// asymmetry's (plateAxes' own tolerance): some 0.2 arcsec.
constexpr double SURFACE_ANGLE_TOLERANCE = 1e-6;

// The Cartesian vector of a reflection (h a* + k b* + l c*) and of a direction
// [u v w] (u a + v b + w c).
Vec3 reciprocalVector(const Cell& cell, const Miller& m) {
    return (static_cast<double>(m.h) * cell.reciprocal.row(0) +
            static_cast<double>(m.k) * cell.reciprocal.row(1)) +
           static_cast<double>(m.l) * cell.reciprocal.row(2);
}

Vec3 directVector(const Cell& cell, const Miller& m) {
    return (static_cast<double>(m.h) * cell.direct.row(0) +
            static_cast<double>(m.k) * cell.direct.row(1)) +
           static_cast<double>(m.l) * cell.direct.row(2);
}

} // namespace

Outcome<DeformedReport> deformedReport(const Cell& cell, const Miller& hkl,
                                       const BraggReflection& flat,
                                       const CrystalDeformation& deformation) {
    using Result = Outcome<DeformedReport>;
    DeformedReport report;
    DeformedInput input;
    input.deformation.profile = deformation.profile;
    input.tolerance = deformation.tolerance;
    input.mostSamples = deformation.samples;
    if (deformation.bent()) {
        if (!deformation.elasticity) {
            return Result::failure("a bent plate needs the elastic constants of its crystal");
        }
        const double theta = flat.input.braggAngle, phi = flat.input.asymmetry;
        const Vec3 h = reciprocalVector(cell, hkl);
        PlateOrientation orientation = cutOfAsymmetry(h, theta, phi);
        if (deformation.surface) {
            const Miller& m = *deformation.surface;
            orientation.normal = reciprocalVector(cell, m);
            orientation.meridional.reset();
            // The angle of the planes to the surface against the asymmetry's, as
            // plateAxes takes them.
            const double along =
                norm(orientation.normal) > 0
                    ? std::abs(dot(h, orientation.normal)) / (norm(h) * norm(orientation.normal))
                    : 0;
            if (std::abs(along - std::abs(std::cos(phi))) > SURFACE_ANGLE_TOLERANCE) {
                const double angle = std::acos(std::min(1.0, along)) * RAD_TO_DEG;
                return Result::failure(fmt::format(
                    "the surface ({} {} {}) makes {:.7g} deg with the planes, not the asymmetry "
                    "{:.7g} deg: expected an asymmetry of {:.7g} deg (or {:.7g}), or another "
                    "surface",
                    m.h, m.k, m.l, angle, phi * RAD_TO_DEG, angle, -angle));
            }
        }
        if (deformation.meridional) {
            orientation.meridional = directVector(cell, *deformation.meridional);
        }
        const Outcome<PlateAxes> axes = plateAxes(orientation, theta, phi);
        if (!axes) {
            return Result::failure(axes.error());
        }
        report.axes = *axes;
        const Outcome<BentPlateStrain> strain =
            bentPlateStrain(*deformation.elasticity, *axes, deformation.bending);
        if (!strain) {
            return Result::failure(strain.error());
        }
        report.strain = *strain;
        input.deformation.bending = *strain;
    }
    Outcome<DeformedCrystal> crystal = deformedCrystal(flat, input);
    if (!crystal) {
        return Result::failure(crystal.error());
    }
    report.crystal = std::move(*crystal);
    return report;
}

Outcome<ReflectionReport> analyseReflection(const ScatteringCrystal& crystal, const Miller& hkl,
                                            const CrystalCut& cut) {
    using Result = Outcome<ReflectionReport>;
    Outcome<ReflectionReport> report = reflectionWithoutTwoBeam(crystal, hkl, cut);
    if (!report || !report->twoBeamCase()) {
        return report;
    }
    ReflectionReport& r = *report;
    const BraggInput input = braggInputOf(crystal, r, cut);
    if (cut.mosaic) {
        Outcome<MosaicReflection> mosaic = mosaicReflection(input, *cut.mosaic);
        if (!mosaic) {
            return Result::failure(mosaic.error());
        }
        r.mosaic = std::move(*mosaic);
        return report;
    }
    Outcome<BraggReflection> bragg = braggReflection(input);
    if (!bragg) {
        return report;
    }
    r.bragg = std::move(*bragg);
    if (cut.deformation) {
        Outcome<DeformedReport> deformed =
            deformedReport(crystal.cell, hkl, *r.bragg, *cut.deformation);
        if (!deformed) {
            return Result::failure(deformed.error());
        }
        r.deformed = std::move(*deformed);
    }
    return report;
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
            } else if (cut.mosaic) {
                counts.mosaic += 1; // none of the perfect crystal's curves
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
