#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "analysis/analysis.h"
#include "analysis/notes.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "units/units.h"

using namespace xtalyx;

namespace {

ScatteringCrystal libraryCrystal(const char* name, double wavelength) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, name);
    EXPECT_TRUE(s.ok()) << s.error();
    const Outcome<ScatteringCrystal> c = prepareCrystal(*s, XTALYX_ATOMSF, wavelength);
    EXPECT_TRUE(c.ok()) << c.error();
    return *c;
}

TEST(Analysis, SiliconVerdictsAndWidths) {
    const ScatteringCrystal si = libraryCrystal("Si", 1.540562);
    const Outcome<ReflectionReport> r200 = analyseReflection(si, {2, 0, 0});
    ASSERT_TRUE(r200.ok());
    EXPECT_TRUE(r200->forbidden);
    EXPECT_LT(std::abs(r200->f.fh), 1e-9);
    const Outcome<ReflectionReport> r222 = analyseReflection(si, {2, 2, 2});
    EXPECT_FALSE(r222->forbidden);
    EXPECT_TRUE(r222->weak);
    EXPECT_FALSE(r222->bragg.has_value()); // no curve of what cancels
    const Outcome<ReflectionReport> r111 = analyseReflection(si, {1, 1, 1});
    ASSERT_TRUE(r111->bragg.has_value());
    // Si(111), Cu Kalfa1, sigma: plateau about 7.0", FWHM about 7.4" (doc/physics.md).
    EXPECT_NEAR(*r111->bragg->sigma.darwinWidth * ARCSEC_PER_RADIAN, 7.0, 0.1);
    EXPECT_NEAR(r111->bragg->sigma.curve.fwhm * ARCSEC_PER_RADIAN, 7.4, 0.1);
    EXPECT_FALSE(analyseReflection(si, {0, 0, 0}).ok());
    // lambda > 2d: no Bragg case, but the structure factor is there.
    const ScatteringCrystal soft = libraryCrystal("Si", 7);
    const Outcome<ReflectionReport> far = analyseReflection(soft, {1, 1, 1});
    EXPECT_FALSE(far->braggAngle.has_value());
    EXPECT_FALSE(far->bragg.has_value());
}

// A plate far thinner than its extinction length has a curve wider than the
// angles the geometry allows: no width, and a note why; the samples stay in
// bounds (the width was once read past them) and the peak is a reflectivity.
TEST(Analysis, PlatesTooThinForAWidth) {
    const ScatteringCrystal si = libraryCrystal("Si", HC / 8000);
    const struct {
        Miller hkl;
        double asymmetryDegrees, thickness; // Angstrom
        bool resolved;
    } cases[] = {
        {{1, 1, 1}, 14, 0.1, false}, {{1, 1, 1}, 10, 0.01, false}, {{4, 4, 4}, 0, 0.1, false},
        {{3, 3, 3}, 0, 0.1, false},  {{1, 1, 1}, 0, 1e4, true},
    };
    for (const auto& c : cases) {
        CrystalCut cut;
        cut.asymmetry = c.asymmetryDegrees * DEG_TO_RAD;
        cut.thickness = c.thickness;
        const Outcome<ReflectionReport> r = analyseReflection(si, c.hkl, cut);
        ASSERT_TRUE(r.ok() && r->bragg) << c.hkl.h << c.hkl.k << c.hkl.l;
        for (const CurveMeasures* m :
             {&r->bragg->sigma.curve, &r->bragg->pi.curve, &r->bragg->beam}) {
            ASSERT_TRUE(m->measured);
            EXPECT_EQ(m->fwhmResolved, c.resolved) << c.thickness;
            EXPECT_EQ(m->fwhmEnergyResolved, c.resolved) << c.thickness;
            EXPECT_TRUE(m->peakReflectivity >= 0 && m->peakReflectivity <= 1) << c.thickness;
            if (c.resolved) {
                EXPECT_TRUE(m->fwhm > 0 && std::isfinite(m->fwhm)) << c.thickness;
            }
        }
        const std::vector<std::string> notes = twoBeamNotes(*r->bragg);
        const bool said = std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
            return n.find("no FWHM") != std::string::npos;
        });
        EXPECT_EQ(said, !c.resolved) << c.thickness;
    }
}

