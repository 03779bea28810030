// xtalyx reflect: structure factors, susceptibilities and the two-beam
// quantities of reflections of a crystal structure, as the -x mode reports them.
#include <cmath>
#include <complex>
#include <memory>

#include "analysis/analysis.h"
#include "commands/command.h"
#include "commands/options.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct ReflectOptions {
    CommonOptions common;
    std::string asymmetry = "0";
    std::vector<std::string> planes;
};

void addColumns(ResultTable& table, bool hexagonal) {
    addIndexColumns(table, "", hexagonal);
    const Column columns[] = {
        {"energy_eV", "energy", "eV", 7},
        {"d_A", "d", "A", 7},
        {"two_theta_deg", "2theta", "deg", 7},
        {"F_abs", "|F_h|", "", 6},
        {"F_re", "F_h re", "", 6},
        {"F_im", "F_h im", "", 6},
        {"Fbar_re", "F_-h re", "", 6},
        {"Fbar_im", "F_-h im", "", 6},
        {"chi0_re", "chi_0 re", "", 5},
        {"chi0_im", "chi_0 im", "", 5},
        {"chih_abs", "|chi_h|", "", 5},
        {"darwin_sigma_urad", "Darwin s", "urad", 5},
        {"darwin_pi_urad", "Darwin p", "urad", 5},
        {"darwin_sigma_arcsec", "Darwin s", "arcsec", 5},
        {"fwhm_sigma_urad", "FWHM s", "urad", 5},
        {"fwhm_pi_urad", "FWHM p", "urad", 5},
        {"fwhm_sigma_arcsec", "FWHM s", "arcsec", 5},
        {"peak_sigma", "peak s", "", 4},
        {"peak_pi", "peak p", "", 4},
        {"extinction_sigma_um", "ext. s", "um", 5},
        {"shift_urad", "shift", "urad", 5},
        {"mu_per_cm", "mu", "1/cm", 5},
        {"note", "note", "", 0, true},
    };
    table.columns.insert(table.columns.end(), std::begin(columns), std::end(columns));
}

// The row of one reflection; quantities that do not exist stay empty.
std::vector<Value> rowOf(const ReflectionReport& r, double energy, bool hexagonal, bool outsideGrid,
                         const std::string& assumptions) {
    std::vector<Value> row;
    addIndexValues(row, r.hkl, hexagonal);
    row.push_back(energy);
    row.push_back(r.d);
    row.push_back(r.braggAngle ? Value(2 * *r.braggAngle * RAD_TO_DEG) : Value());
    row.push_back(std::abs(r.f.fh));
    row.push_back(r.f.fh.real());
    row.push_back(r.f.fh.imag());
    row.push_back(r.f.fhbar.real());
    row.push_back(r.f.fhbar.imag());
    std::string note;
    if (r.forbidden) {
        note = "forbidden by symmetry";
    } else if (r.weak) {
        note = "weak: |F_h| < 0.001 F_0";
    } else if (!r.braggAngle) {
        note = "no reflection: lambda > 2d";
    }
    if (r.bragg && note.empty()) {
        const BraggReflection& b = *r.bragg;
        row.push_back(b.chi.chi0.real());
        row.push_back(b.chi.chi0.imag());
        row.push_back(std::abs(b.chi.chih));
        row.push_back(b.sigma.darwinWidth * MICRORADIAN_PER_RADIAN);
        row.push_back(b.pi.darwinWidth * MICRORADIAN_PER_RADIAN);
        row.push_back(b.sigma.darwinWidth * ARCSEC_PER_RADIAN);
        row.push_back(b.sigma.fwhm * MICRORADIAN_PER_RADIAN);
        row.push_back(b.pi.fwhm * MICRORADIAN_PER_RADIAN);
        row.push_back(b.sigma.fwhm * ARCSEC_PER_RADIAN);
        row.push_back(b.sigma.peakReflectivity);
        row.push_back(b.pi.peakReflectivity);
        row.push_back(b.sigma.extinctionLength / ANGSTROM_PER_MICROMETRE);
        row.push_back(b.refractionShift * MICRORADIAN_PER_RADIAN);
        row.push_back(b.absorptionCoefficient * ANGSTROM_PER_CM);
    } else {
        row.resize(row.size() + 14);
    }
    if (outsideGrid) {
        note += (note.empty() ? "" : "; ") + std::string(END_VALUES_NOTE);
    }
    if (!assumptions.empty()) {
        note += (note.empty() ? "" : "; ") + assumptions;
    }
    row.push_back(note);
    return row;
}

CommandResult runReflect(const ReflectOptions& o, const CommonInputs& inputs,
                         const CommandContext& context) {
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    const OutputFormat format = inputs.format;
    if (!crystal.structure) {
        return CommandResult::failure(usageError(
            "a bare cell has no structure factors: expected --crystal NAME or --cif FILE"));
    }
    double asymmetry = 0;
    if (!readNumber(o.asymmetry, asymmetry) || !(std::fabs(asymmetry) < 90)) {
        return CommandResult::failure(
            usageError(quoted("--asymmetry", o.asymmetry) +
                       ": expected an angle in degrees between -90 and 90"));
    }
    if (o.planes.empty()) {
        return CommandResult::failure(
            usageError("no reflection given: expected indices such as 111 or 1,1,0"));
    }
    const bool hexagonal = crystal.cell.system == CrystalSystem::Hexagonal;
    const Outcome<std::vector<Miller>, Failure> parsed = parsePlanes(o.planes, crystal.cell.system);
    if (!parsed) {
        return CommandResult::failure(parsed.error());
    }
    const std::vector<Miller>& planes = *parsed;
    ResultTable table;
    addColumns(table, hexagonal);
    for (const Radiation& r : radiation) {
        const Outcome<ScatteringCrystal> scattering =
            prepareCrystal(*crystal.structure, context.atomDataPath, r.wavelength);
        if (!scattering) {
            return CommandResult::failure(calculationError(scattering.error()));
        }
        for (const Miller& m : planes) {
            const Outcome<ReflectionReport> report =
                analyseReflection(*scattering, m, asymmetry * DEG_TO_RAD);
            if (!report) {
                return CommandResult::failure(usageError(report.error()));
            }
            table.rows.push_back(rowOf(*report, r.energy, hexagonal, scattering->outsideGrid,
                                       assumptionsNote(*scattering)));
        }
    }
    return renderTable(table, format);
}

CommandRun defineReflect(CLI::App& app) {
    auto options = std::make_shared<ReflectOptions>();
    addCommonOptions(app, options->common);
    app.add_option("--asymmetry", options->asymmetry,
                   "Angle between surface and planes in degrees (default 0, the symmetric "
                   "Bragg case); the widths are then those seen by the incident beam")
        ->type_name("DEG");
    app.add_option("planes", options->planes,
                   "Reflections: h,k,l or hkl for one-digit indices; h,k,i,l for a hexagonal "
                   "cell")
        ->type_name("HKL");
    return runWithCommonInputs(options, runReflect);
}

} // namespace

Subcommand reflectCommand() {
    return {"reflect",
            "Structure factors, chi_h, Darwin widths, reflectivity and extinction of reflections",
            "xtalyx reflect --crystal Si --line Cu-Kalfa1 111 004 --format csv", defineReflect};
}

} // namespace xtalyx
