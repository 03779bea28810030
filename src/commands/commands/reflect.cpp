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
#include "cost/cost.h"
#include "diffraction/reflections.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct ReflectOptions {
    CommonOptions common;
    CutOptions cut;
    bool all = false;
    std::string thetaMax; // an angle, bare in degrees, with --all
    std::vector<std::string> planes;
};

void addColumns(ResultTable& table, bool hexagonal) {
    addIndexColumns(table, "", hexagonal);
    const Column columns[] = {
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
        {"geometry", "case", "", 0, true},
        {"asymmetry_deg", "asymmetry", "deg", 5},
        {"thickness_um", "thickness", "um", 5},
        {"b_factor", "b", "", 5},
        {"incidence_angle_deg", "in at", "deg", 5},
        {"exit_angle_deg", "out at", "deg", 5},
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
        {"fwhm_sigma_urad", "FWHM s", "urad", 5},
        {"fwhm_pi_urad", "FWHM p", "urad", 5},
        {"fwhm_sigma_arcsec", "FWHM s", "arcsec", 5},
        {"fwhm_sigma_meV", "FWHM s", "meV", 5},
        {"fwhm_pi_meV", "FWHM p", "meV", 5},
        {"fwhm_sigma_dE_over_E", "FWHM s", "dE/E", 4},
        {"fwhm_pi_dE_over_E", "FWHM p", "dE/E", 4},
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
        {"note", "note", "", 0, true},
    };
    table.columns.insert(table.columns.end(), std::begin(columns), std::end(columns));
    table.groups = {{"the reflection", "h"},
                    {"structure factors", "F_abs"},
                    {"susceptibilities", "chi0_re"},
                    {"the cut", "geometry"},
                    {"Darwin widths", "darwin_sigma_urad"},
                    {"curve widths", "fwhm_sigma_urad"},
                    {"peaks and integrals", "peak_sigma"},
                    {"the beam of --polarisation", "polarisation_P"},
                    {"lengths", "extinction_sigma_um"},
                    {"absorption and shift", "mu_weak_field_sigma_per_cm"},
                    {"note", "note"}};
}

// The columns from the geometry to the photoabsorption coefficient, and the
// total attenuation coefficient after them.
constexpr int TWO_BEAM_COLUMNS = 46;
constexpr int ATTENUATION_COLUMNS = 1;

// +0: a negative zero would say only which way the rounding went.
Value valueOf(const std::optional<double>& x, double scale) {
    return x && std::isfinite(*x) ? Value(*x * scale + 0.0) : Value();
}