TEST(Analysis, PowderLinesLeaveForbiddenFamiliesOut) {
    const ScatteringCrystal si = libraryCrystal("Si", 1.540562);
    const std::vector<PowderReflection> lines = powderLines(si, 1.0);
    ASSERT_GE(lines.size(), 4u);
    // Fd-3m: 111, 220, 311, 400 (222 is allowed but weak), 200 never.
    EXPECT_EQ(lines[0].family.multiplicity, 8);
    EXPECT_EQ(lines[1].family.multiplicity, 12);
    EXPECT_EQ(lines[2].family.multiplicity, 24);
    double strongest = 0;
    for (const PowderReflection& line : lines) {
        const Miller& m = line.family.representative;
        EXPECT_FALSE(m.h == 2 && m.k == 0 && m.l == 0);
        strongest = std::max(strongest, line.intensity);
    }
    EXPECT_DOUBLE_EQ(strongest, 100);
    EXPECT_DOUBLE_EQ(lines[0].intensity, 100); // Si(111) is the strongest line at Cu Kalfa
}

// Si down to d = 1 A: (5 1 1) and (3 3 3) are the one pair of families of one
// spacing that Fd-3m allows (300/221 are forbidden), summed into one line.
TEST(Analysis, PowderLinesOfOneSpacingAreSummed) {
    const ScatteringCrystal si = libraryCrystal("Si", 1.540562);
    const std::vector<PowderReflection> families = powderLines(si, 1.0);
    const std::vector<CoincidentLine> lines = coincidentLines(families);
    ASSERT_EQ(lines.size() + 1, families.size());
    const CoincidentLine& last = lines.back();
    ASSERT_EQ(last.count, 2u);
    const Miller& a = families[last.first].family.representative;
    const Miller& b = families[last.first + 1].family.representative;
    EXPECT_TRUE(a.h == 5 && a.k == 1 && a.l == 1) << a.h << a.k << a.l;
    EXPECT_TRUE(b.h == 3 && b.k == 3 && b.l == 3) << b.h << b.k << b.l;
    EXPECT_EQ(last.multiplicity, 24 + 8);
    // (1 1 1), the strongest family, is the strongest line: the scale stays.
    EXPECT_DOUBLE_EQ(lines.front().intensity, 100);
    EXPECT_NEAR(last.intensity, families[last.first].intensity + families[last.first + 1].intensity,
                1e-12);
}

// The crystal's f', f'' follow the choice of source, at the first wavelength
// and at the next; where the source has none the crystal is refused. Ga K at
// 10367 eV (Bearden & Burr 1967): 27 eV below it Kissel's f'' of Ga (xraylib
// 4.0.0: -Fii(31, 10.34) = 2.426) is nearly five times Chantler's (xraydb
// 4.4.7: f2_chantler('Ga', 10340) = 0.5164), its edge smoothed over some
// hundred eV.
TEST(Analysis, FPrimeFromTheChosenSource) {
    const Outcome<Structure> gaas = loadCrystal(XTALYX_CRYSTALS, "GaAs");
    ASSERT_TRUE(gaas.ok());
    const double wavelength = wavelengthFromEnergy(10340);
    const auto fDoublePrimeOfGa = [](const ScatteringCrystal& c) {
        for (const AtomType& t : c.contents.types) {
            if (t.element.symbol == "GA") {
                return t.dispersion.fDoublePrime;
            }
        }
        return -1.0;
    };
    const Outcome<ScatteringCrystal> chantler =
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelength, {FPrimeSource::Chantler, {}});
    const Outcome<ScatteringCrystal> kissel =
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelength, {FPrimeSource::Kissel, {}});
    ASSERT_TRUE(chantler.ok() && kissel.ok());
    EXPECT_NEAR(fDoublePrimeOfGa(*chantler), 0.5164, 0.005 * 0.5164);
    EXPECT_NEAR(fDoublePrimeOfGa(*kissel), 2.426, 0.005 * 2.426);
    EXPECT_EQ(chantler->nearEdges.size(), 1u); // Ga K
    // A source other than Cromer-Liberman is named, once.
    EXPECT_EQ(chantler->fPrimeNotes, std::vector<std::string>{"f' f'' from Chantler"});
    // Henke's tables end at 30 keV: refused above, at the first wavelength or the next
    const Outcome<ScatteringCrystal> henke =
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelength, {FPrimeSource::Henke, {}});
    ASSERT_TRUE(henke.ok());
    const Outcome<ScatteringCrystal> above = atWavelength(*henke, wavelengthFromEnergy(40000));
    ASSERT_FALSE(above.ok());
    EXPECT_EQ(above.error().rfind("no f' f'' of Ga at 40000 eV: Henke's tables end at 30000 eV", 0),
              0u)
        << above.error();
    EXPECT_FALSE(
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelengthFromEnergy(40000), {FPrimeSource::Henke, {}})
            .ok());
    const Outcome<ScatteringCrystal> below = atWavelength(*henke, wavelengthFromEnergy(29000));
    ASSERT_TRUE(below.ok());
    EXPECT_NE(fDoublePrimeOfGa(*below), fDoublePrimeOfGa(*henke));
}

