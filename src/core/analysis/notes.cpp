#include "analysis/notes.h"

#include <cmath>

#include <fmt/format.h>

#include "units/units.h"

namespace xtalyx {

namespace {

std::string degrees(double radians) {
    return fmt::format("{:.5g} deg", radians * RAD_TO_DEG);
}

} // namespace

std::string geometryProblemText(GeometryProblem problem, double braggAngle, double asymmetry,
                                Geometry geometry) {
    const std::string theta = "theta_B = " + degrees(braggAngle);
    const std::string phi = "the asymmetry " + degrees(std::abs(asymmetry));
    switch (problem) {
    case GeometryProblem::AlongSurface:
        return "no two-beam case: " + theta + " equals " + phi +
               ", a beam would run along the "
               "surface";
    case GeometryProblem::NotBragg:
        return "no Bragg case: " + theta + " is below " + phi +
               ", the beams would pass through opposite faces (a Laue case)";
    case GeometryProblem::NotLaue:
        return "no Laue case: " + theta + " exceeds " + phi +
               ", the reflected beam would leave through the entrance face (a Bragg case)";
    case GeometryProblem::OutOfRange:
        break;
    }
    return std::string(geometry == Geometry::Laue ? "no Laue case" : "no Bragg case") + ": " + phi +
           " exceeds 90 deg";
}

std::vector<std::string> twoBeamNotes(const BraggReflection& b) {
    const TwoBeamConditions& k = b.conditions;
    std::vector<std::string> notes;
    const bool exitLower = k.exitAngle < k.incidenceAngle;
    const std::string beam = exitLower ? "grazing exit at " + degrees(k.exitAngle)
                                       : "grazing incidence at " + degrees(k.incidenceAngle);
    const double grazing = exitLower ? k.exitAngle : k.incidenceAngle;
    if (k.belowCritical) {
        notes.push_back(beam +
                        fmt::format(", within {:g} critical angles ({})",
                                    CRITICAL_ANGLES_OF_MEANING, degrees(k.criticalAngle)) +
                        ": the surface mirrors much of the beam; no Darwin width, refraction shift "
                        "or extinction length, the curve that of the exact two-beam solution");
    } else if (k.grazing) {
        notes.push_back(beam +
                        (k.criticalAngle > 0
                             ? fmt::format(" ({:.3g} critical angles)", grazing / k.criticalAngle)
                             : std::string()) +
                        ": exact two-beam solution");
    }
    if (k.backscattering) {
        std::string text = "theta_B = " + degrees(b.input.braggAngle) +
                           ", near backscattering: exact two-beam solution";
        if (k.unreached) {
            text += "; refraction moves the reflection beyond 90 deg, no angle reaches it: the "
                    "curve peaks at 90 deg, the energy widths are taken there";
        }
        notes.push_back(text);
    }
    if (k.needsThickness) {
        notes.push_back("Laue case without a thickness: no curve");
    }
    const CurveMeasures& sigma = b.sigma.curve;
    if (sigma.measured && !(sigma.fwhmResolved && sigma.fwhmEnergyResolved &&
                            b.pi.curve.fwhmResolved && b.pi.curve.fwhmEnergyResolved)) {
        const std::string what =
            sigma.fwhmResolved && b.pi.curve.fwhmResolved ? "energies" : "angles";
        notes.push_back(
            b.input.thickness > 0
                ? fmt::format("a plate of {:.4g} um, far thinner than its extinction length: its "
                              "curve stays above half its peak to the end of the {} the "
                              "geometry allows, no FWHM",
                              b.input.thickness / ANGSTROM_PER_MICROMETRE, what)
                : fmt::format("the curve stays above half its peak to the end of the {} the "
                              "geometry allows: no FWHM",
                              what));
    }
    if (b.sigma.curve.averaged || b.pi.curve.averaged || b.beam.averaged) {
        notes.push_back("Pendelloesung fringes finer than the report resolves: FWHM, peak and "
                        "integrals of the fringe-averaged curve");
    }
    return notes;
}

} // namespace xtalyx
