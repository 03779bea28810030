// xtalyx reflect: structure factors, susceptibilities and the two-beam
// quantities of reflections of a crystal structure, as the -x mode reports
// them; with --all every reachable reflection, a monochromator's table.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "analysis/notes.h"
#include "calculation/reflect.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/crystal_cut.h"
#include "commands/medium.h"
#include "commands/options.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "diffraction/reflections.h"
#include "mosaic/notes.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// What the rows are of: a perfect crystal, flat or deformed, or a mosaic one.
enum class CrystalKind { Flat, Deformed, Mosaic };

CrystalKind kindOf(const CrystalCut& cut) {
    return cut.mosaic        ? CrystalKind::Mosaic
           : cut.deformation ? CrystalKind::Deformed
                             : CrystalKind::Flat;
}

// The columns of the structure factors and susceptibilities, which every kind shows.
const Column REFLECTION_COLUMNS[] = {
    {"energy_eV", "energy", "eV", 7},
    {"d_A", "d", "A", 7},
    {"theta_deg", "theta_B", "deg", 7},
    {"two_theta_deg", "2theta", "deg", 7},
    {"stol_per_A", "sin(theta)/lambda", "1/A", 7},
    {"F_abs", "|F_h|", "", 6},
    {"F_re", "F_h re", "", 6},
    {"F_im", "F_h im", "", 6},
    {"Fbar_re", "F_-h re", "", 6},
    {"Fbar_im", "F_-h im", "", 6},
    {"chi0_re", "chi_0 re", "", 5},
    {"chi0_im", "chi_0 im", "", 5},
    {"chih_abs", "|chi_h|", "", 5},
};

// The case and the beams' angles (addCutValues).
const Column CUT_COLUMNS[] = {
    {"geometry", "case", "", 0, true},          {"asymmetry_deg", "asymmetry", "deg", 5},
    {"thickness_um", "thickness", "um", 5},     {"b_factor", "b", "", 5},
    {"incidence_angle_deg", "in at", "deg", 5}, {"exit_angle_deg", "out at", "deg", 5},
};

// The curves' widths (addWidthValues), and their peaks and integrals with the
// beam's (addCurveValues).
const Column WIDTH_COLUMNS[] = {
    {"fwhm_sigma_urad", "FWHM s", "urad", 5},     {"fwhm_pi_urad", "FWHM p", "urad", 5},
    {"fwhm_sigma_arcsec", "FWHM s", "arcsec", 5}, {"fwhm_sigma_meV", "FWHM s", "meV", 5},
    {"fwhm_pi_meV", "FWHM p", "meV", 5},          {"fwhm_sigma_dE_over_E", "FWHM s", "dE/E", 4},
    {"fwhm_pi_dE_over_E", "FWHM p", "dE/E", 4},
};
const Column CURVE_COLUMNS[] = {
    {"peak_sigma", "peak s", "", 4},
    {"peak_pi", "peak p", "", 4},
    {"integrated_sigma_urad", "int. R s", "urad", 5},
    {"integrated_pi_urad", "int. R p", "urad", 5},
    {"integrated_sigma_meV", "int. R s", "meV", 5},
    {"integrated_pi_meV", "int. R p", "meV", 5},
    {"polarisation_P", "P", "", 3},
    {"fwhm_beam_urad", "FWHM P", "urad", 5},
    {"fwhm_beam_meV", "FWHM P", "meV", 5},
    {"peak_beam", "peak P", "", 4},
    {"integrated_beam_urad", "int. R P", "urad", 5},
    {"integrated_beam_meV", "int. R P", "meV", 5},
};

template <std::size_t N> void append(ResultTable& table, const Column (&columns)[N]) {
    table.columns.insert(table.columns.end(), std::begin(columns), std::end(columns));
}

