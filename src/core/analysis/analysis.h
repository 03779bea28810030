#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "cost/cost.h"
#include "deformed/deformed_reflection.h"
#include "deformed/elasticity.h"
#include "deformed/strain_profile.h"
#include "diffraction/reflection.h"
#include "diffraction/reflections.h"
#include "diffraction/structure_factor.h"
#include "elements/scattering.h"
#include "mosaic/mosaic.h"
#include "outcome/outcome.h"
#include "structure/structure.h"

namespace xtalyx {

// A crystal structure made ready for scattering at one wavelength: its cell
// and the atoms of the cell with their elements' scattering data.
struct ScatteringCrystal {
    Structure structure;
    Cell cell;
    double wavelength = 0;           // Angstrom
    CellScatterers contents;         // f', f'' at the wavelength
    bool outsideGrid = false;        // some f', f'' are end values of an energy grid
    std::vector<NearEdge> nearEdges; // absorption edges near the energy
    // What was assumed beyond the structure's own notes: an ion without
    // coefficients of its own scatters as its neutral atom with its charge.
    std::vector<std::string> notes;
    // Where f', f'' at the wavelength come from when not from Cromer-Liberman
    // (elements/scattering.h, addFPrimeNotes), one note each.
    std::vector<std::string> fPrimeNotes;
};

// Looks every element of the structure up in the atomic data file and takes
// f', f'' at the wavelength from the chosen source (elements/scattering.h,
// takeFPrime); an ion takes its coefficients from the ion data file beside
// it (elements/ions.h) and its neutral atom's f', f''. Fails with a sentence
// naming the element or the file, when the source has no f', f'' at the
// wavelength, or when the cell is not a real one.
Outcome<ScatteringCrystal> prepareCrystal(const Structure& structure,
                                          const std::string& atomDataPath, double wavelength,
                                          const FPrimeChoice& fprime = {});
// What the structure and the crystal assumed, for the note of a report's
// rows: the structure's notes (a B of 0, an origin choice), then the
// crystal's (an ion scattering as its atom with its charge), joined by "; ";
// empty for none.
std::string assumptionsNote(const ScatteringCrystal& crystal);
// The same crystal at another wavelength: f', f'' taken anew from the
// elements' records, without reading the data files again. Fails where the
// chosen source has no f', f'' (Henke above 30 keV).
Outcome<ScatteringCrystal> atWavelength(const ScatteringCrystal& crystal, double wavelength);

// |F_h| below this fraction of |F_0| makes an allowed reflection weak.
constexpr double WEAK_REFLECTION_FRACTION = 1e-3;

// The samples of a deformed report's curves unless a request says: a quarter of
// the solver's most (MOST_MEASURE_SAMPLES), which meets its integrals to 2e-4
// and its widths where the tests compared them (a 1 mm Laue plate's fringes, a
// 10 um Bragg plate bent to 1 mm), at a quarter of the work.
constexpr int DEFORMED_REPORT_SAMPLES = 2049;

// A bent or strained perfect crystal, as a request gives it (doc/physics.md,
// "Deformed crystals").
struct CrystalDeformation {
    // The radii of a bent plate, Angstrom (deformed/elasticity.h); the
    // meridional one infinite and no sagittal one for a plate not bent.
    Bending bending;
    // Delta d / d against depth; empty for none.
    StrainProfile profile;
    // The elastic constants of a bent plate: a cubic crystal's stiffnesses (the
    // elastic constants' table), or an isotropic body's Poisson ratio. Needed
    // when it is bent.
    std::optional<Elasticity> elasticity;
    // The plate's entrance surface by the indices (h k l) of the planes parallel
    // to it, and the direction [u v w] along which the beam travels in it where
    // the reflection does not fix that direction (a symmetric cut); none: the cut
    // of the asymmetry alone (cutOfAsymmetry). They orient the elastic constants
    // of a cubic crystal; the surface must make the asymmetry with the planes.
    std::optional<Miller> surface;
    std::optional<Miller> meridional;
    double tolerance = TAKAGI_TAUPIN_TOLERANCE; // of the solver's steps
    // The most samples of each curve a report's measures take
    // (deformed_reflection.h): fewer take less time, a plate's fringes sampled
    // more coarsely.
    int samples = DEFORMED_REPORT_SAMPLES;
    // A radius other than infinite.
    bool bent() const;
};

// How the crystal meets the beam.
struct CrystalCut {
    double asymmetry = 0; // angle between surface and planes, radians (0: symmetric Bragg)
    Geometry geometry = Geometry::Bragg;
    double thickness = 0;          // Angstrom; 0: a thick crystal
    double polarisationDegree = 0; // P of the beam quantities
    // A mosaic crystal instead of a perfect one (mosaic/mosaic.h). Without its
    // attenuation the calculations take the total attenuation at the energy
    // where they have the attenuation data, else the photoabsorption.
    std::optional<MosaicCrystal> mosaic{};
    // A bent or strained perfect crystal; not with `mosaic` (no model holds both).
    std::optional<CrystalDeformation> deformation{};
};

// A deformed reflection made ready for the Takagi-Taupin solver, with what its
// notes tell: the bent plate's axes (in the crystal's Cartesian frame) and strain.
struct DeformedReport {
    DeformedCrystal crystal;
    PlateAxes axes;
    BentPlateStrain strain; // per depth below the middle plane, in the plate's axes
};

// Everything about one reflection (h k l) at the crystal's wavelength.
struct ReflectionReport {
    Miller hkl;
    double d = 0;                     // Angstrom
    double s = 0;                     // sin(theta)/lambda = 1/(2d), 1/Angstrom
    std::optional<double> braggAngle; // radians; none when lambda > 2d
    bool forbidden = false;           // by the space group's general reflection conditions
    bool weak = false;                // allowed, but |F_h| < WEAK_REFLECTION_FRACTION |F_0|
    // F_h, F_-h and the contributions of each atom group; 0 for a forbidden
    // reflection, without the residue of a cancelling sum (withoutResidue).
    StructureFactor f;
    StructureFactor f0; // F_0
    // The geometry asked for has no two-beam case of this reflection (its
    // Bragg angle against the asymmetry): then there is no `bragg`.
    std::optional<GeometryProblem> geometryProblem;
    // The two-beam quantities, when the reflection is reachable, allowed and
    // not weak (a weak one's curve is narrower than its numbers can resolve).
    // Of a perfect crystal, flat or deformed (its flat reflection). A mosaic
    // crystal's report has `mosaic` instead.
    std::optional<BraggReflection> bragg;
    std::optional<MosaicReflection> mosaic;
    // Of a deformed crystal: ready for its curves and measures
    // (deformed_reflection.h), which the solver computes apart, weighed first.
    std::optional<DeformedReport> deformed;
    // Whether the reflection has a two-beam case: reachable, allowed, not weak,
    // of the cut's geometry.
    bool twoBeamCase() const { return braggAngle && !geometryProblem && !forbidden && !weak; }
};

// Fails for (0 0 0), and with the sentence of mosaicReflection or
// deformedCrystal when the cut's mosaic or deformed crystal cannot be (a
// thick mosaic crystal without absorption, a surface that does not make the
// asymmetry with the planes, ...); a cut whose geometry the reflection cannot
// have is reported in geometryProblem. A deformed crystal is made ready, not
// solved; a mosaic one is computed in place of the perfect crystal's curves.
Outcome<ReflectionReport> analyseReflection(const ScatteringCrystal& crystal, const Miller& hkl,
                                            const CrystalCut& cut = {});

// The report's structure factors and Bragg angle without any two-beam
// quantities (no `bragg`, `mosaic` or `deformed`): what analyseReflection
// works out first. Fails for (0 0 0).
Outcome<ReflectionReport> reflectionWithoutTwoBeam(const ScatteringCrystal& crystal,
                                                   const Miller& hkl, const CrystalCut& cut = {});

// The two-beam input of a report's reflection with the cut, what
// braggReflection and mosaicReflection take; for a report with a two-beam case.
BraggInput braggInputOf(const ScatteringCrystal& crystal, const ReflectionReport& report,
                        const CrystalCut& cut);

// The deformed crystal of a flat reflection (h k l) of the crystal: the plate's
// axes from the deformation's surface and meridional direction (or the cut of
// the asymmetry), its bent strain from the elastic constants, and the
// solver's cases. Fails naming what does not hold.
Outcome<DeformedReport> deformedReport(const Cell& cell, const Miller& hkl,
                                       const BraggReflection& flat,
                                       const CrystalDeformation& deformation);

// What reports of planes[i] at wavelengths[i] with the cut would compute,
// counted without computing them: for weighReports of cost/cost.h. The
// structure factors of the distinct planes are summed at once, with the f',
// f'' of the crystal's own wavelength (an estimate's, near an edge as far
// off as those), the conditions of each report worked out without its curves;
// the crystal made ready at each wavelength is counted too. A mosaic cut's
// reports count as mosaic ones; a deformed cut's as the flat crystal's, the
// solver's steps weighed apart (weighTakagiTaupin).
ReportCounts reportCounts(const ScatteringCrystal& crystal,
                          const std::vector<std::vector<Miller>>& planes,
                          const std::vector<double>& wavelengths, const CrystalCut& cut);

// The point group's rotations acting on Miller indices, from the space group.
std::vector<IndexRotation> indexRotations(const SpaceGroup& group);

// One line of a powder pattern with its family.
struct PowderReflection {
    ReflectionFamily family;
    double twoTheta = 0;       // radians
    double squaredModulus = 0; // |F|^2 of one member
    double intensity = 0;      // relative, strongest = 100
};

// The families of reflections with d >= dMin that the wavelength reaches,
// those forbidden by symmetry left out, with |F|^2 and the powder intensity
// of doc/physics.md (unpolarised beam, no monochromator), ordered by 2 theta.
std::vector<PowderReflection> powderLines(const ScatteringCrystal& crystal, double dMin);

// The lines of a powder pattern as measured: the families of `reflections`
// (as powderLines gives them) of one spacing summed (coincidentLines).
std::vector<CoincidentLine> coincidentLines(const std::vector<PowderReflection>& reflections);

} // namespace xtalyx
