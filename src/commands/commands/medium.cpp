#include "commands/medium.h"

#include <cmath>

#include "structure/structure.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// A formula of element symbols as the periodic table writes them; empty when the
// word is none.
std::vector<FormulaPart> elementFormula(const std::string& word) {
    const Outcome<std::vector<FormulaPart>> formula = parseFormula(word);
    if (!formula || formula->empty()) {
        return {};
    }
    for (const FormulaPart& part : *formula) {
        if (elementSymbol(part.symbol) != part.symbol) {
            return {};
        }
    }
    return *formula;
}

bool sameFormula(const std::vector<FormulaPart>& a, const std::vector<FormulaPart>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].symbol != b[i].symbol || a[i].count != b[i].count) {
            return false;
        }
    }
    return true;
}

bool namedExactly(const Material& m, const std::string& word) {
    if (m.name == word) {
        return true;
    }
    for (const std::string& alias : m.aliases) {
        if (alias == word) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isElementFormula(const std::string& word) {
    return !elementFormula(word).empty();
}

Outcome<MaterialLibrary, Failure> loadMaterialLibrary(const CommandContext& context) {
    Outcome<MaterialLibrary, MaterialError> library = readMaterialLibrary(context.materialsPath);
    if (library) {
        return std::move(*library);
    }
    const MaterialError& e = library.error();
    const std::string expected = e.fault == MaterialFault::CannotOpen
                                     ? "the materials library beside the program"
                                     : "the materials library as installed with the program";
    return Outcome<MaterialLibrary, Failure>::failure(fileError(withExpected(e.message, expected)));
}

Outcome<AttenuationTable, Failure> loadAttenuationTable(const CommandContext& context,
                                                        const std::vector<std::string>& symbols) {
    Outcome<AttenuationTable, AttenuationError> table =
        readAttenuationTable(context.attenuationPath, symbols);
    if (table) {
        return std::move(*table);
    }
    const AttenuationError& e = table.error();
    const std::string expected = e.fault == AttenuationFault::CannotOpen
                                     ? "the attenuation data file beside the program"
                                     : "the attenuation data file as installed with the program";
    return Outcome<AttenuationTable, Failure>::failure(
        fileError(withExpected(e.message, expected)));
}

Outcome<MaterialDefinition, std::string> materialOfWord(const MaterialLibrary* library,
                                                        const std::string& word,
                                                        std::optional<double> density,
                                                        const std::string& densityHint) {
    using Result = Outcome<MaterialDefinition, std::string>;
    const std::vector<FormulaPart> formula = elementFormula(word);
    if (library != nullptr) {
        const Outcome<Material, MaterialError> found = findMaterial(*library, word);
        // The library is looked up regardless of case, but a formula typed in its
        // own case stays that formula: CO is carbon monoxide, not Co.
        if (found && (formula.empty() || namedExactly(*found, word) ||
                      sameFormula(formula, found->formula))) {
            return MaterialDefinition{found->name, found->formula,
                                      density.value_or(found->density)};
        }
    }
    if (formula.empty()) {
        return Result::failure(
            "not a material of the library (xtalyx materials) nor a formula of element "
            "symbols: expected a library name, or a formula " +
            densityHint);
    }
    if (!density) {
        return Result::failure(
            "not a material of the library (xtalyx materials): expected a library name, or "
            "the formula " +
            densityHint);
    }
    return MaterialDefinition{word, formula, *density};
}

void addMaterialOptions(CLI::App& app, MaterialOptions& options) {
    app.add_option("--material", options.material,
                   "A material without a cell: a name of the materials library (xtalyx "
                   "materials) with its density, or a formula with --density")
        ->type_name("NAME");
    app.add_option("--density", options.density,
                   "The material's density with its unit, g/cm3 or kg/m3 (a bare number is "
                   "refused): with --material FORMULA or --formula, or instead of the library's")
        ->type_name("RHO");
}

Outcome<Medium, Failure> lookUpMaterial(const MaterialDefinition& material,
                                        const std::string& named, const CommandContext& context,
                                        const FPrimeChoice& fprime) {
    Outcome<std::vector<ElementCount>, Failure> atoms =
        lookUpContent(material.formula, named, context.atomDataPath);
    if (atoms) {
        atoms = withFPrime(std::move(*atoms), fprime, context.atomDataPath);
    }
    if (!atoms) {
        return Outcome<Medium, Failure>::failure(atoms.error());
    }
    return mediumOfMaterial(material, std::move(*atoms));
}

namespace {

Outcome<Medium, Failure> mediumOfOptions(const CrystalOptions& crystal,
                                         const ContentOptions& content,
                                         const MaterialOptions& material,
                                         const FPrimeChoice& fprime, const CommandContext& context);

} // namespace

Outcome<Medium, Failure> resolveMedium(const CrystalOptions& crystal, const ContentOptions& content,
                                       const MaterialOptions& material,
                                       const CommandContext& context) {
    using Result = Outcome<Medium, Failure>;
    const Outcome<FPrimeChoice, Failure> fprime = resolveFPrimeChoice(crystal.fprime);
    if (!fprime) {
        return Result::failure(fprime.error());
    }
    Outcome<Medium, Failure> medium = mediumOfOptions(crystal, content, material, *fprime, context);
    if (!medium) {
        return medium;
    }
    std::vector<std::string> symbols;
    for (const FormulaPart& part : medium->formula) {
        symbols.push_back(part.symbol);
    }
    if (const std::optional<Failure> unused = checkFPrimeTables(*fprime, symbols)) {
        return Result::failure(*unused);
    }
    return medium;
}

namespace {

Outcome<Medium, Failure> mediumOfOptions(const CrystalOptions& crystal,
                                         const ContentOptions& content,
                                         const MaterialOptions& material,
                                         const FPrimeChoice& fprime,
                                         const CommandContext& context) {
    using Result = Outcome<Medium, Failure>;
    const bool crystalGiven = xtalyx::crystalGiven(crystal, context);
    const bool materialGiven = !material.material.empty() || !material.density.empty();
    if (materialGiven) {
        if (crystalGiven) {
            return Result::failure(
                usageError("--material and --density give a material without a cell, --crystal, "
                           "--cif and --cell a crystal: expected one of them"));
        }
        if (!crystal.temperature.empty()) {
            return Result::failure(usageError(
                "--temperature takes a crystal's cell to a temperature, and a material by its "
                "density has none: expected --crystal, --cif or --cell with it"));
        }
        if (!material.material.empty() && !content.formula.empty()) {
            return Result::failure(usageError(
                "--material and --formula each give the material: expected one of them"));
        }
        double units = 0;
        if (!readNumber(content.units, units) || units != 1) {
            return Result::failure(usageError(
                quoted("--z", content.units) +
                ": a material by formula and density has no cell: expected --z with --cell"));
        }
        std::optional<double> density;
        if (!material.density.empty()) {
            const Outcome<double, Failure> rho =
                optionQuantity("--density", material.density, fields::DENSITY);
            if (!rho) {
                return Result::failure(rho.error());
            }
            density = *rho;
        }
        if (!content.formula.empty()) {
            const Outcome<std::vector<FormulaPart>> formula = parseFormula(content.formula);
            if (!formula) {
                return Result::failure(
                    usageError(quoted("--formula", content.formula) + ": " + formula.error()));
            }
            const std::string named = quoted("--formula", content.formula);
            return lookUpMaterial({content.formula, *formula, *density}, named, context, fprime);
        }
        if (material.material.empty()) {
            return Result::failure(
                usageError(quoted("--density", material.density) +
                           " without a material: expected --material or --formula with it"));
        }
        const Outcome<MaterialLibrary, Failure> library = loadMaterialLibrary(context);
        if (!library) {
            return Result::failure(library.error());
        }
        const std::string named = quoted("--material", material.material);
        const Outcome<MaterialDefinition, std::string> definition =
            materialOfWord(&*library, trimmed(material.material), density,
                           "with --density, as in --material C3H6O --density 0.79g/cm3");
        if (!definition) {
            return Result::failure(usageError(named + ": " + definition.error()));
        }
        return lookUpMaterial(*definition, named, context, fprime);
    }
    if (!crystalGiven) {
        if (!content.formula.empty()) {
            return Result::failure(usageError(
                quoted("--formula", content.formula) +
                " without a cell or a density: expected --cell with it for the atoms of one "
                "cell, or --density for a material, as in --density 1g/cm3"));
        }
        return Result::failure(
            usageError("no material given: expected --material NAME (xtalyx materials), "
                       "--formula with --density, or a crystal by --crystal, --cif or --cell"));
    }
    const Outcome<Crystal, Failure> c = resolveCrystal(crystal, context);
    if (!c) {
        return Result::failure(c.error());
    }
    Outcome<std::vector<ElementCount>, Failure> atoms =
        resolveContent(content, *c, context.atomDataPath);
    if (atoms) {
        atoms = withFPrime(std::move(*atoms), fprime, context.atomDataPath);
    }
    if (!atoms) {
        return Result::failure(atoms.error());
    }
    Medium medium;
    medium.name = content.formula.empty() ? c->name : content.formula;
    medium.atoms = *atoms;
    for (const ElementCount& a : *atoms) {
        medium.formula.push_back({elementSymbol(a.element.symbol), a.count});
    }
    medium.volume = c->cell.volume;
    medium.cellNote = c->cellNote;
    return medium;
}

} // namespace

std::optional<Failure> opticsFailure(const Medium& medium,
                                     const std::vector<Radiation>& radiation) {
    for (const Radiation& r : radiation) {
        if (std::optional<Failure> wrong =
                decrementFailure(mediumAt(medium, r).optics, medium.name, r.energy)) {
            return wrong;
        }
    }
    return std::nullopt;
}

std::string mediumNote(const MediumAt& at, const Medium& medium) {
    std::string note = dataNote(at.data, medium.cellNote);
    // What does not exist here is no number in the rows: say why.
    const auto add = [&note](const char* why) {
        note += (note.empty() ? "" : "; ") + std::string(why);
    };
    if (!(at.optics.absorptionCoefficient > 0)) {
        add("no photoabsorption (f'' = 0 here): no absorption length");
    }
    if (!(at.optics.decrement.real() > 0)) {
        add("delta <= 0: no total external reflection, no critical angle");
    }
    return note;
}

Outcome<OpticsRequest, Failure> resolveMediumInputs(const CrystalOptions& crystal,
                                                    const ContentOptions& content,
                                                    const MaterialOptions& material,
                                                    const RadiationOptions& radiation,
                                                    const CommandContext& context) {
    using Result = Outcome<OpticsRequest, Failure>;
    Outcome<Medium, Failure> medium = resolveMedium(crystal, content, material, context);
    if (!medium) {
        return Result::failure(medium.error());
    }
    Outcome<std::vector<Radiation>, Failure> radiations = resolveRadiation(radiation);
    if (!radiations) {
        return Result::failure(radiations.error());
    }
    if (const std::optional<Failure> missing = checkFPrimeEnergies(medium->atoms, *radiations)) {
        return Result::failure(*missing);
    }
    if (const std::optional<Failure> outside = outsideDispersionData(medium->atoms, *radiations)) {
        return Result::failure(*outside);
    }
    if (const std::optional<Failure> wrong = opticsFailure(*medium, *radiations)) {
        return Result::failure(*wrong);
    }
    Outcome<AttenuationTable, Failure> attenuation =
        loadAttenuationTable(context, symbolsOf(medium->formula));
    if (!attenuation) {
        return Result::failure(attenuation.error());
    }
    return OpticsRequest{std::move(*medium), std::move(*radiations), std::move(*attenuation)};
}

Outcome<std::optional<Attenuation>, Failure>
totalAttenuationOf(const AttenuationTable& table, const std::vector<FormulaPart>& formula,
                   double density, double energy) {
    Outcome<std::optional<Attenuation>, std::string> a =
        totalAttenuation(table, formula, density, energy);
    if (a) {
        return *a;
    }
    return Outcome<std::optional<Attenuation>, Failure>::failure(attenuationFailure(a.error()));
}

std::string opticsNote(const OpticsRow& row, const Medium& medium) {
    std::string note = mediumNote(row.at, medium);
    if (!row.total) {
        note += (note.empty() ? "" : "; ") + std::string(BEYOND_ATTENUATION_NOTE);
    } else if (!std::isfinite(row.total->attenuationLengthCm * ANGSTROM_PER_CM)) {
        note += (note.empty() ? "" : "; ") +
                std::string("no attenuation length: beyond what a number holds");
    }
    return note;
}

Failure attenuationFailure(const std::string& message) {
    return fileError(withExpected(message, "the attenuation data of every element"));
}

} // namespace xtalyx
