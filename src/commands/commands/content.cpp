#include "commands/content.h"

#include <fmt/format.h>

#include "analysis/analysis.h"

#include "elements/scattering.h"
#include "structure/structure.h"

namespace xtalyx {

Outcome<std::vector<ElementCount>, Failure> lookUpContent(const std::vector<FormulaPart>& content,
                                                          const std::string& named,
                                                          const std::string& path) {
    using Result = Outcome<std::vector<ElementCount>, Failure>;
    std::vector<ElementCount> atoms;
    for (const FormulaPart& part : content) {
        const Outcome<ElementRecord, LookupError> entry =
            lookUpElement(path, fileSymbol(part.symbol));
        if (!entry) {
            return Result::failure(elementFailure(entry.error(), part.symbol, path, named,
                                                  "an element symbol, as in Ga"));
        }
        atoms.push_back({*entry, part.count});
    }
    return atoms;
}

Failure elementFailure(LookupError error, const std::string& symbol, const std::string& path,
                       const std::string& named, const std::string& expected) {
    const std::string what = describe(error, symbol, path);
    switch (error) {
    case LookupError::CannotOpen:
        return calculationError(what + ": expected it beside the program or named by --data");
    case LookupError::NotRegularFile:
    case LookupError::TooLarge:
    case LookupError::NoElementData:
        return calculationError(what + ": expected the atomic data file");
    case LookupError::UnknownElement:
        // An element the periodic table knows and the file lacks is the
        // file's fault, not the user's.
        if (!elementSymbol(symbol).empty()) {
            return calculationError(what + ": expected the atomic data of every element");
        }
        return usageError(named + ": " + what + didYouMean(symbol, elementSymbols()) +
                          ": expected " + expected);
    case LookupError::BadData:
        break;
    }
    return calculationError(what + ": expected a whole entry");
}

void addContentOptions(CLI::App& app, ContentOptions& options) {
    app.add_option("--formula", options.formula,
                   "The atoms of one cell: element symbols with counts, as Ga4As4, Si8 or "
                   "\"Ga 4 As 4\" (times --z); with --density a material's formula")
        ->type_name("FORMULA");
    app.add_option("--z", options.units,
                   "Formula units in the cell: --formula GaAs --z 4 is Ga4As4 (default 1)")
        ->type_name("N");
}

Outcome<std::vector<ElementCount>, Failure> resolveContent(const ContentOptions& options,
                                                           const Crystal& crystal,
                                                           const std::string& atomDataPath) {
    using Result = Outcome<std::vector<ElementCount>, Failure>;
    double units = 0;
    if (!readNumber(options.units, units) || !(units > 0)) {
        return Result::failure(
            usageError(quoted("--z", options.units) +
                       ": expected a positive number of formula units in the cell"));
    }
    std::vector<FormulaPart> content = crystal.content;
    if (!options.formula.empty()) {
        const Outcome<std::vector<FormulaPart>> formula = parseFormula(options.formula);
        if (!formula) {
            return Result::failure(
                usageError(quoted("--formula", options.formula) + ": " + formula.error()));
        }
        content = scaleFormula(*formula, units);
        if (crystal.structure) {
            // With a structure the formula names its content: it is taken
            // as many times as the cell holds it.
            const Outcome<double> z = formulaUnits(*formula, crystal.content);
            if (!z) {
                return Result::failure(usageError(quoted("--formula", options.formula) + ": " +
                                                  z.error() + " of " + crystal.name));
            }
            content = scaleFormula(*formula, *z);
        }
    }
    if (content.empty()) {
        return Result::failure(usageError(
            "no formula given: expected --formula with the atoms of one cell, as in Ga4As4"));
    }
    Outcome<std::vector<ElementCount>, Failure> atoms =
        lookUpContent(content, quoted("--formula", options.formula), atomDataPath);
    if (atoms && crystal.structure) {
        // An ion's forward scattering is Z - q: the charges of the structure's
        // atoms, shared by the element's atoms, as in its structure factors.
        // Where the cell's atoms were only counted, each site stands for its
        // multiplicity of them.
        const Structure& structure = *crystal.structure;
        const bool expanded = !structure.cellAtoms.empty();
        for (ElementCount& a : *atoms) {
            double charge = 0, count = 0;
            for (const Site& atom : expanded ? structure.cellAtoms : structure.sites) {
                if (fileSymbol(atom.element) == a.element.symbol) {
                    const double n = atom.occupancy * (expanded ? 1 : atom.multiplicity);
                    charge += atom.charge * n;
                    count += n;
                }
            }
            if (count > 0) {
                a.element.electrons -= charge / count;
            }
        }
    }
    return atoms;
}

std::optional<Failure> outsideDispersionData(const std::vector<const ElementRecord*>& elements,
                                             const std::vector<Radiation>& radiation) {
    const std::optional<BeyondDispersionData> beyond = beyondDispersionData(elements, radiation);
    if (!beyond) {
        return std::nullopt;
    }
    return usageError(fmt::format(
        "a photon energy of {:.6g} eV lies outside the f' f'' data of {}, {:.6g} to {:.6g} eV: "
        "expected energies within them (--energy, --line or --wavelength)",
        beyond->energy, beyond->element, beyond->lowest, beyond->highest));
}

std::optional<Failure> outsideDispersionData(const std::vector<ElementCount>& atoms,
                                             const std::vector<Radiation>& radiation) {
    std::vector<const ElementRecord*> elements;
    for (const ElementCount& a : atoms) {
        elements.push_back(&a.element);
    }
    return outsideDispersionData(elements, radiation);
}

std::optional<Failure> outsideDispersionData(const ScatteringCrystal& crystal,
                                             const std::vector<Radiation>& radiation) {
    std::vector<const ElementRecord*> elements;
    for (const AtomType& type : crystal.contents.types) {
        elements.push_back(&type.element);
    }
    return outsideDispersionData(elements, radiation);
}

std::optional<Failure> decrementFailure(const ForwardOptics& optics, const std::string& name,
                                        double energy) {
    const double delta = optics.decrement.real();
    if (delta < 1) {
        return std::nullopt;
    }
    return usageError(fmt::format(
        "{} at {:.6g} eV: delta = {:.4g}, not below 1 (a refractive index of zero or less, a "
        "critical angle past sqrt 2 rad): the optics of X-rays, which rest on delta << 1, do "
        "not hold: expected a material and energy where delta is small",
        name, energy, delta));
}

} // namespace xtalyx
