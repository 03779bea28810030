// xtalyx optics: the forward-scattering optics of a cell's content or of a
// material by formula and density (the refraction dialogue's quantities), with
// photoabsorption and total attenuation, at one or many wavelengths.
#include <cmath>
#include <memory>

#include "calculation/optics.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/medium.h"
#include "commands/options.h"
#include "commands/results.h"
#include "units/units.h"

namespace xtalyx {

namespace {

ResultTable opticsTable(const std::vector<OpticsRow>& rows, const Medium& medium) {
    ResultTable table;
    table.columns = {{"wavelength_A", "lambda", "A", 7},
                     {"energy_eV", "energy", "eV", 7},
                     {"sum_f0", "sum f0", "", 7},
                     {"sum_f1", "sum f'", "", 7},
                     {"sum_f2", "sum f''", "", 7},
                     {"electron_density_per_A3", "electrons", "1/A^3", 7},
                     {"relative_mass", "mass", "", 7},
                     {"density_g_per_cm3", "density", "g/cm^3", 7},
                     {"F0_re", "Re F0", "", 8},
                     {"F0_im", "Im F0", "", 8},
                     {"chi0_re", "Re chi0", "", 7},
                     {"chi0_im", "Im chi0", "", 7},
                     {"delta", "delta", "", 7},
                     {"beta", "beta", "", 7},
                     {"critical_angle_deg", "critical", "deg", 5},
                     // Photoabsorption from f'' (4 pi beta / lambda), as -x and reflect.
                     {"mu_rho_photo_cm2_per_g", "mu/rho photo", "cm^2/g", 6},
                     {"mu_photo_per_cm", "mu photo", "1/cm", 6},
                     {"absorption_length_um", "1/mu photo", "um", 6},
                     // Photoabsorption and scattering from the attenuation data.
                     {"mu_rho_total_cm2_per_g", "mu/rho total", "cm^2/g", 6},
                     {"mu_total_per_cm", "mu total", "1/cm", 6},
                     {"attenuation_length_um", "1/mu total", "um", 6},
                     {"note", "note", "", 0, true}};
    table.groups = {{"radiation", "wavelength_A"},
                    {"sums over the atoms", "sum_f0"},
                    {"forward scattering", "F0_re"},
                    {"photoabsorption", "mu_rho_photo_cm2_per_g"},
                    {"total attenuation", "mu_rho_total_cm2_per_g"},
                    {"note", "note"}};
    table.narrow = {
        "wavelength_A", "energy_eV",          "density_g_per_cm3",    "delta",
        "beta",         "critical_angle_deg", "absorption_length_um", "attenuation_length_um",
        "note"};
    for (const OpticsRow& o : rows) {
        const CellSums& sums = o.at.sums;
        const ForwardOptics& f = o.at.optics;
        const double muPhoto = f.absorptionCoefficient * ANGSTROM_PER_CM; // 1/cm
        std::vector<Value> row = {o.radiation.wavelength,
                                  o.radiation.energy,
                                  sums.electrons,
                                  sums.dispersion.real(),
                                  sums.dispersion.imag(),
                                  f.electronDensity,
                                  sums.mass,
                                  f.massDensity,
                                  f.structureFactor.real(),
                                  f.structureFactor.imag(),
                                  f.chi0.real(),
                                  f.chi0.imag(),
                                  f.decrement.real(),
                                  f.decrement.imag(),
                                  f.criticalAngle * RAD_TO_DEG,
                                  muPhoto / f.massDensity,
                                  muPhoto,
                                  f.absorptionLength / ANGSTROM_PER_MICROMETRE};
        if (o.total) {
            const Attenuation& a = *o.total;
            row.insert(row.end(),
                       {a.massAttenuation.total(), a.totalCoefficientPerCm,
                        a.attenuationLengthCm * ANGSTROM_PER_CM / ANGSTROM_PER_MICROMETRE});
        } else {
            row.resize(row.size() + 3);
        }
        row.push_back(noteValue(opticsNote(o, medium)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

TableOutcome opticsResults(const OpticsOptions& o, const CommandContext& context) {
    const Outcome<OpticsRequest, Failure> request =
        resolveMediumInputs(o.crystal, o.content, o.material, o.radiation, context);
    if (!request) {
        return TableOutcome::failure(request.error());
    }
    const Outcome<TableFormat, Failure> format = resolveFormat(o.format);
    if (!format) {
        return TableOutcome::failure(format.error());
    }
    const Outcome<std::vector<OpticsRow>, std::string> rows = opticsAt(*request);
    if (!rows) {
        return TableOutcome::failure(attenuationFailure(rows.error()));
    }
    return opticsTable(*rows, request->medium);
}

namespace {

CommandRun defineOptics(CLI::App& app) {
    app.footer(std::string(ATTENUATION_HELP) + "\n\n" + app.get_footer());
    auto options = std::make_shared<OpticsOptions>();
    addCrystalOptions(app, options->crystal, CrystalUse::Medium);
    options->crystal.atoms = CellAtoms::Counted; // the composition, cell and density
    addMaterialOptions(app, options->material);
    addRadiationOptions(app, options->radiation);
    addFormatOption(app, options->format);
    addContentOptions(app, options->content);
    return [options](const CommandContext& context) {
        return renderResults(opticsResults(*options, context), options->format);
    };
}

} // namespace

Subcommand opticsCommand() {
    return {"optics",
            "F0, chi0, delta, beta, critical angle, density, photoabsorption and total "
            "attenuation of a crystal or a material",
            "xtalyx optics --material H2O --energy 5keV:30keV:5keV --format csv", defineOptics};
}

} // namespace xtalyx
