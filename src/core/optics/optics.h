#pragma once

#include <complex>
#include <string>

#include "units/units.h"

namespace xtalyx {

// The forward-scattering optics of a cell's content (definitions: International
// Tables Vol. C 4.2.6, Als-Nielsen & McMorrow ch. 3 and doc/physics.md, "Structure
// factor and susceptibility"; signs as in the refraction report).

// -r_e lambda^2 / (pi V): the susceptibility chi_h of a structure factor F_h
// is this times F_h. volume in cubic Angstrom, wavelength and r_e in Angstrom.
double susceptibilityFactor(double volume, double wavelength,
                            double electronRadius = ELECTRON_RADIUS);

// Critical angle of total external reflection sqrt(2 delta), radians;
// not-a-number for delta < 0.
double criticalAngle(double delta);

// Photoabsorption coefficient mu = 4 pi beta / lambda in 1/Angstrom.
double absorptionCoefficient(double beta, double wavelength);

// One element of a cell's content: n atoms with their forward scattering.
struct Constituent {
    std::string symbol;
    double count = 0;                // atoms in the cell (fractions allowed)
    double electrons = 0;            // f0 at s = 0 (the atomic number)
    double mass = 0;                 // relative atomic mass
    std::complex<double> dispersion; // f' + i f'' at the wavelength in force
};

// Sums over the cell.
struct CellSums {
    double electrons = 0;            // sum n Z
    double mass = 0;                 // sum n mass
    std::complex<double> dispersion; // sum n (f' + i f'')
};

// Adds n atoms of an element to the sums.
void addConstituent(CellSums& sums, const Constituent& part);

struct ForwardOptics {
    double wavelength = 0;                // Angstrom
    double electronDensity = 0;           // electrons per cubic Angstrom
    double massDensity = 0;               // g/cm^3
    std::complex<double> structureFactor; // F0 = sum n (Z + f' + i f'')
    std::complex<double> chi0;            // -r_e lambda^2 F0 / (pi V)
    std::complex<double> decrement;       // 1 - n = delta + i beta = -chi0 / 2
    double criticalAngle = 0;             // sqrt(2 delta), radians
    double absorptionCoefficient = 0;     // mu = 4 pi beta / lambda, 1/Angstrom (photoabsorption)
    double absorptionLength = 0;          // 1 / mu, Angstrom
};

// The constants the forward optics takes: CODATA 2018 (units.h), or the refraction
// mode's own.
struct OpticsConstants {
    double electronRadius = ELECTRON_RADIUS; // Angstrom
    double daltonKg = DALTON_KG;
};

// cellVolume in cubic Angstrom, wavelength in Angstrom.
ForwardOptics forwardOptics(const CellSums& sums, double cellVolume, double wavelength,
                            const OpticsConstants& constants = {});

} // namespace xtalyx