// A mosaic crystal's: the perfect crystal's names where the quantity is the same.
void addMosaicColumns(ResultTable& table, bool hexagonal) {
    addIndexColumns(table, "", hexagonal);
    append(table, REFLECTION_COLUMNS);
    append(table, CUT_COLUMNS);
    const Column mosaic[] = {
        {"mosaic_deg", "mosaic", "deg", 5},
        {"mosaic_shape", "shape", "", 0, true},
        {"block_size_um", "blocks", "um", 5},
        {"block_width_urad", "block width", "urad", 5},
        {"Q_sigma_per_cm", "Q s", "1/cm", 5},
        {"Q_pi_per_cm", "Q p", "1/cm", 5},
        {"primary_extinction_sigma", "E_p s", "", 4},
        {"primary_extinction_pi", "E_p p", "", 4},
        {"g_per_rad", "g", "1/rad", 5},
    };
    append(table, mosaic);
    append(table, WIDTH_COLUMNS);
    append(table, CURVE_COLUMNS);
    const Column limits[] = {
        {"no_extinction_sigma_urad", "no ext. s", "urad", 5},
        {"no_extinction_pi_urad", "no ext. p", "urad", 5},
        {"no_extinction_beam_urad", "no ext. P", "urad", 5},
        {"thin_limit_sigma_urad", "thin s", "urad", 5},
        {"thin_limit_pi_urad", "thin p", "urad", 5},
        {"thin_limit_beam_urad", "thin P", "urad", 5},
        {"extinction_factor", "int./no ext.", "", 4},
        {"penetration_sigma_um", "depth s", "um", 5},
        {"penetration_pi_um", "depth p", "um", 5},
        {"penetration_beam_um", "depth P", "um", 5},
        {"mu_photo_per_cm", "mu photo", "1/cm", 5},
        {"mu_total_per_cm", "mu total", "1/cm", 5},
        {"mu_mosaic_per_cm", "mu taken", "1/cm", 5},
        {"note", "note", "", 0, true},
    };
    append(table, limits);
    table.groups = {{"the reflection", "h"},
                    {"structure factors", "F_abs"},
                    {"susceptibilities", "chi0_re"},
                    {"the cut", "geometry"},
                    {"the mosaic crystal", "mosaic_deg"},
                    {"curve widths", "fwhm_sigma_urad"},
                    {"peaks and integrals", "peak_sigma"},
                    {"the beam of --polarisation", "polarisation_P"},
                    {"limits", "no_extinction_sigma_urad"},
                    {"penetration", "penetration_sigma_um"},
                    {"absorption", "mu_photo_per_cm"},
                    {"note", "note"}};
}

// The columns of the deformation, after the perfect crystal's.
const Column DEFORMATION_COLUMNS[] = {
    {"bend_radius_m", "R", "m", 5},
    {"sagittal_radius_m", "R_s", "m", 5},
    {"bragg_range_urad", "Bragg range", "urad", 5},
};

void addColumns(ResultTable& table, bool hexagonal, CrystalKind kind) {
    if (kind == CrystalKind::Mosaic) {
        addMosaicColumns(table, hexagonal);
        return;
    }
    addIndexColumns(table, "", hexagonal);
    append(table, REFLECTION_COLUMNS);
    append(table, CUT_COLUMNS);
    const Column darwin[] = {
        {"darwin_sigma_urad", "Darwin sym s", "urad", 5},
        {"darwin_pi_urad", "Darwin sym p", "urad", 5},
        {"darwin_sigma_arcsec", "Darwin sym s", "arcsec", 5},
        {"darwin_incidence_sigma_urad", "Darwin in s", "urad", 5},
        {"darwin_incidence_pi_urad", "Darwin in p", "urad", 5},
        {"darwin_exit_sigma_urad", "Darwin out s", "urad", 5},
        {"darwin_exit_pi_urad", "Darwin out p", "urad", 5},
        {"darwin_incidence_sigma_meV", "Darwin in s", "meV", 5},
        {"darwin_incidence_pi_meV", "Darwin in p", "meV", 5},
        {"darwin_incidence_sigma_dE_over_E", "Darwin in s", "dE/E", 4},
        {"darwin_incidence_pi_dE_over_E", "Darwin in p", "dE/E", 4},
    };
    append(table, darwin);
    append(table, WIDTH_COLUMNS);
    append(table, CURVE_COLUMNS);
    const Column lengths[] = {
        {"extinction_sigma_um", "ext. s", "um", 5},
        {"extinction_pi_um", "ext. p", "um", 5},
        {"pendelloesung_sigma_um", "Pendel. s", "um", 5},
        {"pendelloesung_pi_um", "Pendel. p", "um", 5},
        {"mu_weak_field_sigma_per_cm", "mu weak s", "1/cm", 5},
        {"mu_strong_field_sigma_per_cm", "mu strong s", "1/cm", 5},
        {"mu_weak_field_pi_per_cm", "mu weak p", "1/cm", 5},
        {"mu_strong_field_pi_per_cm", "mu strong p", "1/cm", 5},
        {"shift_urad", "shift", "urad", 5},
        {"mu_photo_per_cm", "mu photo", "1/cm", 5},
        {"mu_total_per_cm", "mu total", "1/cm", 5},
    };
    append(table, lengths);
    if (kind == CrystalKind::Deformed) {
        append(table, DEFORMATION_COLUMNS);
    }
    table.columns.push_back({"note", "note", "", 0, true});
    table.groups = {{"the reflection", "h"},
                    {"structure factors", "F_abs"},
                    {"susceptibilities", "chi0_re"},
                    {"the cut", "geometry"},
                    {"Darwin widths", "darwin_sigma_urad"},
                    {"curve widths", "fwhm_sigma_urad"},
                    {"peaks and integrals", "peak_sigma"},
                    {"the beam of --polarisation", "polarisation_P"},
                    {"lengths", "extinction_sigma_um"},
                    {"absorption and shift", "mu_weak_field_sigma_per_cm"}};
    if (kind == CrystalKind::Deformed) {
        table.groups.push_back({"the deformation", "bend_radius_m"});
    }
    table.groups.push_back({"note", "note"});
}