void addTwoBeamValues(std::vector<Value>& row, const BraggReflection& b) {
    const BraggInput& in = b.input;
    const double toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    const PolarisedWidths& s = b.sigma;
    const PolarisedWidths& p = b.pi;
    const auto curve = [](const CurveMeasures& m, double x) {
        return m.measured ? Value(x) : Value();
    };
    // A width the geometry's angles (energies) do not hold is none.
    const auto width = [](const CurveMeasures& m, double x) {
        return m.measured && m.fwhmResolved ? Value(x) : Value();
    };
    const auto energyWidth = [](const CurveMeasures& m, double x) {
        return m.measured && m.fwhmEnergyResolved ? Value(x) : Value();
    };
    row.push_back(std::string(in.geometry == Geometry::Laue ? "Laue" : "Bragg"));
    row.push_back(in.asymmetry * RAD_TO_DEG);
    row.push_back(in.thickness > 0 ? Value(in.thickness / ANGSTROM_PER_MICROMETRE) : Value());
    row.push_back(b.asymmetryFactor);
    row.push_back(b.conditions.incidenceAngle * RAD_TO_DEG);
    row.push_back(b.conditions.exitAngle * RAD_TO_DEG);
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
    row.push_back(width(s.curve, s.curve.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(width(p.curve, p.curve.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(width(s.curve, s.curve.fwhm * ARCSEC_PER_RADIAN));
    row.push_back(energyWidth(s.curve, s.curve.fwhmEnergy * toMeV));
    row.push_back(energyWidth(p.curve, p.curve.fwhmEnergy * toMeV));
    row.push_back(energyWidth(s.curve, s.curve.fwhmEnergy / b.energy));
    row.push_back(energyWidth(p.curve, p.curve.fwhmEnergy / b.energy));
    row.push_back(curve(s.curve, s.curve.peakReflectivity));
    row.push_back(curve(p.curve, p.curve.peakReflectivity));
    row.push_back(curve(s.curve, s.curve.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(curve(p.curve, p.curve.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(curve(s.curve, s.curve.integratedEnergy * toMeV));
    row.push_back(curve(p.curve, p.curve.integratedEnergy * toMeV));
    row.push_back(in.polarisationDegree);
    row.push_back(width(b.beam, b.beam.fwhm * MICRORADIAN_PER_RADIAN));
    row.push_back(energyWidth(b.beam, b.beam.fwhmEnergy * toMeV));
    row.push_back(curve(b.beam, b.beam.peakReflectivity));
    row.push_back(curve(b.beam, b.beam.integrated * MICRORADIAN_PER_RADIAN));
    row.push_back(curve(b.beam, b.beam.integratedEnergy * toMeV));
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

// The row of one reflection; quantities that do not exist stay empty (mu total
// null beyond the attenuation data).
std::vector<Value> rowOf(const ReflectRow& reflection, const CrystalCut& cut, bool hexagonal,
                         const ScatteringCrystal& crystal) {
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
    if (r.bragg && notes.empty()) {
        const BraggReflection& b = *r.bragg;
        row.push_back(b.chi.chi0.real());
        row.push_back(b.chi.chi0.imag());
        row.push_back(std::abs(b.chi.chih));
        addTwoBeamValues(row, b);
        row.push_back(reflection.total ? Value(reflection.total->totalCoefficientPerCm) : Value());
        const std::vector<std::string> more = twoBeamNotes(b);
        notes.insert(notes.end(), more.begin(), more.end());
    } else {
        row.resize(row.size() + 3 + TWO_BEAM_COLUMNS + ATTENUATION_COLUMNS);
    }
    row.push_back(noteValue(crystalNote(reflection.data, crystal, joined(notes))));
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
    const Outcome<CrystalCut, Failure> cut = resolveCut(o.cut);
    if (!cut) {
        return Result::failure(cut.error());
    }
    request.cut = *cut;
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
    addColumns(table, hexagonal);
    // The narrow table: where the reflection is, its structure factor and
    // susceptibility, sigma's widths, peak and integral, and the extinction length.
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
                    "note"};
    for (const ReflectRow& row : rows) {
        table.rows.push_back(rowOf(row, request.cut, hexagonal, request.crystal));
    }
    return table;
}

CommandResult runReflect(const ReflectOptions& o, const CommonInputs& inputs,
                         const CommandContext& context) {
    const Outcome<ReflectRequest, Failure> request = parseReflect(o, inputs, context);
    if (!request) {
        return CommandResult::failure(request.error());
    }
    const Outcome<std::vector<ReflectRow>, std::string> rows = reflectionsAt(*request);
    if (!rows) {
        return CommandResult::failure(attenuationFailure(rows.error()));
    }
    const bool hexagonal = inputs.crystal.cell.system == CrystalSystem::Hexagonal;
    return renderTable(reflectTable(*rows, *request, hexagonal), inputs.format);
}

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
            "of the centre, mu photo and mu total. Definitions: man xtalyx, DEFINITIONS.\n\n") +
        app.get_footer() + "\n  xtalyx reflect --crystal Si --energy 9.7keV --all --theta-max 80");
    return runWithCommonInputs(options, runReflect);
}

} // namespace

Subcommand reflectCommand() {
    return {"reflect",
            "Structure factors, chi_h, Darwin widths, reflectivity and extinction of reflections",
            "xtalyx reflect --crystal Si --line Cu-Kalfa1 111 004 --format csv", defineReflect};
}

} // namespace xtalyx
