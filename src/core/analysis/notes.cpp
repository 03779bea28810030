#include "analysis/notes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "units/units.h"

namespace xtalyx {

namespace {

std::string degrees(double radians) {
    return fmt::format("{:.5g} deg", radians * RAD_TO_DEG);
}

// A length with its unit: m down to a cm, then mm, um.
std::string lengthText(double angstrom) {
    const double m = angstrom / ANGSTROM_PER_METRE;
    if (std::abs(m) >= 0.01) {
        return fmt::format("{:.4g} m", m);
    }
    if (std::abs(m) >= 1e-5) {
        return fmt::format("{:.4g} mm", m * 1e3);
    }
    return fmt::format("{:.4g} um", angstrom / ANGSTROM_PER_MICROMETRE);
}

// Indices of a direction given by its components along `basis` (three
// vectors): small whole numbers where they fit, else the numbers.
std::string indicesText(const Vec3& v, const Mat33& basis, const char* open, const char* close) {
    const Vec3 c{dot(v, basis.row(0)), dot(v, basis.row(1)), dot(v, basis.row(2))};
    const double largest = std::max({std::abs(c[0]), std::abs(c[1]), std::abs(c[2])});
    double least = largest;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(c[i]) > 1e-6 * largest) {
            least = std::min(least, std::abs(c[i]));
        }
    }
    // Planes are the same either way: their first index other than 0 positive.
    double sign = 1;
    for (int i = 0; i < 3 && *open == '('; ++i) {
        if (std::abs(c[i]) > 1e-6 * largest) {
            sign = c[i] < 0 ? -1 : 1;
            break;
        }
    }
    for (int n = 1; n <= 12 && least > 0; ++n) {
        const Vec3 w = (sign * n / least) * c;
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            whole =
                whole && std::abs(w[i] - std::round(w[i])) < 1e-4 * std::max(1.0, std::abs(w[i]));
        }
        if (whole) {
            return fmt::format("{}{:g} {:g} {:g}{}", open, std::round(w[0]) + 0.0,
                               std::round(w[1]) + 0.0, std::round(w[2]) + 0.0, close);
        }
    }
    const Vec3 u = (sign / largest) * c;
    return fmt::format("{}{:.3g} {:.3g} {:.3g}{}", open, u[0] + 0.0, u[1] + 0.0, u[2] + 0.0, close);
}

std::string bentPlateNote(const DeformedReport& r, const CrystalDeformation& d, const Cell& cell) {
    const Bending& b = d.bending;
    const BentPlateStrain& e = r.strain;
    std::vector<std::string> radii;
    if (std::isfinite(b.meridionalRadius)) {
        radii.push_back("R " + lengthText(b.meridionalRadius));
    }
    if (b.sagittalRadius) {
        radii.push_back(std::isfinite(*b.sagittalRadius) ? "R_s " + lengthText(*b.sagittalRadius)
                                                         : std::string("held cylindrical"));
    } else if (e.yy != 0) {
        radii.push_back("R_s " + lengthText(1 / e.yy) + " (anticlastic)");
    }
    std::string text = "bent: ";
    for (std::size_t i = 0; i < radii.size(); ++i) {
        text += (i > 0 ? ", " : "") + radii[i];
    }
    const Elasticity& el = d.elasticity.value_or(Elasticity{});
    if (el.isotropic) {
        text += fmt::format("; isotropic, Poisson ratio {:g}", el.poissonRatio);
    } else {
        // The cut in the crystal's indices: a reciprocal vector's along the direct
        // axes, a direction's along the reciprocal ones.
        text += fmt::format("; cubic elastic constants, surface {}, {} along the beam",
                            indicesText(r.axes.z, cell.direct, "(", ")"),
                            indicesText(r.axes.x, cell.reciprocal, "[", "]"));
    }
    if (e.xx != 0) {
        text += fmt::format("; E_zz/E_xx {:.3g}", e.zz / e.xx);
        if (std::abs(e.xz) > 1e-6 * std::abs(e.xx)) {
            text += fmt::format(", E_xz/E_xx {:.3g}", e.xz / e.xx);
        }
    }
    return text;
}

} // namespace

std::vector<std::string> deformedNotes(const DeformedReport& r, const CrystalDeformation& d,
                                       const Cell& cell) {
    std::vector<std::string> notes;
    const DeformedCrystal& c = r.crystal;
    if (d.bent()) {
        notes.push_back(bentPlateNote(r, d, cell));
    }
    const std::vector<StrainNode>& nodes = d.profile.nodes;
    if (!nodes.empty()) {
        const auto [least, most] = std::minmax_element(
            nodes.begin(), nodes.end(),
            [](const StrainNode& a, const StrainNode& b) { return a.strain < b.strain; });
        notes.push_back(fmt::format("strain profile of {} rows to {:.4g} um: Delta d/d {:.3g} to "
                                    "{:.3g}",
                                    nodes.size(), nodes.back().depth / ANGSTROM_PER_MICROMETRE,
                                    least->strain, most->strain));
    }
    if (!c.integrated) {
        notes.push_back("no deformation: the flat crystal's closed form");
        return notes;
    }
    const double range = c.deviation.most - c.deviation.least;
    const double width = c.flat.sigma.incidenceWidth.value_or(0);
    // 1e-06 as 1e-6.
    std::string tolerance = fmt::format("{:g}", c.input.tolerance);
    const std::string::size_type zero = tolerance.find("e-0");
    if (zero != std::string::npos) {
        tolerance.erase(zero + 2, 1);
    }
    std::string solver = "Takagi-Taupin, tolerance " + tolerance;
    if (width > 0) {
        // Below this the range is the rounding of a deformation that moves nothing
        // (a symmetric Laue case of an isotropic plate).
        solver +=
            range < 1e-9 * width
                ? std::string(": the Bragg condition does not move through the plate")
                : fmt::format(": the Bragg condition spans {:.3g} Darwin widths", range / width);
    }
    if (d.bent()) {
        solver += "; one point of the surface (a footprint F adds F/R)";
    }
    if (c.neglected > USUAL_FORM_LIMIT) {
        solver +=
            fmt::format("; the usual two-beam form, terms of {:.2g} % dropped", c.neglected * 100);
    }
    notes.push_back(solver);
    return notes;
}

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