// +0: a negative zero would say only which way the rounding went.
Value valueOf(const std::optional<double>& x, double scale) {
    return x && std::isfinite(*x) ? Value(*x * scale + 0.0) : Value();
}

Value measured(const CurveMeasures& m, double x) {
    return m.measured ? Value(x) : Value();
}

// A width the geometry's angles (energies) do not hold is none.
Value width(const CurveMeasures& m, double x) {
    return m.measured && m.fwhmResolved ? Value(x) : Value();
}
Value energyWidth(const CurveMeasures& m, double x) {
    return m.measured && m.fwhmEnergyResolved ? Value(x) : Value();
}

// The case, asymmetry, thickness, b and the beams' angles to the surface (radians).
void addCutValues(std::vector<Value>& row, const BraggInput& in, double asymmetryFactor,
                  double incidenceAngle, double exitAngle) {
    row.push_back(std::string(in.geometry == Geometry::Laue ? "Laue" : "Bragg"));
    row.push_back(in.asymmetry * RAD_TO_DEG);
    row.push_back(in.thickness > 0 ? Value(in.thickness / ANGSTROM_PER_MICROMETRE) : Value());
    row.push_back(asymmetryFactor);
    row.push_back(incidenceAngle * RAD_TO_DEG);
    row.push_back(exitAngle * RAD_TO_DEG);
}