// A user's table of one element: its values within its energies, with a note
// at each wavelength whether it is in force.
TEST(Analysis, UserTableOfOneElement) {
    const Outcome<Structure> gaas = loadCrystal(XTALYX_CRYSTALS, "GaAs");
    ASSERT_TRUE(gaas.ok());
    const std::string path = testing::TempDir() + "analysis_ga_" + std::to_string(getpid());
    std::ofstream(path) << "10300 -5.5 0.55\n10400 -6.5 3.5\n";
    const FPrimeChoice choice{FPrimeSource::Chantler, {{"Ga", path}}};
    const Outcome<ScatteringCrystal> in =
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelengthFromEnergy(10300), choice);
    ASSERT_TRUE(in.ok()) << in.error();
    EXPECT_EQ(in->contents.types[0].dispersion.fPrime, -5.5);
    // Ga from the table, As from the source.
    EXPECT_EQ(in->fPrimeNotes,
              (std::vector<std::string>{"f' f'' of Ga from " + path, "f' f'' from Chantler"}));
    EXPECT_TRUE(in->nearEdges.empty()); // As K at 11867 eV is far, Ga's is in the table
    const Outcome<ScatteringCrystal> out = atWavelength(*in, wavelengthFromEnergy(8048));
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out->fPrimeNotes.size(), 2u);
    EXPECT_EQ(out->fPrimeNotes[0],
              "f' f'' of Ga from Chantler: 8048 eV is outside " + path + " (10300-10400 eV)");
    std::ofstream(path) << "10300 -5.5 0.55\n";
    const Outcome<ScatteringCrystal> bad =
        prepareCrystal(*gaas, XTALYX_ATOMSF, wavelengthFromEnergy(10300), choice);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), path + ": 1 rows: expected two or more rows of energy (eV), f', f''");
    std::remove(path.c_str());
}

TEST(Analysis, MissingElementNamesTheFile) {
    const Outcome<Structure> s = loadCrystal(XTALYX_CRYSTALS, "GaAs");
    ASSERT_TRUE(s.ok());
    const Outcome<ScatteringCrystal> c = prepareCrystal(*s, "/nonexistent/atomsf.dat", 1.5);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "cannot open the atomic data file /nonexistent/atomsf.dat");
}

