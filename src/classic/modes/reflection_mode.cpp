#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <complex>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/analysis.h"
#include "analysis/notes.h"
#include "console/chooser.h"
#include "console/output.h"
#include "console/prompt.h"
#include "lattice/lattice.h"
#include "modes/dialogue.h"
#include "modes/modes.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// As in the Bragg angle mode, the rest of the index line is thrown away.
constexpr int32_t INDEX_DISCARD_LIMIT = 32765;

// Adding +0 turns a negative zero into zero (-0 would only say which way
// the rounding went).
double unsignedZero(double x) {
    return x + 0.0;
}

std::string complexText(std::complex<double> z) {
    return fmt::format("({:.6g}, {:.6g})", unsignedZero(z.real()), unsignedZero(z.imag()));
}

std::string angleText(double radians) {
    return fmt::format("{:.4f} arcsec = {:.4f} urad", radians * ARCSEC_PER_RADIAN,
                       radians * MICRORADIAN_PER_RADIAN);
}

std::string angleText(const std::optional<double>& radians) {
    return radians ? angleText(*radians) : std::string("-");
}

std::string lengthText(const std::optional<double>& angstrom) {
    if (!angstrom) {
        return "-";
    }
    if (std::isinf(*angstrom)) {
        return "infinite";
    }
    return fmt::format("{:.4f} um", *angstrom / ANGSTROM_PER_MICROMETRE);
}

// An energy width in meV with its share dE/E of the energy.
std::string energyText(const std::optional<double>& electronvolts, double energy) {
    if (!electronvolts) {
        return "-";
    }
    return fmt::format("{:.4f} meV, dE/E {:.4g}",
                       *electronvolts * MILLIELECTRONVOLT_PER_ELECTRONVOLT,
                       *electronvolts / energy);
}

std::string structureReport(const Structure& s) {
    std::string text = "\nStructure:\t" + s.name + "\n";
    text += fmt::format("Space group:\t{} {} (Hall symbol {})\n", s.spaceGroup.number,
                        s.spaceGroup.hermannMauguin, s.spaceGroup.hall);
    text += "Atoms of the asymmetric unit:\n";
    text += "   site      element        x          y          z      occupancy  B [A^2]\n";
    for (const Site& site : s.sites) {
        text +=
            fmt::format("   {:<9} {:<8} {:10.6f} {:10.6f} {:10.6f} {:9.4f} {:9.4f}\n", site.label,
                        site.element, site.x, site.y, site.z, site.occupancy, site.bIso);
    }
    std::string anisotropic;
    for (const Site& site : s.sites) {
        if (site.anisotropic) {
            anisotropic += (anisotropic.empty() ? "" : ", ") + site.label;
        }
    }
    if (!anisotropic.empty()) {
        text += "Anisotropic displacements U_ij of " + anisotropic +
                " (B above: the isotropic equivalent)\n";
    }
    text += fmt::format("Atoms in the cell: {}\n", s.cellAtoms.size());
    text += "Formula of the cell: " + chemicalFormula(s.cellAtoms) + "\n";
    text += fmt::format("Density: {:.5g} g/cm^3\n", density(s));
    for (const std::string& note : s.notes) {
        text += "Note: " + note + "\n";
    }
    return text + "\n";
}

std::string polarisedRows(const BraggReflection& b) {
    const bool asymmetric = b.input.asymmetry != 0;
    std::string text = fmt::format("{:34}{:<32}{}\n", "", "sigma", "pi");
    const auto row = [&text, &b](const char* name, auto value) {
        // A sigma value as wide as its column keeps a blank before pi's.
        const std::string sigma = value(b.sigma);
        text += fmt::format("  {:<32}{:<32}{}\n", name, sigma.size() < 32 ? sigma : sigma + " ",
                            value(b.pi));
    };
    const auto curve = [](const PolarisedWidths& w, double x) {
        return w.curve.measured ? std::optional<double>(x) : std::nullopt;
    };
    row("polarisation factor C",
        [](const PolarisedWidths& w) { return fmt::format("{:.6f}", w.factor); });
    row("Darwin width (total reflection)",
        [](const PolarisedWidths& w) { return angleText(w.darwinWidth); });
    if (asymmetric) {
        row("  seen by the incident beam",
            [](const PolarisedWidths& w) { return angleText(w.incidenceWidth); });
        row("  seen by the reflected beam",
            [](const PolarisedWidths& w) { return angleText(w.exitWidth); });
    }
    row("  in energy (incident beam)",
        [&b](const PolarisedWidths& w) { return energyText(w.darwinEnergyWidth, b.energy); });
    row("FWHM of the reflectivity curve", [&](const PolarisedWidths& w) {
        return angleText(w.curve.fwhmResolved ? curve(w, w.curve.fwhm) : std::nullopt);
    });
    row("  in energy", [&](const PolarisedWidths& w) {
        return energyText(w.curve.fwhmEnergyResolved ? curve(w, w.curve.fwhmEnergy) : std::nullopt,
                          b.energy);
    });
    row("peak reflectivity", [](const PolarisedWidths& w) {
        return w.curve.measured ? fmt::format("{:.4f}", w.curve.peakReflectivity)
                                : std::string("-");
    });
    row("integrated reflectivity", [](const PolarisedWidths& w) {
        return w.curve.measured
                   ? fmt::format("{:.4f} urad, {:.4f} meV",
                                 w.curve.integrated * MICRORADIAN_PER_RADIAN,
                                 w.curve.integratedEnergy * MILLIELECTRONVOLT_PER_ELECTRONVOLT)
                   : std::string("-");
    });
    row("extinction length",
        [](const PolarisedWidths& w) { return lengthText(w.extinctionLength); });
    return text;
}