// FWHM in urad, arcsec (sigma), meV and dE/E of sigma and pi.
void addWidthValues(std::vector<Value>& row, const CurveMeasures& s, const CurveMeasures& p,
                    double energy) {
    const double toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    row.push_back(width(s, s.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(width(p, p.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(width(s, s.fwhm * ARCSEC_PER_RADIAN));
    row.push_back(energyWidth(s, s.fwhmEnergy * toMeV));
    row.push_back(energyWidth(p, p.fwhmEnergy * toMeV));
    row.push_back(energyWidth(s, s.fwhmEnergy / energy));
    row.push_back(energyWidth(p, p.fwhmEnergy / energy));
}

// Peaks and integrals of sigma and pi, then P and the beam's.
void addCurveValues(std::vector<Value>& row, const CurveMeasures& s, const CurveMeasures& p,
                    const CurveMeasures& beam, double polarisationDegree) {
    const double toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    row.push_back(measured(s, s.peakReflectivity));
    row.push_back(measured(p, p.peakReflectivity));
    row.push_back(measured(s, s.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(measured(p, p.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(measured(s, s.integratedEnergy * toMeV));
    row.push_back(measured(p, p.integratedEnergy * toMeV));
    row.push_back(polarisationDegree);
    row.push_back(width(beam, beam.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(energyWidth(beam, beam.fwhmEnergy * toMeV));
    row.push_back(measured(beam, beam.peakReflectivity));
    row.push_back(measured(beam, beam.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(measured(beam, beam.integratedEnergy * toMeV));
}

// The perfect crystal's values, its curves' measures those given (a deformed
// crystal's).
void addTwoBeamValues(std::vector<Value>& row, const BraggReflection& b, const CurveMeasures& sc,
                      const CurveMeasures& pc, const CurveMeasures& beam) {
    const BraggInput& in = b.input;
    const PolarisedWidths& s = b.sigma;
    const PolarisedWidths& p = b.pi;
    const double toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    addCutValues(row, in, b.asymmetryFactor, b.conditions.incidenceAngle, b.conditions.exitAngle);
    row.push_back(valueOf(s.darwinWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(p.darwinWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(s.darwinWidth, ARCSEC_PER_RADIAN));
    row.push_back(valueOf(s.incidenceWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(p.incidenceWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(s.exitWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(p.exitWidth, MICRORADIAN_PER_RADIAN));
    row.push_back(valueOf(s.darwinEnergyWidth, toMeV));
    row.push_back(valueOf(p.darwinEnergyWidth, toMeV));
    row.push_back(valueOf(s.darwinEnergyWidth, 1 / b.energy));
    row.push_back(valueOf(p.darwinEnergyWidth, 1 / b.energy));
    addWidthValues(row, sc, pc, b.energy);
    addCurveValues(row, sc, pc, beam, in.polarisationDegree);
    row.push_back(valueOf(s.extinctionLength, 1 / ANGSTROM_PER_MICROMETRE));
    row.push_back(valueOf(p.extinctionLength, 1 / ANGSTROM_PER_MICROMETRE));
    row.push_back(valueOf(s.pendelloesungDistance, 1 / ANGSTROM_PER_MICROMETRE));
    row.push_back(valueOf(p.pendelloesungDistance, 1 / ANGSTROM_PER_MICROMETRE));
    row.push_back(valueOf(s.weakFieldAbsorption, ANGSTROM_PER_CM));
    row.push_back(valueOf(s.strongFieldAbsorption, ANGSTROM_PER_CM));
    row.push_back(valueOf(p.weakFieldAbsorption, ANGSTROM_PER_CM));
    row.push_back(valueOf(p.strongFieldAbsorption, ANGSTROM_PER_CM));
    row.push_back(valueOf(b.refractionShift, MICRORADIAN_PER_RADIAN));
    row.push_back(b.absorptionCoefficient * ANGSTROM_PER_CM);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

// A mosaic crystal's values from the case on, the note apart.
void addMosaicValues(std::vector<Value>& row, const MosaicReflection& m,
                     const std::optional<Attenuation>& total) {
    const BraggInput& in = m.input;
    const MosaicMeasures& s = m.sigma.measures;
    const MosaicMeasures& p = m.pi.measures;
    const double toUrad = MICRORADIAN_PER_RADIAN;
    const auto micrometres = [](const std::optional<double>& x) {
        return valueOf(x, 1 / ANGSTROM_PER_MICROMETRE);
    };
    addCutValues(row, in, m.asymmetryFactor, std::asin(std::min(1.0, m.gamma0)),
                 std::asin(std::min(1.0, std::abs(m.gammaH))));
    row.push_back(m.mosaic.spread * RAD_TO_DEG);
    row.push_back(std::string(m.mosaic.shape == MosaicShape::Gaussian ? "Gaussian" : "Lorentzian"));
    row.push_back(m.mosaic.blockSize > 0 ? Value(m.mosaic.blockSize / ANGSTROM_PER_MICROMETRE)
                                         : Value());
    row.push_back(m.blockWidth * toUrad);
    row.push_back(m.sigma.kinematicalPower * ANGSTROM_PER_CM);
    row.push_back(m.pi.kinematicalPower * ANGSTROM_PER_CM);
    row.push_back(m.sigma.primaryExtinction);
    row.push_back(m.pi.primaryExtinction);
    row.push_back(m.secondaryExtinction);
    addWidthValues(row, s.curve, p.curve, m.energy);
    addCurveValues(row, s.curve, p.curve, m.beam.curve, in.polarisationDegree);
    const MosaicMeasures* each[] = {&s, &p, &m.beam};
    const bool curve = !m.conditions.needsThickness;
    for (const MosaicMeasures* x : each) {
        row.push_back(curve ? Value(x->noExtinction * toUrad) : Value());
    }
    for (const MosaicMeasures* x : each) {
        row.push_back(in.thickness > 0 ? Value(x->thinLimit * toUrad) : Value()); // thick: none
    }
    row.push_back(m.beam.curve.measured && m.beam.noExtinction > 0
                      ? Value(m.beam.curve.integrated / m.beam.noExtinction)
                      : Value());
    for (const MosaicMeasures* x : each) {
        row.push_back(x->curve.measured ? micrometres(x->penetrationDepth) : Value());
    }
    row.push_back(absorptionCoefficient(-m.chi.chi0.imag() / 2, in.wavelength) * ANGSTROM_PER_CM);
    row.push_back(total ? Value(total->totalCoefficientPerCm) : Value());
    row.push_back(m.attenuation * ANGSTROM_PER_CM);
}

// The deformation's values: its radii (none where not bent, or infinite) and
// how far the Bragg condition moves through the plate.
void addDeformationValues(std::vector<Value>& row, const DeformedReport& d,
                          const CrystalDeformation& deformation) {
    const Bending& b = deformation.bending;
    const auto metres = [](double r) {
        return std::isfinite(r) ? Value(r / ANGSTROM_PER_METRE) : Value();
    };
    row.push_back(metres(b.meridionalRadius));
    row.push_back(b.sagittalRadius ? metres(*b.sagittalRadius) : Value());
    const DeviationRange& range = d.crystal.deviation;
    row.push_back((range.most - range.least) * MICRORADIAN_PER_RADIAN);
}

// The most samples --samples takes, as the points of a curve.
constexpr double MOST_SAMPLES = 100000;

// The row of one reflection; quantities that do not exist stay empty (mu total
// null beyond the attenuation data). `columns` the table's.
std::vector<Value> rowOf(const ReflectRow& reflection, const ReflectRequest& request,
                         bool hexagonal, std::size_t columns) {
    const CrystalCut& cut = request.cut;
    const ReflectionReport& r = reflection.report;
    std::vector<Value> row;
    addIndexValues(row, r.hkl, hexagonal);
    row.push_back(reflection.radiation.energy);
    row.push_back(r.d);
    row.push_back(r.braggAngle ? Value(*r.braggAngle * RAD_TO_DEG) : Value());
    row.push_back(r.braggAngle ? Value(2 * *r.braggAngle * RAD_TO_DEG) : Value());
    row.push_back(r.s);
    row.push_back(std::abs(r.f.fh));
    row.push_back(r.f.fh.real());
    row.push_back(r.f.fh.imag());
    row.push_back(r.f.fhbar.real());
    row.push_back(r.f.fhbar.imag());
    std::vector<std::string> notes;
    if (r.forbidden) {
        notes.push_back("forbidden by symmetry");
    } else if (r.weak) {
        notes.push_back("weak: |F_h| < 0.001 F_0");
    } else if (!r.braggAngle) {
        notes.push_back("no reflection: lambda > 2d");
    } else if (r.geometryProblem) {
        notes.push_back(
            geometryProblemText(*r.geometryProblem, *r.braggAngle, cut.asymmetry, cut.geometry));
    }
    const auto add = [&notes](const std::vector<std::string>& more) {
        notes.insert(notes.end(), more.begin(), more.end());
    };
    const Susceptibilities* chi = r.mosaic ? &r.mosaic->chi : r.bragg ? &r.bragg->chi : nullptr;
    if (chi && notes.empty()) {
        row.push_back(chi->chi0.real());
        row.push_back(chi->chi0.imag());
        row.push_back(std::abs(chi->chih));
    }
    if (r.mosaic && notes.empty()) {
        addMosaicValues(row, *r.mosaic, reflection.total);
        // The attenuation the model took: the request's own, else the total.
        const bool total = !(cut.mosaic && cut.mosaic->attenuation) && reflection.total;
        add(mosaicNotes(*r.mosaic, total ? "total attenuation" : nullptr));
    } else if (r.bragg && notes.empty()) {
        const BraggReflection& b = *r.bragg;
        if (reflection.deformed) {
            const DeformedMeasures& m = *reflection.deformed;
            addTwoBeamValues(row, b, m.sigma, m.pi, m.beam);
        } else {
            addTwoBeamValues(row, b, b.sigma.curve, b.pi.curve, b.beam);
        }
        row.push_back(reflection.total ? Value(reflection.total->totalCoefficientPerCm) : Value());
        if (r.deformed && cut.deformation) {
            addDeformationValues(row, *r.deformed, *cut.deformation);
            add(deformedNotes(*r.deformed, *cut.deformation, request.crystal.cell));
        } else {
            add(twoBeamNotes(b));
        }
    }
    row.resize(columns - 1);
    row.push_back(noteValue(crystalNote(reflection.data, request.crystal, joined(notes))));
    return row;
}

std::string planeText(const Miller& m) {
    return fmt::format("({} {} {})", m.h, m.k, m.l);
}

// Reflections whose Bragg angle cannot have the cut asked for have a note
// each; the run fails, before it computes, only when every reflection at
// every wavelength (planesAt[i] at radiation[i]) is one.
std::optional<Failure> checkSomeComputed(const std::vector<std::vector<Miller>>& planesAt,
                                         const std::vector<Radiation>& radiation,
                                         const Crystal& crystal, const CrystalCut& cut) {
    std::string first;
    int problems = 0;
    for (std::size_t i = 0; i < planesAt.size() && i < radiation.size(); ++i) {
        for (const Miller& m : planesAt[i]) {
            const std::optional<double> theta =
                braggAngleAt(radiation[i].wavelength, spacing(crystal.cell, m));
            const std::optional<GeometryProblem> problem =
                theta ? geometryProblem(*theta, cut.asymmetry, cut.geometry) : std::nullopt;
            if (!problem) {
                return std::nullopt;
            }
            if (problems++ == 0) {
                first = fmt::format(
                    "{} {} at {:.7g} eV: {}", crystal.name, planeText(m), radiation[i].energy,
                    geometryProblemText(*problem, *theta, cut.asymmetry, cut.geometry));
            }
        }
    }
    if (problems == 0) {
        return std::nullopt;
    }
    const std::string more =
        problems > 1 ? fmt::format(" (and {} more)", problems - 1) : std::string();
    return calculationError(first + more + ": expected " +
                            (cut.geometry == Geometry::Laue
                                 ? "an asymmetry above theta_B, or --geometry bragg"
                                 : "an asymmetry below theta_B, or --geometry laue"));
}

// A usage error when --all would reach more reflections than the cost model
// allows, estimated from the reciprocal lattice points within reach at each
// wavelength over the Laue group's order and the centring's translations.
std::optional<Failure> checkAllRows(const Crystal& crystal, const std::vector<Radiation>& radiation,
                                    double thetaMax) {
    // Of the families, a lattice centring leaves one in as many as it has translations.
    const SpaceGroup& group = crystal.structure->spaceGroup;
    const double order = static_cast<double>(laueOrder(indexRotations(group))) *
                         static_cast<double>(std::max<std::size_t>(group.centring.size(), 1));
    std::vector<double> dMin;
    for (const Radiation& r : radiation) {
        dMin.push_back(r.wavelength / (2 * std::sin(thetaMax)));
    }
    if (const std::optional<Refusal> refused = weighAllReflections(crystal.cell, dMin, order)) {
        return usageError(refusalMessage(*refused));
    }
    return std::nullopt;
}

// The request of the options: the cut, the reflections or --all with its
// limit, the structure with its atoms' data and the attenuation data; every
// report weighed by what it computes before one is made.
Outcome<ReflectRequest, Failure> parseReflect(const ReflectOptions& o, const CommonInputs& inputs,
                                              const CommandContext& context) {
    using Result = Outcome<ReflectRequest, Failure>;
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    if (!crystal.structure) {
        return Result::failure(usageError(
            "a bare cell has no structure factors: expected --crystal NAME or --cif FILE"));
    }
    ReflectRequest request;
    Outcome<CrystalCut, Failure> cut = resolveCut(o.cut);
    if (cut) {
        cut = cutOfCrystal(std::move(*cut), o.cut, crystal, context);
    }
    if (!cut) {
        return Result::failure(cut.error());
    }
    request.cut = std::move(*cut);
    if (!o.samples.empty()) {
        double n = 0;
        if (!request.cut.deformation) {
            return Result::failure(usageError(quoted("--samples", o.samples) +
                                              ": a deformed crystal's: expected --bend-radius, "
                                              "--sagittal-radius or --strain-profile with it"));
        }
        if (!readNumber(o.samples, n) || n != std::floor(n) || n < 33 || n > MOST_SAMPLES) {
            return Result::failure(usageError(quoted("--samples", o.samples) +
                                              ": expected a whole number from 33 to 100000"));
        }
        request.cut.deformation->samples = static_cast<int>(n);
    }
    if (!o.thetaMax.empty()) {
        if (!o.all) {
            return Result::failure(
                usageError("--theta-max limits the reflections of --all: expected --all with it"));
        }
        const Outcome<double, Failure> theta =
            optionQuantity("--theta-max", o.thetaMax, fields::BRAGG_ANGLE_LIMIT);
        if (!theta) {
            return Result::failure(theta.error());
        }
        request.thetaMax = *theta;
    }
    if (o.all && !o.planes.empty()) {
        return Result::failure(usageError(
            "--all takes every reachable reflection: expected either --all or reflections"));
    }
    if (o.planes.empty() && !o.all) {
        return Result::failure(
            usageError("no reflection given: expected indices such as 111 or 1,1,0"));
    }
    const Outcome<std::vector<Miller>, Failure> planes =
        parsePlanesForRows(o.planes, crystal.cell.system, radiation.size());
    if (!planes) {
        return Result::failure(planes.error());
    }
    request.planes = *planes;
    request.all = o.all;
    if (o.all) {
        if (const std::optional<Failure> tooMany =
                checkAllRows(crystal, radiation, request.thetaMax)) {
            return Result::failure(*tooMany);
        }
    }
    const std::string narrower =
        o.all ? "a smaller --theta-max, fewer energies or a longer wavelength"
              : "fewer reflections or energies";
    const double atoms = static_cast<double>(crystal.structure->cellAtoms.size());
    const SpaceGroup& group = crystal.structure->spaceGroup;
    {
        // The structure factors alone and the crystal made ready at each
        // wavelength, before anything is summed.
        double rows = static_cast<double>(planes->size()) * static_cast<double>(radiation.size());
        if (o.all) {
            std::vector<double> dMin;
            for (const Radiation& r : radiation) {
                dMin.push_back(r.wavelength / (2 * std::sin(request.thetaMax)));
            }
            rows = allReflectionsCount(
                crystal.cell, dMin,
                laueOrder(indexRotations(group)) *
                    static_cast<double>(std::max<std::size_t>(group.centring.size(), 1)));
        }
        ReportCounts least;
        least.plain = rows;
        least.terms = 2 * rows * atoms;
        least.preparations = static_cast<double>(radiation.size()) * atoms;
        if (const std::optional<Refusal> refused = weighReports(least, narrower)) {
            return Result::failure(usageError(refusalMessage(*refused)));
        }
    }
    // The data file is read once; each wavelength takes its f', f'' from the records.
    Outcome<ScatteringCrystal, Failure> prepared = prepareScattering(crystal, radiation, context);
    if (!prepared) {
        return Result::failure(prepared.error());
    }
    if (const std::optional<Failure> outside = outsideDispersionData(*prepared, radiation)) {
        return Result::failure(*outside);
    }
    // The reflections at each wavelength: when none has the cut's case the
    // run fails before it computes; else every report is weighed by what it
    // computes, classified from one sum of the structure factors of its planes.
    std::vector<std::vector<Miller>> planesAt;
    std::vector<double> wavelengths;
    for (const Radiation& r : radiation) {
        planesAt.push_back(
            o.all ? reachableReflections(crystal.cell, group, r.wavelength, request.thetaMax)
                  : *planes);
        wavelengths.push_back(r.wavelength);
    }
    if (const std::optional<Failure> none =
            checkSomeComputed(planesAt, radiation, crystal, request.cut)) {
        return Result::failure(*none);
    }
    const ReportCounts counts = reportCounts(*prepared, planesAt, wavelengths, *cut);
    if (const std::optional<Refusal> refused = weighReports(counts, narrower)) {
        return Result::failure(usageError(refusalMessage(*refused)));
    }
    request.crystal = std::move(*prepared);
    Outcome<AttenuationTable, Failure> attenuation =
        loadAttenuationTable(context, symbolsOf(crystal.content));
    if (!attenuation) {
        return Result::failure(attenuation.error());
    }
    request.attenuation = std::move(*attenuation);
    request.content = crystal.content;
    request.density = density(*crystal.structure);
    request.radiation = radiation;
    return request;
}

ResultTable reflectTable(const std::vector<ReflectRow>& rows, const ReflectRequest& request,
                         bool hexagonal) {
    ResultTable table;
    const CrystalKind kind = kindOf(request.cut);
    addColumns(table, hexagonal, kind);
    if (kind == CrystalKind::Mosaic) {
        // A mosaic crystal's narrow table: the beam's peak, width and integral
        // against the limit without extinction, and how deep the beam reaches.
        table.narrow = {"h",
                        "k",
                        "i",
                        "l",
                        "energy_eV",
                        "theta_deg",
                        "F_abs",
                        "mosaic_deg",
                        "peak_beam",
                        "fwhm_beam_urad",
                        "integrated_beam_urad",
                        "no_extinction_beam_urad",
                        "penetration_beam_um",
                        "note"};
    } else {
        // The narrow table: where the reflection is, its structure factor and
        // susceptibility, sigma's widths, peak and integral, and the extinction
        // length; of a deformed crystal also how far the Bragg condition moves.
        table.narrow = {"h",
                        "k",
                        "i",
                        "l",
                        "energy_eV",
                        "theta_deg",
                        "F_abs",
                        "chih_abs",
                        "darwin_incidence_sigma_urad",
                        "fwhm_sigma_urad",
                        "peak_sigma",
                        "integrated_sigma_urad",
                        "extinction_sigma_um",
                        "bragg_range_urad",
                        "note"};
    }
    for (const ReflectRow& row : rows) {
        table.rows.push_back(rowOf(row, request, hexagonal, table.columns.size()));
    }
    return table;
}

// A calculation's failure in the command's terms: a refusal of its work is a
// usage error, a crystal that cannot be a failure that says what the model takes.
Failure failureOf(const CalculationFailure& failure) {
    switch (failure.cause) {
    case FailureCause::Refused:
        return usageError(refusalMessage(Refusal{failure.message}));
    case FailureCause::Crystal:
        return calculationError(withExpected(
            failure.message, "a crystal and cut the model holds (man xtalyx, DEFINITIONS)"));
    case FailureCause::Data:
        break;
    }
    return attenuationFailure(failure.message);
}

} // namespace

TableOutcome reflectResults(const ReflectOptions& o, const CommandContext& context) {
    const Outcome<CommonInputs, Failure> inputs = resolveCommon(o.common, context);
    if (!inputs) {
        return TableOutcome::failure(inputs.error());
    }
    const Outcome<ReflectRequest, Failure> request = parseReflect(o, *inputs, context);
    if (!request) {
        return TableOutcome::failure(request.error());
    }
    const Outcome<std::vector<ReflectRow>, CalculationFailure> rows = reflectionsAt(*request);
    if (!rows) {
        return TableOutcome::failure(failureOf(rows.error()));
    }
    const bool hexagonal = inputs->crystal.cell.system == CrystalSystem::Hexagonal;
    return reflectTable(*rows, *request, hexagonal);
}

namespace {

CommandRun defineReflect(CLI::App& app) {
    auto options = std::make_shared<ReflectOptions>();
    app.footer(std::string(ATTENUATION_HELP) + "\n\n" + app.get_footer());
    addCommonOptions(app, options->common);
    addCutOptions(app, options->cut);
    app.add_flag("--all", options->all,
                 "Every reflection the wavelength reaches, one of each family of equivalent ones, "
                 "those forbidden by the space group left out, by decreasing d: a table for "
                 "choosing a monochromator");
    app.add_option("--theta-max", options->thetaMax,
                   "With --all, the largest Bragg angle (default 90; a bare number in degrees, or "
                   "with its unit)")
        ->type_name("ANGLE");
    app.add_option("--samples", options->samples,
                   "With a bent or strained crystal, the most samples of each curve its row's "
                   "measures take (default 2049): fewer take less time, a plate's fringes "
                   "measured more coarsely")
        ->type_name("N");
    app.add_option("planes", options->planes,
                   "Reflections: h,k,l or hkl for one-digit indices; h,k,i,l for a hexagonal "
                   "cell")
        ->type_name("HKL");
    app.footer(
        std::string(
            "Columns: theta_B and sin(theta)/lambda; the Darwin widths (full width of total "
            "reflection) of the symmetric case (Darwin sym) and as the incident (in) and the "
            "reflected beam (out) see them, also in energy (meV, dE/E = dtheta / tan theta_B); "
            "FWHM, peak and integrated reflectivity (int. R, over the angle in urad and over the "
            "energy in meV) of the computed curve for sigma, pi and the beam of polarisation P; "
            "extinction length Lambda_0/pi and Pendelloesung distance Lambda_0; in the Laue case "
            "the absorption of the weakly and strongly absorbed wave fields; the refraction shift "
            "of the centre, mu photo and mu total. With --mosaic the mosaic crystal's: the "
            "spread, Q, the primary and secondary extinction, widths, peaks and integrals, the "
            "integrals without extinction and of a thin plate, the penetration depths; with "
            "--bend-radius or --strain-profile the solver's widths, peaks and integrals, the "
            "radii and the range over which the Bragg condition moves. Definitions: man "
            "xtalyx, DEFINITIONS.\n\n") +
        app.get_footer() + "\n  xtalyx reflect --crystal Si --energy 9.7keV --all --theta-max 80" +
        "\n  xtalyx reflect --crystal graphite --energy 8keV --thickness 1mm --mosaic 0.4 002" +
        "\n  xtalyx reflect --crystal Si --energy 8048eV --thickness 10um --bend-radius 5cm 111");
    return [options](const CommandContext& context) {
        return renderResults(reflectResults(*options, context), options->common.format);
    };
}

} // namespace

Subcommand reflectCommand() {
    return {"reflect",
            "Structure factors, chi_h, Darwin widths, reflectivity and extinction of reflections",
            "xtalyx reflect --crystal Si --line Cu-Kalfa1 111 004 --format csv", defineReflect};
}

} // namespace xtalyx
