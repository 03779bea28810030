#pragma once

#include <complex>

namespace xtalyx {

// The general two-beam solution of a perfect crystal plate or half-space:
// the amplitudes of the reflected and transmitted beams at one incidence angle
// and photon energy (doc/physics.md, "Two-beam case, general geometry"; A.
// Authier, Dynamical Theory of X-ray Diffraction (2001) ch. 4-5; W. H.
// Zachariasen, Theory of X-ray Diffraction in Crystals (1945) ch. 3).
//
// Two forms of one solution. The usual one drops the squares of the
// wave-vector deviation, takes the direction cosines at theta_B and the
// deviation alpha to first order in theta - theta_B: the dispersion equation
// is a quadratic, and in the thick Bragg case R is the Darwin-Prins curve.
// The exact one solves the whole two-beam dispersion equation, a quartic in
// the deviation epsilon of the normal wave-vector component,
//   (eps^2 + 2 gamma_0 eps - chi_0)(eps^2 + 2 gamma_h' eps + alpha - chi_0)
//       = C^2 chi_h chi_-h,
// with the exact alpha = (|k_0 + h|^2 - k^2) / k^2 and gamma_h' = (k_0 + h).n / k,
// and matches both beams and their normal derivatives at each surface, so that
// the specularly reflected waves and grazing or backscattering geometry are
// kept (S. A. Stepanov et al., Phys. Rev. B 57 (1998) 4829; A. Caticha, Phys.
// Rev. B 49 (1994) 33). Both forms agree where the usual one holds.
//
// Sign convention as for chi (Im chi_0 < 0): a wave in the crystal goes as
// exp(-i k eps z) beside the vacuum wave, z the depth; it decays with depth
// when Im eps < 0.

enum class Geometry { Bragg, Laue };
enum class Polarisation { Sigma, Pi };
enum class Solution { Usual, Exact };

// One reflection, one polarisation, one crystal: what a scan keeps.
struct TwoBeamCase {
    double wavelength = 0; // lambda_0, Angstrom
    double braggAngle = 0; // theta_B at lambda_0, radians
    // phi, radians: the angle between surface and planes. The beam meets the
    // surface at theta - phi; |phi| < theta_B is the Bragg case, theta_B <
    // |phi| <= pi/2 the Laue case (pi/2: symmetric).
    double asymmetry = 0;
    Geometry geometry = Geometry::Bragg;
    double thickness = 0; // Angstrom; 0: a half-space (Bragg case only)
    double factor = 1;    // polarisation factor C
    std::complex<double> chi0, chih, chihbar;
    Solution solution = Solution::Usual;
};

// The constants of a case along a scan, worked out once.
struct TwoBeamSetup {
    TwoBeamCase input;
    double gamma0 = 0, gammaH = 0; // at theta_B, the normal turned so that gamma_0 > 0
    double asymmetryFactor = -1;   // b = gamma_0 / gamma_h
    double sin2 = 0;               // sin 2 theta_B
    double tanB = 0;               // tan theta_B
    double k = 0;                  // 2 pi / lambda_0, 1/Angstrom
    bool coupled = false;          // C chi_h chi_-h is not 0
    std::complex<double> coupling; // C sqrt|b| sqrt(chi_h chi_-h), scales eta
    std::complex<double> ratio;    // coupling / (C chi_-h): D_h / D_0 = ratio (-eta +- root)
    double modulusRatio = 1;       // |chi_h / chi_-h|
    // eta = etaSlope (theta - theta_B) + etaOffset at lambda_0 (the usual form).
    std::complex<double> etaSlope, etaOffset;
    std::complex<double> couplingSquared; // C^2 chi_h chi_-h
    double sinPhi = 0, cosPhi = 1;
};

TwoBeamSetup twoBeamSetup(const TwoBeamCase& c);

// Intensities per incident intensity: reflected (the diffracted beam where it
// leaves the crystal: the entrance surface in the Bragg case, the back in the
// Laue case), transmitted (the forward beam behind a plate) and specular (the
// mirror reflection at the entrance surface; exact form only).
struct TwoBeamIntensities {
    double reflected = 0;
    double transmitted = 0;
    double specular = 0;
};

// At the incidence angle theta = theta_B + offset (radians) and the photon
// energy E = E_0 (1 + relativeEnergy). chi scales as lambda^2 (f', f'' stay
// those of E_0).
TwoBeamIntensities twoBeamAt(const TwoBeamSetup& s, double offset, double relativeEnergy = 0);
// The reflected intensity alone (a plate's transmission left out), for scans
// that measure a curve.
double reflectivityAt(const TwoBeamSetup& s, double offset, double relativeEnergy = 0);

// Without absorption (chi_0 real, C^2 chi_h chi_-h replaced by its modulus),
// whether a half-space reflects totally at the point: no wave field
// propagating into the crystal, a pair of roots off the real axis (exact form)
// or |eta| <= 1 (usual form).
bool totallyReflected(const TwoBeamSetup& s, double offset, double relativeEnergy = 0);

// The angle to the surface of the diffracted vacuum beam at the point
// (radians); 0 when it is evanescent.
double exitAngleAt(const TwoBeamSetup& s, double offset, double relativeEnergy = 0);

// The deviation epsilon of the two wave fields of the usual form at the
// centre of the reflection (eta = 0), for the anomalous transmission of the
// Laue case: each field's intensity falls as exp(2 k Im eps z) with depth z.
struct WaveFieldPair {
    std::complex<double> first, second;
};
WaveFieldPair centreWaveFields(const TwoBeamSetup& s);

// The fringe average of the reflected intensity of a plate in the usual form,
// for integrals over fringes finer than a scan resolves: the two wave fields
// added in intensity (Laue) or the phase average of the plate's amplitude
// (Bragg). A half-space and the exact form give twoBeamAt's value.
double fringeAveragedReflectivity(const TwoBeamSetup& s, double offset, double relativeEnergy = 0);

} // namespace xtalyx