std::string reflectionText(const ScatteringCrystal& crystal, const ReflectionReport& r,
                           double asymmetry) {
    const double wavelength = crystal.wavelength;
    std::string text =
        fmt::format("\nReflection ({} {} {}) at wavelength {:.7g} A, energy {:.7g} eV\n", r.hkl.h,
                    r.hkl.k, r.hkl.l, wavelength, energyFromWavelength(wavelength));
    if (crystal.outsideGrid) {
        text += "Note: this energy lies outside the tabulated range of f' and f''; the values at "
                "its end are used.\n";
    }
    for (const std::string& note : crystal.notes) {
        text += "Note: " + note + "\n";
    }
    if (!crystal.nearEdges.empty()) {
        text += "Note: " + nearEdgeNote(crystal.nearEdges) + ".\n";
    }
    text += fmt::format("  d = {:.7g} A   sin(theta)/lambda = {:.7g} 1/A\n", r.d, r.s);
    if (r.braggAngle) {
        text += fmt::format("  theta_B = {:.5f} deg   2 theta = {:.5f} deg\n",
                            *r.braggAngle * RAD_TO_DEG, 2 * *r.braggAngle * RAD_TO_DEG);
    } else {
        text += "  no Bragg reflection: the wavelength exceeds 2 d\n";
    }
    text += "  atom      f0(s)       f'          f''        exp(-B s^2)  occupancy  atoms\n";
    for (const GroupScattering& g : r.f.groups) {
        const AtomType& type = crystal.contents.types[static_cast<size_t>(g.type)];
        std::string symbol = elementSymbol(type.element.symbol);
        if (type.charge != 0) {
            symbol += std::to_string(std::abs(type.charge)) + (type.charge < 0 ? "-" : "+");
        }
        text += fmt::format("  {:<8}{:<12.6g}{:<12.6g}{:<12.6g}{:<13.6g}{:<11.4g}{}\n", symbol,
                            g.f0, g.dispersion.fPrime, g.dispersion.fDoublePrime, g.debyeWaller,
                            g.occupancy, g.atomCount);
    }
    const std::complex<double> fh = r.f.fh;
    const std::complex<double> fhbar = r.f.fhbar;
    text += "  F_0    = " + complexText(r.f0.fh) + "\n";
    text += "  F_h    = " + complexText(fh) + fmt::format("   |F_h|  = {:.6g}\n", std::abs(fh));
    text +=
        "  F_-h   = " + complexText(fhbar) + fmt::format("   |F_-h| = {:.6g}\n", std::abs(fhbar));
    if (r.forbidden) {
        text += fmt::format("  forbidden by symmetry: the reflection conditions of {} exclude it\n",
                            crystal.structure.spaceGroup.hermannMauguin);
        return text;
    }
    if (r.weak) {
        text += "  weak: |F_h| < 0.001 F_0 (allowed by the space group, cancelled by the atom "
                "positions)\n";
        return text;
    }
    if (r.geometryProblem) {
        text += "  " +
                geometryProblemText(*r.geometryProblem, *r.braggAngle, asymmetry, Geometry::Bragg) +
                "\n";
        return text;
    }
    if (!r.bragg) {
        return text;
    }
    const BraggReflection& b = *r.bragg;
    text += "  chi_0  = " + complexText(b.chi.chi0) + "\n";
    text += "  chi_h  = " + complexText(b.chi.chih) + "\n";
    text += "  chi_-h = " + complexText(b.chi.chihbar) + "\n";
    if (asymmetry != 0) {
        text += fmt::format("  asymmetry angle {:.5g} deg: b = {:.6g}\n", asymmetry * RAD_TO_DEG,
                            b.asymmetryFactor);
    } else {
        text += "  symmetric Bragg case (b = -1)\n";
    }
    text += polarisedRows(b);
    text += "  refraction shift of the peak      " + angleText(b.refractionShift) + "\n";
    text += fmt::format("  absorption: mu = {:.6g} 1/cm, absorption length = {}\n",
                        unsignedZero(b.absorptionCoefficient * ANGSTROM_PER_CM),
                        lengthText(b.absorptionLength));
    for (const std::string& note : twoBeamNotes(b)) {
        text += "  Note: " + note + "\n";
    }
    return text;
}