// The two tabulated sums and the direct sum are three ways to one number:
// for every reflection to sin(theta)/lambda = 0.8 1/A they agree to 1e-12
// of |F| (of F_0 where the atoms all but cancel). The crystals cover isotropic
// and anisotropic atoms, special and general positions, centred and
// hexagonal cells (against gemmi: tests/commands/commands/check_structures.py).
TEST(Analysis, EverySumGivesTheSameStructureFactors) {
    const auto fromCif = [](const char* file) {
        const Outcome<Structure> s = readCifFile(std::string(XTALYX_CIF_FIXTURES) + "/" + file);
        EXPECT_TRUE(s.ok()) << s.error();
        return *s;
    };
    std::vector<Structure> structures;
    for (const char* name : {"Si", "GaAs", "Al2O3", "SiO2", "ZnO", "TiO2", "SrTiO3"}) {
        structures.push_back(*loadCrystal(XTALYX_CRYSTALS, name));
    }
    for (const char* file : {"aniso_monoclinic.cif", "aniso_batio3.cif", "ions_srtio3.cif",
                             "origin_two_symbol_only.cif", "partial_occupancy.cif"}) {
        structures.push_back(fromCif(file));
    }
    for (const Structure& structure : structures) {
        const Outcome<ScatteringCrystal> c = prepareCrystal(structure, XTALYX_ATOMSF, 1.540562);
        ASSERT_TRUE(c.ok()) << structure.name << ": " << c.error();
        std::vector<Miller> hkl;
        std::vector<double> s;
        for (const ReflectionEntry& e : reflectionsWithin(c->cell, 0.8)) {
            hkl.push_back(e.hkl);
            s.push_back(e.s);
        }
        const double f0 = std::abs(forwardStructureFactor(c->contents).fh);
        const auto atoms = structureFactors(c->contents, hkl, s, StructureFactorSum::CellAtoms);
        const auto sites = structureFactors(c->contents, hkl, s, StructureFactorSum::Sites);
        double worst = 0;
        for (size_t i = 0; i < hkl.size(); ++i) {
            const StructureFactor direct = structureFactor(c->contents, hkl[i], s[i]);
            const double scale = std::max(std::abs(direct.fh), 1e-3 * f0);
            for (const std::complex<double>& f : {atoms[i].fh, sites[i].fh}) {
                worst = std::max(worst, std::abs(f - direct.fh) / scale);
            }
            for (const std::complex<double>& f : {atoms[i].fhbar, sites[i].fhbar}) {
                worst = std::max(worst, std::abs(f - direct.fhbar) / scale);
            }
        }
        EXPECT_LT(worst, 1e-12) << structure.name << ", " << hkl.size() << " reflections";
    }
}

