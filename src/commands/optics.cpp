// xtalyx optics: the forward-scattering optics of a cell's content (the
// refraction dialogue's quantities) with the absorption coefficient and the
// attenuation length, at one or many wavelengths.
#include <memory>

#include "commands/command.h"
#include "commands/content.h"
#include "commands/options.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct OpticsOptions {
    CommonOptions common;
    ContentOptions content;
};

CommandResult runOptics(const OpticsOptions& o, const CommonInputs& inputs,
                        const CommandContext& context) {
    const Crystal& crystal = inputs.crystal;
    const std::vector<Radiation>& radiation = inputs.radiation;
    const OutputFormat format = inputs.format;
    const Outcome<std::vector<ElementCount>, Failure> atoms =
        resolveContent(o.content, crystal, context.atomDataPath);
    if (!atoms) {
        return CommandResult::failure(atoms.error());
    }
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
                     {"mu_per_cm", "mu", "1/cm", 6},
                     {"attenuation_length_um", "1/mu", "um", 6},
                     {"note", "note", "", 0, true}};
    for (const Radiation& r : radiation) {
        const double wavelength = r.wavelength;
        const ContentAt at = contentAt(*atoms, r);
        const CellSums& sums = at.sums;
        const std::string note = dataNote(at.outsideGrid, at.nearEdges, crystal.cellNote);
        const ForwardOptics f = forwardOptics(sums, crystal.cell.volume, wavelength);
        table.rows.push_back(
            {r.wavelength, r.energy, sums.electrons, sums.dispersion.real(), sums.dispersion.imag(),
             f.electronDensity, sums.mass, f.massDensity, f.structureFactor.real(),
             f.structureFactor.imag(), f.chi0.real(), f.chi0.imag(), f.decrement.real(),
             f.decrement.imag(), f.criticalAngle * RAD_TO_DEG,
             f.absorptionCoefficient * ANGSTROM_PER_CM,
             f.absorptionLength / ANGSTROM_PER_MICROMETRE, note.empty() ? Value() : Value(note)});
    }
    return renderTable(table, format);
}

CommandRun defineOptics(CLI::App& app) {
    auto options = std::make_shared<OpticsOptions>();
    addCommonOptions(app, options->common);
    addContentOptions(app, options->content);
    return runWithCommonInputs(options, runOptics);
}

} // namespace

Subcommand opticsCommand() {
    return {"optics",
            "F0, chi0, delta, beta, critical angle, densities, mu and attenuation length of a "
            "cell's atoms",
            "xtalyx optics --cell 5.65325 --formula Ga4As4 --energy 5keV:30keV:5keV --format csv",
            defineOptics};
}

} // namespace xtalyx