std::string recordHeader(const Structure& s) {
    return "\n==========================================================\n"
           "\nStructure:\t" +
           s.name + ", cell content " + chemicalFormula(s.cellAtoms) + ", space group " +
           s.spaceGroup.hermannMauguin + "\n" + crystalSystemLine + "\nLattice parameters:\n  " +
           latticeParametersLine + "\n";
}

// The crystal at a wavelength; an element missing from the data file ends
// the run, as in the refraction mode.
ScatteringCrystal prepare(const Structure& structure, double wavelength,
                          const std::string& atomDataPath) {
    const Outcome<ScatteringCrystal> crystal = prepareCrystal(structure, atomDataPath, wavelength);
    if (!crystal) {
        std::cout << "ERROR: " << crystal.error() << " !\n";
        endRun(1);
    }
    return *crystal;
}

double askAsymmetry() {
    std::cout << "Asymmetry angle between surface and planes (deg, 0 for the symmetric case) = ";
    double degrees = 0;
    for (;;) {
        readReal(degrees);
        if (std::fabs(degrees) < 90) {
            return degrees * DEG_TO_RAD;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: the angle must lie between -90 and 90 degrees. Try again: ";
    }
}

} // namespace

void printStructureReport(const Structure& structure) {
    std::cout << structureReport(structure);
}

void reflectionMode(const Structure& structure, double wavelength,
                    const std::string& atomDataPath) {
    ScatteringCrystal crystal = prepare(structure, wavelength, atomDataPath);
    double asymmetry = 0;
    for (;;) {
        std::cin.clear();
        std::cout << "\nH K L = ";
        int32_t h = 0, k = 0, l = 0;
        readThreeIntegers(h, k, l);
        const Outcome<ReflectionReport> report =
            analyseReflection(crystal, {h, k, l}, CrystalCut{asymmetry});
        if (report) {
            const std::string text = reflectionText(crystal, *report, asymmetry);
            std::cout << text;
            saveResult(recordHeader(structure) + text);
        } else {
            std::cout << "ERROR: " << report.error() << "\n";
        }
        discardRestOfLine(INDEX_DISCARD_LIMIT);
        std::cout << "*** type L to choose another wavelength/energy, A for the asymmetry angle, "
                     "X to exit, otherwise continue: ";
        const int command = readAnswerAfterResult();
        if (command == 'L') {
            wavelength = choosePositiveWavelength("\nERROR: wavelength must be positive.\n", HC);
            // Cromer-Liberman's f', f'' (end values beyond the grid): never refused
            if (Outcome<ScatteringCrystal> next = atWavelength(crystal, wavelength)) {
                crystal = *next;
            }
        }
        if (command == 'A') {
            asymmetry = askAsymmetry();
        }
        if (command != '\n') {
            discardRestOfLine(INDEX_DISCARD_LIMIT);
        }
    }
}

void runReflectionDialogue(const std::string& atomDataPath, const std::string& libraryDirectory) {
    const Structure structure = enterStructure(libraryDirectory);
    const Outcome<Cell> cell = makeCell(structure.system, structure.cell);
    if (!cell) {
        std::cout << "ERROR: " << cell.error() << " !\n";
        endRun(1);
    }
    adoptCell(*cell);
    printLatticeReport(*cell);
    printStructureReport(structure);
    const double wavelength =
        choosePositiveWavelength("\nERROR: wavelength must be positive.\n\n", HC);
    reflectionMode(structure, wavelength, atomDataPath);
}

} // namespace xtalyx