// Families found at their representatives against the orbits of every
// reflection of the sphere: the same representatives, multiplicities, s and
// order, for a group of each Laue class (and both trigonal settings).
TEST(Analysis, FamiliesFromTheirRepresentativesAreTheOrbitsOfAllReflections) {
    const struct {
        const char* group;
        CrystalSystem system;
        CellParameters cell;
    } cases[] = {
        {"P-1", CrystalSystem::Triclinic, {5.1, 6.2, 7.3, 78, 95, 104}},
        {"P21/c", CrystalSystem::Monoclinic, {5.1, 6.2, 7.3, 90, 104, 90}},
        {"Pnma", CrystalSystem::Orthorhombic, {5.1, 6.2, 7.3, 90, 90, 90}},
        {"I41/a", CrystalSystem::Tetragonal, {5.1, 5.1, 9.3, 90, 90, 90}},
        {"P4/mmm", CrystalSystem::Tetragonal, {5.1, 5.1, 7.3, 90, 90, 90}},
        {"R-3", CrystalSystem::Hexagonal, {5.1, 5.1, 13.3, 90, 90, 120}},
        {"P-3m1", CrystalSystem::Hexagonal, {5.1, 5.1, 7.3, 90, 90, 120}},
        {"P-31m", CrystalSystem::Hexagonal, {5.1, 5.1, 7.3, 90, 90, 120}},
        {"R -3 c:R", CrystalSystem::Trigonal, {5.1, 5.1, 5.1, 55, 55, 55}},
        {"P6/m", CrystalSystem::Hexagonal, {5.1, 5.1, 7.3, 90, 90, 120}},
        {"P63/mmc", CrystalSystem::Hexagonal, {5.1, 5.1, 7.3, 90, 90, 120}},
        {"Pa-3", CrystalSystem::Cubic, {6.1, 6.1, 6.1, 90, 90, 90}},
        {"Fd-3m", CrystalSystem::Cubic, {6.1, 6.1, 6.1, 90, 90, 90}},
    };
    using Key = std::tuple<int64_t, int64_t, int64_t>;
    for (const auto& c : cases) {
        const Outcome<SpaceGroup> group = lookUpSpaceGroup(c.group);
        ASSERT_TRUE(group.ok()) << c.group;
        const Outcome<Cell> cell = makeCell(c.system, c.cell);
        ASSERT_TRUE(cell.ok()) << c.group;
        const std::vector<IndexRotation> rotations = indexRotations(*group);
        // Every reflection, then each one's orbit under the rotations and -1.
        std::map<Key, bool> placed;
        std::vector<ReflectionFamily> expected;
        for (const ReflectionEntry& e : reflectionsWithin(*cell, 0.7)) {
            if (placed.count({e.hkl.h, e.hkl.k, e.hkl.l})) {
                continue;
            }
            std::set<Key> orbit;
            for (const IndexRotation& r : rotations) {
                const int64_t v[3] = {e.hkl.h, e.hkl.k, e.hkl.l};
                int64_t w[3] = {0, 0, 0};
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        w[i] += r[i][j] * v[j];
                    }
                }
                orbit.insert({w[0], w[1], w[2]});
                orbit.insert({-w[0], -w[1], -w[2]});
            }
            orbit.insert({e.hkl.h, e.hkl.k, e.hkl.l});
            orbit.insert({-e.hkl.h, -e.hkl.k, -e.hkl.l});
            // The representative: fewest negative indices, then the largest.
            Key best = *orbit.begin();
            const auto negatives = [](const Key& k) {
                return (std::get<0>(k) < 0) + (std::get<1>(k) < 0) + (std::get<2>(k) < 0);
            };
            for (const Key& k : orbit) {
                placed[k] = true;
                if (negatives(k) < negatives(best) ||
                    (negatives(k) == negatives(best) && k > best)) {
                    best = k;
                }
            }
            expected.push_back({{std::get<0>(best), std::get<1>(best), std::get<2>(best)},
                                e.d,
                                e.s,
                                static_cast<int>(orbit.size())});
        }
        const std::vector<ReflectionFamily> families = reflectionFamilies(*cell, 0.7, rotations);
        ASSERT_EQ(families.size(), expected.size()) << c.group;
        // Families of one spacing may stand in either order in the reference.
        for (const ReflectionFamily& want : expected) {
            const auto got = std::find_if(families.begin(), families.end(), [&](const auto& f) {
                return f.representative.h == want.representative.h &&
                       f.representative.k == want.representative.k &&
                       f.representative.l == want.representative.l;
            });
            ASSERT_NE(got, families.end()) << c.group;
            EXPECT_EQ(got->multiplicity, want.multiplicity) << c.group;
            EXPECT_EQ(got->s, want.s) << c.group;
            EXPECT_EQ(got->d, want.d) << c.group;
        }
        for (size_t i = 1; i < families.size(); ++i) {
            EXPECT_LE(families[i - 1].s, families[i].s * (1 + 1e-12)) << c.group;
        }
    }
}

} // namespace

