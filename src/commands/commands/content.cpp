#include "commands/content.h"

#include <algorithm>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "cost/cost.h"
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
        return fileError(what + ": expected it beside the program or named by --data");
    case LookupError::NotRegularFile:
    case LookupError::TooLarge:
    case LookupError::NoElementData:
        return fileError(what + ": expected the atomic data file");
    case LookupError::UnknownElement:
        // An element the periodic table knows and the file lacks is the
        // file's fault, not the user's.
        if (!elementSymbol(symbol).empty()) {
            return fileError(what + ": expected the atomic data of every element");
        }
        return usageError(named + ": " + what + didYouMean(symbol, elementSymbols()) +
                          ": expected " + expected);
    case LookupError::BadData:
        break;
    }
    return fileError(what + ": expected a whole entry");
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

Failure fPrimeTableFailure(const UserTableRequest& table, const FPrimeError& error) {
    // A malformed table's message says what was expected there.
    return fileError(quoted("--fprime-table", table.symbol + "=" + table.path) + ": " +
                     error.message +
                     (error.fault == FPrimeFault::BadTable
                          ? std::string()
                          : ": expected a table of energy (eV), f', f'' of " + table.symbol));
}

Outcome<std::vector<ElementCount>, Failure> withFPrime(std::vector<ElementCount> atoms,
                                                       const FPrimeChoice& choice,
                                                       const std::string& atomDataPath) {
    using Result = Outcome<std::vector<ElementCount>, Failure>;
    // Weighed as a crystal's (resolveCrystal): each element's entry of another source.
    const bool fromFile = choice.source != FPrimeSource::CromerLiberman;
    if (const std::optional<Refusal> refused =
            weighFPrimeReads(fromFile ? static_cast<double>(atoms.size()) : 0,
                             static_cast<double>(choice.tables.size()))) {
        return Result::failure(usageError(refusalMessage(*refused)));
    }
    for (const UserTableRequest& table : choice.tables) {
        const bool used = std::any_of(atoms.begin(), atoms.end(), [&table](const ElementCount& a) {
            return equalIgnoringCase(a.element.symbol, table.symbol);
        });
        if (!used) {
            continue;
        }
        const Outcome<UserFPrimeTable, FPrimeError> read =
            readUserFPrimeTable(table.path, table.symbol);
        if (!read) {
            return Result::failure(fPrimeTableFailure(table, read.error()));
        }
    }
    Outcome<std::vector<ElementCount>, FPrimeError> taken =
        atomsWithFPrime(std::move(atoms), choice, atomDataPath);
    if (taken) {
        return std::move(*taken);
    }
    const FPrimeError& e = taken.error();
    const char* word = fPrimeSourceWord(choice.source);
    if (e.fault == FPrimeFault::UnknownElement) {
        return Result::failure(usageError(quoted("--fprime-source", word) + ": " + e.message +
                                          ": expected another source for it"));
    }
    return Result::failure(
        fileError(e.message + ": expected the f' f'' data of " + fPrimeSourceName(choice.source) +
                  " (" + fPrimeDataFile(choice.source) + ") beside the atomic data file"));
}

std::optional<Failure> checkFPrimeTables(const FPrimeChoice& choice,
                                         const std::vector<std::string>& symbols) {
    for (const UserTableRequest& table : choice.tables) {
        if (std::find(symbols.begin(), symbols.end(), table.symbol) == symbols.end()) {
            std::string elements;
            for (const std::string& s : symbols) {
                elements += (elements.empty() ? "" : ", ") + s;
            }
            return usageError(quoted("--fprime-table", table.symbol + "=" + table.path) + ": no " +
                              table.symbol + " here: expected a table of an element in play (" +
                              elements + ")");
        }
    }
    return std::nullopt;
}

std::optional<Failure> checkFPrimeEnergies(const std::vector<ElementCount>& atoms,
                                           const std::vector<Radiation>& radiation) {
    if (const std::optional<std::string> missing = missingFPrime(atoms, radiation)) {
        return usageError(*missing + ": expected energies within its tables, or another "
                                     "--fprime-source");
    }
    return std::nullopt;
}

Outcome<ScatteringCrystal, Failure> prepareScattering(const Crystal& crystal,
                                                      const std::vector<Radiation>& radiation,
                                                      const CommandContext& context) {
    using Result = Outcome<ScatteringCrystal, Failure>;
    std::vector<std::string> symbols;
    for (const FormulaPart& part : crystal.content) {
        symbols.push_back(part.symbol);
    }
    if (const std::optional<Failure> unused = checkFPrimeTables(crystal.fprime, symbols)) {
        return Result::failure(*unused);
    }
    // Another choice than the atomic data file's own is checked on the
    // elements' records first, so that its failures are told apart.
    if (crystal.fprime.source != FPrimeSource::CromerLiberman || !crystal.fprime.tables.empty()) {
        const Outcome<std::vector<ElementCount>, Failure> atoms =
            lookUpContent(crystal.content, crystal.name, context.atomDataPath);
        if (!atoms) {
            return Result::failure(atoms.error());
        }
        const Outcome<std::vector<ElementCount>, Failure> taken =
            withFPrime(*atoms, crystal.fprime, context.atomDataPath);
        if (!taken) {
            return Result::failure(taken.error());
        }
        if (const std::optional<Failure> missing = checkFPrimeEnergies(*taken, radiation)) {
            return Result::failure(*missing);
        }
    }
    Outcome<ScatteringCrystal> prepared = prepareCrystal(
        *crystal.structure, context.atomDataPath, radiation.front().wavelength, crystal.fprime);
    if (!prepared) {
        return Result::failure(
            fileError(prepared.error() + ": expected the atomic data of every element"));
    }
    return std::move(*prepared);
}

} // namespace xtalyx
