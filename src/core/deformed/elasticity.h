#pragma once

#include <limits>
#include <optional>

#include "math/math.h"
#include "outcome/outcome.h"

namespace xtalyx {

// The strain of a crystal plate bent by moments at its ends, from the
// crystal's elastic constants (doc/physics.md, "Deformed crystals"): the
// exact solution of linear elasticity for pure bending (S. G. Lekhnitskii,
// Theory of Elasticity of an Anisotropic Body (1963) ch. 4; for an isotropic
// plate S. Timoshenko & S. Woinowsky-Krieger, Theory of Plates and Shells
// (1959) ch. 1): the stresses lie in the plane of the plate and grow linearly
// with the depth zeta below its middle plane, and so does every strain,
// epsilon_ij = zeta E_ij. Lengths in Angstrom, stiffnesses in GPa.

// The three stiffnesses of a cubic crystal (Voigt notation), GPa.
struct CubicStiffness {
    double c11 = 0, c12 = 0, c44 = 0;
};

// A cubic crystal's stiffnesses, or an isotropic body's Poisson ratio (the
// strain of a bent plate does not depend on Young's modulus).
struct Elasticity {
    bool isotropic = true;
    double poissonRatio = 0;  // isotropic
    CubicStiffness stiffness; // cubic
};

// Fail unless the energy of every strain is positive: c44 > 0, c11 > |c12|
// and c11 + 2 c12 > 0 (cubic); -1 < nu < 1/2 (isotropic).
Outcome<Elasticity> cubicElasticity(const CubicStiffness& stiffness);
Outcome<Elasticity> isotropicElasticity(double poissonRatio);

// The compliances s11, s12, s44 of a cubic crystal (1/GPa), or of an isotropic
// body of unit Young's modulus (1, -nu, 2 (1 + nu)).
struct CubicCompliance {
    double s11 = 0, s12 = 0, s44 = 0;
};
CubicCompliance complianceOf(const Elasticity& e);

// A plate's axes as unit vectors in the crystal's Cartesian frame (the cube
// axes of a cubic crystal): x along the surface in the plane of diffraction,
// the way the beam travels along it; z the inward normal of the entrance
// surface; y = z cross x.
struct PlateAxes {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};

// How a plate is cut, in the crystal's Cartesian frame (any lengths): the
// reflection's vector h (its sign does not matter) and the inward normal of
// the entrance surface; the meridional direction (in the surface, in the plane
// of diffraction) where h does not fix it: along the normal (a symmetric Bragg
// case) or in the surface (a symmetric Laue case, where its sign says which way
// the beam travels).
struct PlateOrientation {
    Vec3 reflection;
    Vec3 normal;
    std::optional<Vec3> meridional;
};

// The axes of a plate cut so, for a reflection of Bragg angle theta_B and
// asymmetry phi as TwoBeamCase has them (the beam meets the surface at
// theta - phi). Fails when a vector is zero or not finite, when the angle
// between h and the normal is not that of phi (to 1e-6 rad), or when the
// meridional direction given is not in the surface and the plane of
// diffraction. Without a meridional direction where one is needed,
// defaultMeridional's.
Outcome<PlateAxes> plateAxes(const PlateOrientation& cut, double braggAngle, double asymmetry);

// The cut of an asymmetry angle alone, where no surface is given: the inward
// normal turned from the reflection's planes by phi towards m, the crystal axis
// least along h made perpendicular to it (defaultMeridional(h)), so that the
// plane of diffraction holds h and m: normal = -sigma (cos phi h + sin phi m)
// (unit h; sigma = -1 where the normal is turned) and x = -sin phi h + cos phi m.
PlateOrientation cutOfAsymmetry(const Vec3& reflection, double braggAngle, double asymmetry);

// The direction in the surface of a symmetric cut when none is given: the
// crystal axis least aligned with the normal (the first of equals), made
// perpendicular to it: [100] for a (001) surface, [2-1-1]/sqrt 6 for (111).
Vec3 defaultMeridional(const Vec3& normal);

// The radii of a bent plate, Angstrom; positive when the entrance surface is
// concave (its centre of curvature on the side the beam comes from),
// infinite for no bending. Without a sagittal radius the plate is bent by a
// meridional moment alone and curves sagittally as its elasticity makes it
// (anticlastic bending); with one, both curvatures are imposed and the
// surface is not twisted.
struct Bending {
    double meridionalRadius = std::numeric_limits<double>::infinity();
    std::optional<double> sagittalRadius;
};

// The strain at the depth zeta below the middle plane is zeta times these,
// 1/Angstrom, in the plate's axes: tensor components (xz is half the
// engineering shear). xx is 1 / R_meridional; yy is 1 / R_sagittal, or the
// anticlastic curvature; zz and xz follow from the elasticity.
struct BentPlateStrain {
    double xx = 0, yy = 0, zz = 0, xz = 0;
    bool bent() const { return xx != 0 || yy != 0 || zz != 0 || xz != 0; }
};

// Fails when a radius is zero or NaN. The axes matter only for a cubic crystal.
Outcome<BentPlateStrain> bentPlateStrain(const Elasticity& elasticity, const PlateAxes& axes,
                                         const Bending& bending);

} // namespace xtalyx