// A mosaic cut reports the mosaic crystal in place of the perfect crystal's
// curves, from the same two-beam input; a reflection without a two-beam case
// has neither.
TEST(Analysis, MosaicCutReportsTheMosaicCrystal) {
    const ScatteringCrystal graphite = libraryCrystal("graphite", HC / 8000);
    CrystalCut cut;
    cut.thickness = 1e7;
    MosaicCrystal mosaic;
    mosaic.spread = 0.4 * DEG_TO_RAD;
    cut.mosaic = mosaic;
    const Outcome<ReflectionReport> r = analyseReflection(graphite, {0, 0, 2}, cut);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->bragg.has_value());
    ASSERT_TRUE(r->mosaic.has_value());
    const BraggInput in = braggInputOf(graphite, *r, cut);
    EXPECT_EQ(r->mosaic->input.braggAngle, in.braggAngle);
    EXPECT_EQ(r->mosaic->input.fh, in.fh);
    EXPECT_EQ(r->mosaic->input.thickness, 1e7);
    EXPECT_TRUE(r->mosaic->sigma.measures.curve.measured);
    const Outcome<ReflectionReport> forbidden = analyseReflection(graphite, {0, 0, 1}, cut);
    ASSERT_TRUE(forbidden.ok());
    EXPECT_TRUE(forbidden->forbidden);
    EXPECT_FALSE(forbidden->mosaic || forbidden->bragg);
    // What the mosaic crystal cannot be is a failure with its sentence.
    cut.mosaic->blockSize = 2e7;
    const Outcome<ReflectionReport> blocks = analyseReflection(graphite, {0, 0, 2}, cut);
    ASSERT_FALSE(blocks.ok());
    EXPECT_NE(blocks.error().find("thicker than the crystal"), std::string::npos);
}

// A deformed cut reports the flat reflection with its deformed crystal ready
// for the solver: a bent plate's strain from the elastic constants in the axes
// of its surface and meridional direction, against the textbook isotropic plate
// (E_zz = E_yy = -nu / R, Timoshenko & Woinowsky-Krieger 1959 ch. 1) and silicon's
// (111) plate bent along [1-10] (E_zz / E_xx = -0.16206 of tests/core/deformed's
// reference, from xrayutilities' stiffnesses).
TEST(Analysis, DeformedCutReportsTheBentPlate) {
    const ScatteringCrystal si = libraryCrystal("Si", HC / 8048);
    CrystalCut cut;
    cut.thickness = 10e4;
    CrystalDeformation bent;
    bent.bending.meridionalRadius = 1e10;
    bent.elasticity = *isotropicElasticity(0.22);
    cut.deformation = bent;
    const Outcome<ReflectionReport> r = analyseReflection(si, {1, 1, 1}, cut);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->bragg && r->deformed);
    EXPECT_TRUE(r->deformed->crystal.integrated);
    EXPECT_NEAR(r->deformed->strain.xx, 1e-10, 1e-22);
    EXPECT_NEAR(r->deformed->strain.zz, -0.22e-10, 1e-22);
    EXPECT_NEAR(r->deformed->strain.yy, -0.22e-10, 1e-22);

    const CubicStiffness silicon{165.77, 63.93, 79.62};
    cut.deformation->elasticity = *cubicElasticity(silicon);
    cut.deformation->surface = Miller{1, 1, 1};
    cut.deformation->meridional = Miller{1, -1, 0};
    const Outcome<ReflectionReport> cubic = analyseReflection(si, {1, 1, 1}, cut);
    ASSERT_TRUE(cubic.ok()) << cubic.error();
    const BentPlateStrain& e = cubic->deformed->strain;
    EXPECT_NEAR(e.zz / e.xx, -0.16206225591318388, 1e-9);
    EXPECT_NEAR(e.xz / e.xx, 0, 1e-9);
    EXPECT_NEAR(std::abs(dot(cubic->deformed->axes.x, {1, -1, 0})), std::sqrt(2.0), 1e-12);

    // (1 1 3) from a (0 0 1) surface: the asymmetry must be the planes' angle to it.
    cut.deformation->meridional.reset();
    cut.deformation->surface = Miller{0, 0, 1};
    const Outcome<ReflectionReport> wrong = analyseReflection(si, {1, 1, 3}, cut);
    ASSERT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error().find("makes 25.2394 deg with the planes"), std::string::npos)
        << wrong.error();
    cut.asymmetry = std::acos(3 / std::sqrt(11.0)); // 25.2394 deg
    EXPECT_TRUE(analyseReflection(si, {1, 1, 3}, cut).ok());

    // A bent plate without elastic constants cannot be.
    cut.deformation->elasticity.reset();
    EXPECT_FALSE(analyseReflection(si, {1, 1, 3}, cut).ok());
}
