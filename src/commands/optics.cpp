// xtalyx optics: the forward-scattering optics of a cell's content (the
// refraction dialogue's quantities) with the absorption coefficient and the
// attenuation length, at one or many wavelengths.
#include <cctype>
#include <memory>

#include "commands/command.h"
#include "commands/options.h"
#include "elements/elements.h"
#include "elements/scattering.h"
#include "linalg/constants.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct OpticsOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    std::string formula;
    std::string units = "1";
    std::string format = "table";
};

struct Atoms {
    ElementRecord element;
    double count = 0; // in the cell
};

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The cell's atoms with their records from the atomic data file.
Outcome<std::vector<Atoms>, Failure> lookUpAtoms(const std::vector<FormulaPart>& content,
                                                 const std::string& formulaText,
                                                 const std::string& path) {
    using Result = Outcome<std::vector<Atoms>, Failure>;
    std::vector<Atoms> atoms;
    for (const FormulaPart& part : content) {
        const Outcome<ElementRecord, LookupError> entry =
            lookUpElement(path, upperCase(part.symbol));
        if (!entry) {
            switch (entry.error()) {
            case LookupError::CannotOpen:
                return Result::failure(calculationError("cannot open the atomic data file " + path +
                                                        ": expected it beside the program"));
            case LookupError::NoElementData:
                return Result::failure(calculationError("no element data in " + path +
                                                        ": expected the atomic data file"));
            case LookupError::UnknownElement:
                return Result::failure(usageError("--formula '" + formulaText +
                                                  "': " + part.symbol + " is not in " + path +
                                                  ": expected an element symbol, as in Ga"));
            case LookupError::BadData:
                return Result::failure(calculationError("bad data for " + part.symbol + " in " +
                                                        path + ": expected a whole entry"));
            }
        }
        atoms.push_back({*entry, part.count});
    }
    return atoms;
}

CommandResult runOptics(const OpticsOptions& o, const CommandContext& context) {
    Outcome<CommonInputs, Failure> inputs =
        resolveCommon(o.crystal, o.radiation, o.format, context);
    if (!inputs) {
        return CommandResult::failure(inputs.error());
    }
    const Crystal& crystal = inputs->crystal;
    const std::vector<Radiation>& radiation = inputs->radiation;
    const OutputFormat format = inputs->format;
    double units = 0;
    if (!readNumber(o.units, units) || !(units > 0)) {
        return CommandResult::failure(usageError(
            "--z '" + o.units + "': expected a positive number of formula units in the cell"));
    }
    std::vector<FormulaPart> content = crystal.content;
    if (!o.formula.empty()) {
        const Outcome<std::vector<FormulaPart>> formula = parseFormula(o.formula);
        if (!formula) {
            return CommandResult::failure(
                usageError("--formula '" + o.formula + "': " + formula.error()));
        }
        content = scaleFormula(*formula, units);
        if (crystal.structure) {
            // With a structure the formula names its content: it is taken
            // as many times as the cell holds it.
            const Outcome<double> z = formulaUnits(*formula, crystal.content);
            if (!z) {
                return CommandResult::failure(usageError(
                    "--formula '" + o.formula + "': " + z.error() + " of " + crystal.name));
            }
            content = scaleFormula(*formula, *z);
        }
    }
    if (content.empty()) {
        return CommandResult::failure(usageError(
            "no formula given: expected --formula with the atoms of one cell, as in Ga4As4"));
    }
    const Outcome<std::vector<Atoms>, Failure> atoms =
        lookUpAtoms(content, o.formula, context.atomDataPath);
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
        CellContent sums;
        bool outsideTable = false;
        for (const Atoms& a : *atoms) {
            const Dispersion d = dispersionAt(a.element, wavelength);
            outsideTable = outsideTable || d.outsideTable;
            addConstituent(sums, {a.element.symbol,
                                  a.count,
                                  a.element.electrons,
                                  a.element.mass,
                                  {d.value.f1, d.value.f2}});
        }
        const ForwardOptics f = forwardOptics(sums, crystal.cell.volume, wavelength);
        table.rows.push_back({r.wavelength, r.energy, sums.electrons, sums.dispersion.real(),
                              sums.dispersion.imag(), f.electronDensity, sums.mass, f.massDensity,
                              f.structureFactor.real(), f.structureFactor.imag(),
                              f.susceptibility.real(), f.susceptibility.imag(), f.decrement.real(),
                              f.decrement.imag(), f.criticalAngle * RAD_TO_DEG,
                              f.absorptionCoefficient * ANGSTROM_PER_CM,
                              f.attenuationLength / ANGSTROM_PER_MICROMETRE,
                              outsideTable ? Value(std::string("f' and f'' beyond their "
                                                               "energy range: end values used"))
                                           : Value()});
    }
    return renderTable(table, format);
}

CommandRun defineOptics(CLI::App& app) {
    auto options = std::make_shared<OpticsOptions>();
    addCrystalOptions(app, options->crystal);
    addRadiationOptions(app, options->radiation);
    app.add_option("--formula", options->formula,
                   "The atoms of one cell: element symbols with counts, as Ga4As4, Si8 or "
                   "\"Ga 4 As 4\" (times --z)")
        ->type_name("FORMULA");
    app.add_option("--z", options->units,
                   "Formula units in the cell: --formula GaAs --z 4 is Ga4As4 (default 1)")
        ->type_name("N");
    addFormatOption(app, options->format);
    return [options](const CommandContext& context) { return runOptics(*options, context); };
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
