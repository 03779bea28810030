#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "cost/cost.h"
#include "diffraction/reflection.h"
#include "diffraction/reflections.h"
#include "diffraction/structure_factor.h"
#include "elements/scattering.h"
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
    std::optional<BraggReflection> bragg;
};

// How the crystal meets the beam.
struct CrystalCut {
    double asymmetry = 0; // angle between surface and planes, radians (0: symmetric Bragg)
    Geometry geometry = Geometry::Bragg;
    double thickness = 0;          // Angstrom; 0: a thick crystal
    double polarisationDegree = 0; // P of the beam quantities
};

// Fails for (0 0 0) only; a cut whose geometry the reflection cannot have
// is reported in geometryProblem.
Outcome<ReflectionReport> analyseReflection(const ScatteringCrystal& crystal, const Miller& hkl,
                                            const CrystalCut& cut = {});

// What reports of planes[i] at wavelengths[i] with the cut would compute,
// counted without computing them: for weighReports of cost/cost.h. The
// structure factors of the distinct planes are summed at once, with the f',
// f'' of the crystal's own wavelength (an estimate's, near an edge as far
// off as those), the conditions of each report worked out without its curves;
// the crystal made ready at each wavelength is counted too.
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
