#include "commands/options.h"

#include "analysis/analysis.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "cost/cost.h"
#include "emission/emission.h"
#include "quantity/range.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "text/text.h"
#include "thermal/expansion.h"
#include "thermal/thermal.h"
#include "units/units.h"

namespace xtalyx {

namespace {

const CrystalSystem ALL_SYSTEMS[] = {CrystalSystem::Cubic,        CrystalSystem::Tetragonal,
                                     CrystalSystem::Orthorhombic, CrystalSystem::Hexagonal,
                                     CrystalSystem::Monoclinic,   CrystalSystem::Trigonal,
                                     CrystalSystem::Triclinic};
const char* const SYSTEM_WORDS[] = {"cubic",      "tetragonal", "orthorhombic", "hexagonal",
                                    "monoclinic", "trigonal",   "triclinic"};

// "a,c" for a hexagonal cell: the names the lattice dialogue asks for.
std::string freeNames(CrystalSystem system) {
    std::string names;
    for (int i = 0; i < freeParameterCount(system); ++i) {
        names += (i > 0 ? "," : "") + std::string(freeParameterName(system, i));
    }
    return names;
}

std::string systemWord(CrystalSystem system) {
    return SYSTEM_WORDS[static_cast<int>(system)];
}

} // namespace

std::optional<Failure> checkRowCount(double rows, const std::string& what,
                                     const std::string& narrower) {
    if (const std::optional<Refusal> refused = weighTable(rows, 0, what, narrower)) {
        return usageError(refusalMessage(*refused));
    }
    return std::nullopt;
}

Outcome<double, Failure> optionQuantity(const std::string& option, const std::string& text,
                                        const QuantityField& field) {
    const Outcome<double, QuantityFailure> x = readQuantity(text, field);
    if (!x) {
        return Outcome<double, Failure>::failure(usageError(option + " " + x.error().message));
    }
    return *x;
}

Outcome<std::vector<double>, Failure>
optionQuantities(const std::string& option, const std::string& text, const QuantityField& field) {
    const Outcome<std::vector<double>, QuantityFailure> x = readQuantityList(text, field);
    if (!x) {
        return Outcome<std::vector<double>, Failure>::failure(
            usageError(option + " " + x.error().message));
    }
    return *x;
}

// --- The crystal -----------------------------------------------------------

void addFPrimeOptions(CLI::App& app, FPrimeOptions& options) {
    app.add_option("--fprime-source", options.source,
                   "Where f' and f'' come from: cl (Cromer-Liberman, the default), chantler, "
                   "kissel or henke (up to 30 keV)")
        ->type_name("NAME");
    app.add_option("--fprime-table", options.tables,
                   "A table of energy (eV), f', f'' of one element, as Cu=cu.dat, used within its "
                   "energies (the source's values beyond them); once for each element")
        ->type_name("EL=FILE")
        ->allow_extra_args(false);
}

Outcome<FPrimeChoice, Failure> resolveFPrimeChoice(const FPrimeOptions& options) {
    using Result = Outcome<FPrimeChoice, Failure>;
    FPrimeChoice choice;
    if (!options.source.empty()) {
        const std::optional<FPrimeSource> source = fPrimeSourceOfWord(trimmed(options.source));
        if (!source) {
            std::vector<std::string> words;
            for (const FPrimeSource s : FPRIME_SOURCES) {
                words.push_back(fPrimeSourceWord(s));
            }
            return Result::failure(
                usageError(quoted("--fprime-source", options.source) +
                           didYouMean(lowerCase(trimmed(options.source)), words) +
                           ": expected cl (Cromer-Liberman), chantler, kissel or henke"));
        }
        choice.source = *source;
    }
    for (const std::string& text : options.tables) {
        const std::string::size_type equals = text.find('=');
        const std::string word = trimmed(text.substr(0, equals));
        const std::string symbol = elementSymbol(word);
        if (equals == std::string::npos || trimmed(text.substr(equals + 1)).empty()) {
            return Result::failure(usageError(quoted("--fprime-table", text) +
                                              ": expected an element and its file, as in "
                                              "Cu=cu.dat"));
        }
        if (symbol.empty()) {
            return Result::failure(usageError(quoted("--fprime-table", text) + ": '" + word +
                                              "' is no element" +
                                              didYouMean(word, elementSymbols()) +
                                              ": expected an element symbol, as in Cu=cu.dat"));
        }
        for (const UserTableRequest& other : choice.tables) {
            if (other.symbol == symbol) {
                return Result::failure(usageError(quoted("--fprime-table", text) + ": " + symbol +
                                                  " has a table already (" + other.path +
                                                  "): expected one table for each element"));
            }
        }
        choice.tables.push_back({symbol, trimmed(text.substr(equals + 1))});
    }
    return choice;
}

void addCrystalOptions(CLI::App& app, CrystalOptions& options, CrystalUse use) {
    std::string order;
    for (CrystalSystem system : ALL_SYSTEMS) {
        order += (order.empty() ? "" : "; ") + systemWord(system) + " " + freeNames(system);
    }
    app.add_option("--cell", options.cell,
                   "The cell: its free parameters, comma-separated, in the order the dialogue "
                   "asks them (" +
                       order + "); lengths in A and angles in degrees unless a unit follows")
        ->type_name("LIST");
    app.add_option("--system", options.system,
                   "Crystal system: cubic (default), tetragonal, orthorhombic, hexagonal, "
                   "monoclinic, trigonal (rhombohedral axes) or triclinic")
        ->type_name("NAME");
    app.add_option("--crystal", options.crystal,
                   "A crystal of the library by name (see xtalyx crystals), e.g. Si, GaAs, "
                   "sapphire")
        ->type_name("NAME");
    app.add_option("--cif", options.cif, "A crystal structure from a CIF file")->type_name("FILE");
    app.add_option("--unique-axis", options.uniqueAxis,
                   "The unique axis of a monoclinic --cell: c (default, as the dialogue asks: the "
                   "fourth number is gamma) or b (it is beta, as CIF files and most tables give "
                   "it); or name the angle in --cell, as in 5,6,7,beta=100")
        ->type_name("b|c");
    app.add_option("--temperature", options.temperature,
                   "The crystal's temperature with its unit, K or C, as 80K or 22.5C: a library "
                   "crystal's cell by its thermal-expansion fit (xtalyx crystals lists them), "
                   "its B by the Debye model; a CIF's or --cell's cell as given")
        ->type_name("T");
    if (use == CrystalUse::Cell) {
        return;
    }
    addFPrimeOptions(app, options.fprime);
    if (use == CrystalUse::Medium) {
        return;
    }
    app.add_option("--debye-temperature", options.debyeTemperature,
                   "With --temperature, every atom's B from the Debye model with this Debye "
                   "temperature, as 645K")
        ->type_name("T");
    app.add_flag("--scale-displacements", options.scaleDisplacements,
                 "With --temperature, a CIF's own B scaled by the Debye model from the "
                 "temperature the file states (by default they stay its measurement)");
}

namespace {

// The structure is moved into the crystal: a cell of 500,000 atoms is not copied.
template <typename E>
Outcome<Crystal, Failure> crystalOf(Outcome<Structure, E> structure, int status) {
    using Result = Outcome<Crystal, Failure>;
    if (!structure) {
        // A structure beyond the cost model's limits is a request to narrow; a
        // file that cannot be read or used fails the run; a name the library
        // lacks is the user's slip.
        std::string message;
        if constexpr (std::is_same_v<E, StructureFailure>) {
            if (structure.error().refused) {
                return Result::failure(usageError(structure.error().message));
            }
            message = structure.error().message;
        } else {
            message = structure.error();
        }
        return Result::failure(status == STATUS_FAILED ? fileError(std::move(message))
                                                       : Failure{status, std::move(message)});
    }
    Outcome<Crystal> crystal = crystalOfStructure(std::move(*structure));
    if (!crystal) {
        return Result::failure(fileError(crystal.error()));
    }
    return std::move(*crystal);
}

} // namespace

bool crystalGiven(const CrystalOptions& options, const CommandContext& context) {
    return !options.crystal.empty() || !options.cif.empty() || !options.cell.empty() ||
           context.crystal != nullptr;
}

namespace {

Outcome<Crystal, Failure> crystalOfOptions(const CrystalOptions& options,
                                           const CommandContext& context);

// --temperature, --debye-temperature and --scale-displacements as a request; none
// without --temperature.
Outcome<std::optional<TemperatureRequest>, Failure>
temperatureRequestOf(const CrystalOptions& options) {
    using Result = Outcome<std::optional<TemperatureRequest>, Failure>;
    if (options.temperature.empty()) {
        if (!options.debyeTemperature.empty() || options.scaleDisplacements) {
            return Result::failure(
                usageError(std::string(options.debyeTemperature.empty() ? "--scale-displacements"
                                                                        : "--debye-temperature") +
                           " sets B at the crystal's temperature: expected --temperature with it"));
        }
        return std::optional<TemperatureRequest>();
    }
    if (options.scaleDisplacements && options.cif.empty()) {
        return Result::failure(usageError(
            "--scale-displacements scales a CIF's own B: expected it with --cif (a library "
            "crystal's B follow the temperature already)"));
    }
    TemperatureRequest request;
    const Outcome<double, Failure> t =
        optionQuantity("--temperature", options.temperature, fields::TEMPERATURE);
    if (!t) {
        return Result::failure(t.error());
    }
    request.temperature = *t;
    if (!options.debyeTemperature.empty()) {
        const Outcome<double, Failure> theta =
            optionQuantity("--debye-temperature", options.debyeTemperature, fields::TEMPERATURE);
        if (!theta) {
            return Result::failure(theta.error());
        }
        request.debyeTemperature = *theta;
    }
    request.scaleFileDisplacements = options.scaleDisplacements;
    // Above 0 K by the field; the upper bounds are the model's.
    if (!(request.temperature <= MOST_TEMPERATURE)) {
        return Result::failure(
            usageError(quoted("--temperature", options.temperature) +
                       fmt::format(": expected a temperature above 0 K and at most {:g} K",
                                   MOST_TEMPERATURE)));
    }
    if (request.debyeTemperature && !(*request.debyeTemperature <= MOST_DEBYE_TEMPERATURE)) {
        return Result::failure(
            usageError(quoted("--debye-temperature", options.debyeTemperature) +
                       fmt::format(": expected a Debye temperature above 0 K and at most {:g} K",
                                   MOST_DEBYE_TEMPERATURE)));
    }
    return std::optional<TemperatureRequest>(request);
}

} // namespace

Outcome<Crystal, Failure> resolveCrystal(const CrystalOptions& options,
                                         const CommandContext& context) {
    using Result = Outcome<Crystal, Failure>;
    const Outcome<std::optional<TemperatureRequest>, Failure> temperature =
        temperatureRequestOf(options);
    if (!temperature) {
        return Result::failure(temperature.error());
    }
    const Outcome<FPrimeChoice, Failure> fprime = resolveFPrimeChoice(options.fprime);
    if (!fprime) {
        return Result::failure(fprime.error());
    }
    Outcome<Crystal, Failure> crystal = crystalOfOptions(options, context);
    if (!crystal) {
        return crystal;
    }
    crystal->fprime = *fprime;
    // The f' f'' of another source read for each element of the cell.
    const bool fromFile = fprime->source != FPrimeSource::CromerLiberman;
    if (const std::optional<Refusal> refused =
            weighFPrimeReads(fromFile ? static_cast<double>(crystal->content.size()) : 0,
                             static_cast<double>(fprime->tables.size()))) {
        return Result::failure(usageError(refusalMessage(*refused)));
    }
    if (!*temperature) {
        return crystal;
    }
    // Only a library crystal takes a fit.
    ExpansionTable fits;
    if (crystal->structure && !crystal->structure->libraryEntry.empty()) {
        Outcome<ExpansionTable> read = readExpansionTable(context.thermalPath);
        if (!read) {
            return Result::failure(fileError(
                read.error() + ": expected the thermal-expansion fits (thermal.dat) beside the "
                               "program"));
        }
        fits = std::move(*read);
    }
    if (crystal->structure) {
        const double work =
            static_cast<double>(temperatureWork(*crystal->structure, fits, **temperature));
        if (const std::optional<Refusal> refused =
                weighTemperature(work, static_cast<double>(crystal->structure->sites.size()))) {
            return Result::failure(usageError(refusalMessage(*refused)));
        }
    }
    const bool bare = !crystal->structure;
    const std::string entry = bare ? std::string() : crystal->structure->libraryEntry;
    Outcome<Crystal> at = crystalAtTemperature(std::move(*crystal), fits, **temperature);
    if (!at) {
        // What would do instead: a temperature the crystal's fits cover, another crystal
        // (a library crystal without a fit), or the model's B (a file that states no
        // temperature of its B).
        std::string expected;
        if (!entry.empty()) {
            expected = findExpansion(fits, entry, 'a') != nullptr ||
                               findExpansion(fits, entry, 'c') != nullptr
                           ? ": expected a temperature within the fit"
                           : ": expected a crystal with a fit (xtalyx crystals lists them), or "
                             "its cell at that temperature by --cell";
        } else if (bare) {
            expected = ": expected --crystal or --cif for B at a temperature";
        } else if (options.scaleDisplacements && options.debyeTemperature.empty()) {
            expected = ": expected --debye-temperature instead";
        }
        return Result::failure(usageError(quoted("--temperature", options.temperature) + ": " +
                                          at.error() + expected));
    }
    return std::move(*at);
}

namespace {

Outcome<Crystal, Failure> crystalOfOptions(const CrystalOptions& options,
                                           const CommandContext& context) {
    using Result = Outcome<Crystal, Failure>;
    // The caller's crystal, made before at its reference temperature: the
    // temperature and the f' f'' source still follow the options.
    if (context.crystal != nullptr) {
        return *context.crystal;
    }
    const int sources = !options.crystal.empty() + !options.cif.empty() + !options.cell.empty();
    if (sources > 1) {
        return Result::failure(
            usageError("--crystal, --cif and --cell each give the crystal: expected one of them"));
    }
    if (!options.crystal.empty()) {
        // A library that cannot be read is the installation's fault.
        const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(context.crystalLibrary);
        if (!library) {
            return Result::failure(fileError(
                library.error() + ": expected the crystal library beside the program or named "
                                  "by --crystals"));
        }
        const Outcome<LibraryEntry> entry = findEntry(*library, options.crystal);
        if (!entry) {
            return Result::failure(usageError(quoted("--crystal", options.crystal) + ": " +
                                              entry.error() +
                                              ": expected a name of the crystal library "
                                              "(xtalyx crystals)"));
        }
        // A file of the library that cannot be read or used is a data fault.
        Outcome<Structure> structure = loadEntry(context.crystalLibrary, *entry);
        if (!structure) {
            return Result::failure(fileError(
                structure.error() + ": expected the crystal library's file of " + entry->name));
        }
        return crystalOf(std::move(structure), STATUS_FAILED);
    }
    if (!options.cif.empty()) {
        // An unreadable or unusable file is a failure, not a usage error.
        return crystalOf(readCifFile(options.cif, options.atoms), STATUS_FAILED);
    }
    CrystalSystem system = CrystalSystem::Cubic;
    if (!crystalSystemFromName(options.system, system)) {
        return Result::failure(usageError(quoted("--system", options.system) +
                                          ": expected cubic, tetragonal, orthorhombic, "
                                          "hexagonal, monoclinic, trigonal or triclinic"));
    }
    const int count = freeParameterCount(system);
    const std::string expected = "expected " + std::to_string(count) +
                                 (count == 1 ? " number (" : " numbers (") + freeNames(system) +
                                 ") for " + (system == CrystalSystem::Orthorhombic ? "an " : "a ") +
                                 systemWord(system) + " cell, in A and degrees";
    if (options.cell.empty()) {
        return Result::failure(usageError("no crystal given: expected --crystal NAME, --cif FILE "
                                          "or --cell with the free cell parameters (" +
                                          systemWord(system) + ": " + freeNames(system) +
                                          "; --system for another system)"));
    }
    std::vector<std::string> words = split(options.cell, ',');
    double free[6] = {};
    if (static_cast<int>(words.size()) != freeParameterCount(system)) {
        return Result::failure(usageError(quoted("--cell", options.cell) + ": " + expected));
    }
    // A monoclinic cell's angle: gamma (c unique) unless b is the unique axis,
    // by --unique-axis or by the angle's name.
    std::string uniqueAxis = lowerCase(options.uniqueAxis);
    if (!uniqueAxis.empty() && uniqueAxis != "b" && uniqueAxis != "c") {
        return Result::failure(
            usageError(quoted("--unique-axis", options.uniqueAxis) + ": expected b or c"));
    }
    if (system == CrystalSystem::Monoclinic) {
        std::string& angle = words.back();
        const std::string::size_type equals = angle.find('=');
        if (equals != std::string::npos) {
            const std::string name = lowerCase(trimmed(angle.substr(0, equals)));
            const std::string axis = name == "beta" ? "b" : name == "gamma" ? "c" : "";
            if (axis.empty() || (!uniqueAxis.empty() && axis != uniqueAxis)) {
                return Result::failure(usageError(
                    quoted("--cell", options.cell) +
                    ": expected the monoclinic angle as beta=... (b unique) or gamma=... (c "
                    "unique)" +
                    (uniqueAxis.empty() ? "" : ", as --unique-axis " + uniqueAxis + " says")));
            }
            uniqueAxis = axis;
            angle = angle.substr(equals + 1);
        }
    } else if (!uniqueAxis.empty()) {
        return Result::failure(usageError(quoted("--unique-axis", options.uniqueAxis) +
                                          ": expected it with a monoclinic --cell only"));
    }
    // Lengths in Angstrom and angles in degrees unless a unit follows.
    for (std::size_t i = 0; i < words.size(); ++i) {
        // a, b and c are lengths; alpha, beta and gamma angles.
        const bool length = freeParameterName(system, static_cast<int>(i))[1] == '\0';
        const Outcome<double, QuantityProblem> x =
            length ? readQuantityValue(words[i], Dimension::Length, "A", "A")
                   : readQuantityValue(words[i], Dimension::Angle, "deg", "deg");
        if (!x) {
            return Result::failure(usageError(quoted("--cell", options.cell) + ": " + expected));
        }
        free[i] = *x;
    }
    CellParameters parameters = parametersFromFree(system, free);
    std::string cellNote;
    if (system == CrystalSystem::Monoclinic) {
        char angle[32];
        std::snprintf(angle, sizeof angle, "%g", free[3]);
        if (uniqueAxis == "b") {
            parameters.beta = free[3];
            parameters.gamma = 90;
            cellNote = std::string("monoclinic, b unique: beta = ") + angle + " deg";
        } else {
            cellNote = std::string("monoclinic, c unique: gamma = ") + angle + " deg";
        }
    }
    const std::string wrong = checkCell(parameters);
    if (!wrong.empty()) {
        return Result::failure(
            usageError(quoted("--cell", options.cell) + ": " + wrong + ": expected a real cell"));
    }
    Outcome<Cell> cell = makeCell(system, parameters);
    if (!cell) {
        return Result::failure(usageError(quoted("--cell", options.cell) + ": " + cell.error() +
                                          ": expected a real cell"));
    }
    Crystal crystal;
    crystal.name = "cell";
    crystal.cell = std::move(*cell);
    crystal.cellNote = cellNote;
    return crystal;
}

} // namespace

// --- The radiation ---------------------------------------------------------

void addRadiationOptions(CLI::App& app, RadiationOptions& options) {
    std::vector<char>& order = options.order;
    app.add_option("--line", options.line,
                   "Emission line(s) by name, comma-separated, as in Cu-Kalfa1 or Cu-Ka1 (see "
                   "xtalyx lines)")
        ->type_name("NAME")
        ->trigger_on_parse()
        ->each([&order](const std::string&) { order.push_back('l'); });
    app.add_option("--wavelength", options.wavelength,
                   "Wavelength(s): a value (a bare number in A, or with its unit, as 0.15406nm), "
                   "a comma-separated list, or start:stop:step (the stop included)")
        ->type_name("A")
        ->trigger_on_parse()
        ->each([&order](const std::string&) { order.push_back('w'); });
    app.add_option("--energy", options.energy,
                   "Photon energy with its unit, keV or eV (a bare number is refused): 8.048keV, "
                   "8048eV, a list, or start:stop:step as 5keV:30keV:0.5keV or 5:30:0.5keV; "
                   "--line, --wavelength and --energy may be given together")
        ->type_name("E")
        ->trigger_on_parse()
        ->each([&order](const std::string&) { order.push_back('e'); });
}

namespace {

Outcome<std::vector<Radiation>, Failure> linesOf(const std::string& text) {
    using Result = Outcome<std::vector<Radiation>, Failure>;
    std::vector<Radiation> radiation;
    for (const std::string& word : split(text, ',')) {
        const int row = findEmissionLineByAnySpelling(trimmed(word));
        if (row < 0) {
            const std::vector<std::string> names(
                WavelengthTable::names, WavelengthTable::names + WavelengthTable::ROW_COUNT);
            return Result::failure(
                usageError(quoted("--line", word) + didYouMean(trimmed(word), names) +
                           ": expected the name of an emission line, as in Cu-Kalfa1 or "
                           "Cu-Ka1 (see xtalyx lines)"));
        }
        radiation.push_back(radiationOfWavelength(WavelengthTable::wavelengths[row]));
    }
    return radiation;
}

// The values of --wavelength (bare numbers in Angstrom) or --energy.
Outcome<std::vector<Radiation>, Failure> sweepsOf(const std::string& text, bool energy) {
    const Outcome<std::vector<double>, Failure> values =
        energy ? optionQuantities("--energy", text, fields::ENERGY)
               : optionQuantities("--wavelength", text, fields::WAVELENGTH);
    if (!values) {
        return Outcome<std::vector<Radiation>, Failure>::failure(values.error());
    }
    std::vector<Radiation> radiation;
    for (double x : *values) {
        radiation.push_back(energy ? radiationOfEnergy(x) : radiationOfWavelength(x));
    }
    return radiation;
}

} // namespace

Outcome<std::vector<Radiation>, Failure> resolveRadiation(const RadiationOptions& options) {
    using Result = Outcome<std::vector<Radiation>, Failure>;
    std::vector<char> order = options.order;
    if (order.empty()) {
        for (const auto& [kind, text] : {std::pair<char, const std::string*>{'l', &options.line},
                                         {'w', &options.wavelength},
                                         {'e', &options.energy}}) {
            if (!text->empty()) {
                order.push_back(kind);
            }
        }
    }
    if (order.empty()) {
        return Result::failure(
            usageError("no radiation given: expected --line, --wavelength or --energy"));
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(i), order[i]) !=
            order.begin() + static_cast<std::ptrdiff_t>(i)) {
            const std::string option = order[i] == 'l'   ? "--line"
                                       : order[i] == 'w' ? "--wavelength"
                                                         : "--energy";
            return Result::failure(
                usageError("option " + option + " given more than once: expected it once"));
        }
    }
    std::vector<Radiation> radiation;
    for (const char kind : order) {
        const Outcome<std::vector<Radiation>, Failure> part =
            kind == 'l'   ? linesOf(options.line)
            : kind == 'w' ? sweepsOf(options.wavelength, false)
                          : sweepsOf(options.energy, true);
        if (!part) {
            return part;
        }
        radiation.insert(radiation.end(), part->begin(), part->end());
    }
    if (radiation.size() > MOST_RANGE_VALUES) {
        return Result::failure(usageError(
            "--line, --wavelength and --energy give " + std::to_string(radiation.size()) +
            " values: expected at most " + std::to_string(MOST_RANGE_VALUES) + " in all"));
    }
    return radiation;
}

std::string dataNote(const DataConditions& data, std::string first) {
    for (const std::string& more : {data.outsideGrid ? std::string(END_VALUES_NOTE) : std::string(),
                                    nearEdgeText(data.nearEdges)}) {
        if (!more.empty()) {
            first += (first.empty() ? "" : "; ") + more;
        }
    }
    for (const std::string& more : data.fPrimeNotes) {
        first += (first.empty() ? "" : "; ") + more;
    }
    return first;
}

Value noteValue(const std::string& note) {
    return note.empty() ? Value() : Value(note);
}

std::string crystalNote(const ScatteringCrystal& crystal, std::string first) {
    return crystalNote({crystal.outsideGrid, crystal.nearEdges, crystal.fPrimeNotes}, crystal,
                       std::move(first));
}

std::string crystalNote(const DataConditions& data, const ScatteringCrystal& crystal,
                        std::string first) {
    std::string note = dataNote(data, std::move(first));
    const std::string assumptions = assumptionsNote(crystal);
    return note + (note.empty() || assumptions.empty() ? "" : "; ") + assumptions;
}

// --- Planes ----------------------------------------------------------------

std::string withExpected(const std::string& message, const std::string& expected) {
    return message.find(": expected") == std::string::npos ? message + ": expected " + expected
                                                           : message;
}

Outcome<Miller, Failure> parsePlane(const std::string& text, CrystalSystem system) {
    using Result = Outcome<Miller, Failure>;
    const bool hexagonal = system == CrystalSystem::Hexagonal;
    const std::string expected =
        std::string(": expected h,k,l (or hkl for one-digit indices, as in 111 or 1-10)") +
        (hexagonal ? " or h,k,i,l with i = -(h+k)" : "");
    std::vector<long long> indices;
    const bool listed = text.find_first_of(", ") != std::string::npos;
    if (listed) {
        const bool commas = text.find(',') != std::string::npos;
        for (std::string word : split(text, commas ? ',' : ' ')) {
            word = trimmed(word);
            if (word.empty() && !commas) {
                continue; // blanks in a row
            }
            long long n = 0;
            const char* first = word.data();
            const char* last = first + word.size();
            if (first != last && *first == '+') {
                ++first;
            }
            const std::from_chars_result read = std::from_chars(first, last, n);
            // Indices stay within 32 bits, as in the dialogue.
            if (first == last || read.ec != std::errc() || read.ptr != last || n > 2147483647LL ||
                n < -2147483647LL) {
                return Result::failure(usageError("plane '" + text + "'" + expected));
            }
            indices.push_back(n);
        }
    } else {
        for (std::string::size_type i = 0; i < text.size(); ++i) {
            const bool minus = text[i] == '-' && i + 1 < text.size();
            const char digit = minus ? text[i + 1] : text[i];
            if (!std::isdigit(static_cast<unsigned char>(digit))) {
                return Result::failure(usageError("plane '" + text + "'" + expected));
            }
            indices.push_back(minus ? -(digit - '0') : digit - '0');
            i += minus;
        }
    }
    Miller m;
    if (indices.size() == 4) {
        if (!hexagonal) {
            return Result::failure(usageError(
                "plane '" + text +
                "': four indices need a hexagonal cell (--system hexagonal): expected h,k,l"));
        }
        if (indices[2] != -(indices[0] + indices[1])) {
            return Result::failure(usageError(
                "plane '" + text +
                "': i is not -(h+k): expected i = " + std::to_string(-(indices[0] + indices[1]))));
        }
        m = {indices[0], indices[1], indices[3]};
    } else if (indices.size() == 3) {
        m = {indices[0], indices[1], indices[2]};
    } else {
        return Result::failure(usageError("plane '" + text + "'" + expected));
    }
    if (m.h == 0 && m.k == 0 && m.l == 0) {
        return Result::failure(
            usageError("plane '" + text + "' is (0 0 0): expected indices not all zero"));
    }
    return m;
}

Outcome<std::vector<Miller>, Failure> parsePlanes(const std::vector<std::string>& texts,
                                                  CrystalSystem system) {
    std::vector<Miller> planes;
    for (const std::string& text : texts) {
        const Outcome<Miller, Failure> m = parsePlane(text, system);
        if (!m) {
            return Outcome<std::vector<Miller>, Failure>::failure(m.error());
        }
        planes.push_back(*m);
    }
    return planes;
}

Outcome<std::vector<Miller>, Failure> parsePlanesForRows(const std::vector<std::string>& texts,
                                                         CrystalSystem system,
                                                         std::size_t wavelengths) {
    Outcome<std::vector<Miller>, Failure> planes = parsePlanes(texts, system);
    if (planes) {
        if (const std::optional<Failure> tooMany = checkRowCount(
                static_cast<double>(planes->size()) * static_cast<double>(wavelengths),
                std::to_string(planes->size()) + " planes at " + std::to_string(wavelengths) +
                    " wavelengths",
                "fewer planes, fewer energies or a coarser step")) {
            return Outcome<std::vector<Miller>, Failure>::failure(*tooMany);
        }
    }
    return planes;
}

void addIndexColumns(ResultTable& table, const std::string& suffix, bool hexagonal) {
    for (const char* name : {"h", "k", "i", "l"}) {
        if (hexagonal || name[0] != 'i') {
            table.columns.push_back({name + suffix, name + suffix, "", 0});
        }
    }
}

void addIndexValues(std::vector<Value>& row, const Miller& m, bool hexagonal) {
    row.emplace_back(std::in_place_type<long long>, m.h);
    row.emplace_back(std::in_place_type<long long>, m.k);
    if (hexagonal) {
        row.emplace_back(std::in_place_type<long long>, -(m.h + m.k));
    }
    row.emplace_back(std::in_place_type<long long>, m.l);
}

// --- Output ----------------------------------------------------------------

void addFormatOption(CLI::App& app, FormatOptions& options) {
    app.add_option("--format", options.format,
                   "Output: table (default; aligned, units under the headings), csv (a header "
                   "row of names with units) or json (objects with the same names)")
        ->type_name("FORMAT");
    app.add_option("--columns", options.columns,
                   "The columns to show, in this order, by their CSV names (the header of "
                   "--format csv), comma-separated: d_A,two_theta_deg; in every format")
        ->type_name("NAMES");
    app.add_flag("--wide", options.wide,
                 "Every column in the table (by default a wide table shows the columns most "
                 "asked for, to fit 100 characters; CSV and JSON always hold all)");
}

Outcome<TableFormat, Failure> resolveFormat(const FormatOptions& options) {
    using Result = Outcome<TableFormat, Failure>;
    TableFormat f;
    if (!outputFormatFromName(options.format, f.format)) {
        return Result::failure(
            usageError(quoted("--format", options.format) + ": expected table, csv or json"));
    }
    if (!options.columns.empty()) {
        for (const std::string& part : split(options.columns, ',')) {
            const std::string key = trimmed(part);
            if (key.empty()) {
                return Result::failure(usageError(
                    quoted("--columns", options.columns) +
                    ": expected column names separated by commas, as in d_A,two_theta_deg"));
            }
            f.columns.push_back(key);
        }
        if (options.wide) {
            return Result::failure(
                usageError("--columns and --wide each choose the columns: expected one of them"));
        }
    }
    f.wide = options.wide;
    return f;
}

namespace {

// Messages keep to this many characters a line.
constexpr std::size_t MESSAGE_WIDTH = 100;

// The keys of the columns for a message: on the line of `first` while they fit,
// or a line a group ("  structure factors: F_abs, F_re, ...") wrapped to
// MESSAGE_WIDTH.
std::string keyList(const ResultTable& table, const std::string& first) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const Column& c : table.columns) {
        const auto begins =
            std::find_if(table.groups.begin(), table.groups.end(),
                         [&c](const ColumnGroup& g) { return g.firstKey == c.key; });
        if (groups.empty() || begins != table.groups.end()) {
            groups.push_back({begins != table.groups.end() ? begins->name : std::string(), {}});
        }
        groups.back().second.push_back(c.key);
    }
    std::string all;
    for (const auto& group : groups) {
        for (const std::string& key : group.second) {
            all += (all.empty() ? "" : ", ") + key;
        }
    }
    // The first line follows "xtalyx COMMAND: ".
    constexpr std::size_t PREFIX = 20;
    if (groups.size() == 1 && PREFIX + first.size() + 1 + all.size() <= MESSAGE_WIDTH) {
        return first + " " + all;
    }
    std::string text = first + " these:";
    for (const auto& group : groups) {
        const std::string head = group.first.empty() ? " " : "  " + group.first + ":";
        std::string line = head;
        for (std::size_t i = 0; i < group.second.size(); ++i) {
            const std::string word = group.second[i] + (i + 1 < group.second.size() ? "," : "");
            if (line.size() + 1 + word.size() > MESSAGE_WIDTH && line != head) {
                text += "\n" + line;
                line = std::string(head.size(), ' ');
            }
            line += " " + word;
        }
        text += "\n" + line;
    }
    return text;
}

} // namespace

namespace {

// The table in the format with the columns it shows; a --columns key the
// table lacks is a usage error that lists the keys it has.
CommandResult renderColumns(ResultTable table, const TableFormat& format) {
    if (const std::optional<std::string> unknown = keepShownColumns(table, format)) {
        std::vector<std::string> names;
        for (const Column& c : table.columns) {
            names.push_back(c.key);
        }
        // After "xtalyx COMMAND: " on standard error.
        const std::string first = "--columns: '" + *unknown + "' is no column here" +
                                  didYouMean(*unknown, names) + ": expected some of";
        return CommandResult::failure(usageError(keyList(table, first)));
    }
    return renderTable(table, format.format);
}

// The parts of a note, "a; b" into "a" and "b".
std::vector<std::string> noteParts(const Value& note) {
    std::vector<std::string> parts;
    if (const std::string* text = std::get_if<std::string>(&note)) {
        std::string::size_type start = 0;
        while (start <= text->size()) {
            const std::string::size_type end = text->find("; ", start);
            parts.push_back(text->substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 2;
        }
    }
    return parts;
}

// Each row of the table, held or made by its source, in the values it holds:
// visit(row).
template <typename Visit> void eachRow(const ResultTable& table, const Visit& visit) {
    if (table.source.fill) {
        std::vector<Value> row;
        for (std::size_t r = 0; r < table.source.count; ++r) {
            table.source.fill(r, row);
            visit(static_cast<const std::vector<Value>&>(row));
        }
        return;
    }
    for (const std::vector<Value>& row : table.rows) {
        visit(row);
    }
}

// The index among a row's values of the table's column `c`: a source's rows
// hold its columns before keepShownColumns cut them.
std::size_t valueIndex(const ResultTable& table, std::size_t c) {
    return table.shown.empty() ? c : table.shown[c];
}

// The note's value in a row, an empty one where the row is shorter.
const Value& noteIn(const std::vector<Value>& row, std::size_t i) {
    static const Value none;
    return i < row.size() ? row[i] : none;
}

// The note without the parts below the table.
Value restOf(const Value& note, const std::vector<std::string>& shared) {
    std::string rest;
    for (const std::string& part : noteParts(note)) {
        if (std::find(shared.begin(), shared.end(), part) == shared.end()) {
            rest += (rest.empty() ? "" : "; ") + part;
        }
    }
    return noteValue(rest);
}

// The notes of an aligned table: the parts every row has go below it, once; an empty
// note column goes. A source's rows are read once for this and made with the
// rest of their notes as they are written.
std::string hoistNotes(ResultTable& table) {
    const auto column = std::find_if(table.columns.begin(), table.columns.end(),
                                     [](const Column& c) { return c.key == "note"; });
    if (column == table.columns.end()) {
        return std::string();
    }
    const std::size_t c = static_cast<std::size_t>(column - table.columns.begin());
    const std::size_t n = valueIndex(table, c);
    const std::size_t rows = table.source.fill ? table.source.count : table.rows.size();
    std::vector<std::string> shared;
    bool first = true;
    if (rows > 1) {
        eachRow(table, [&](const std::vector<Value>& row) {
            const std::vector<std::string> parts = noteParts(noteIn(row, n));
            if (first) {
                shared = parts;
                first = false;
                return;
            }
            shared.erase(std::remove_if(shared.begin(), shared.end(),
                                        [&parts](const std::string& p) {
                                            return std::find(parts.begin(), parts.end(), p) ==
                                                   parts.end();
                                        }),
                         shared.end());
        });
    }
    bool any = false;
    if (table.source.fill) {
        eachRow(table, [&](const std::vector<Value>& row) {
            any = any || !std::holds_alternative<std::monostate>(restOf(noteIn(row, n), shared));
        });
        if (!shared.empty()) {
            table.source.fill = [fill = std::move(table.source.fill), n,
                                 shared](std::size_t r, std::vector<Value>& row) {
                fill(r, row);
                if (n < row.size()) {
                    row[n] = restOf(row[n], shared);
                }
            };
        }
        if (!any) {
            if (table.shown.empty()) {
                for (std::size_t i = 0; i < table.columns.size(); ++i) {
                    table.shown.push_back(i);
                }
            }
            table.shown.erase(table.shown.begin() + static_cast<std::ptrdiff_t>(c));
            table.columns.erase(column);
        }
    } else {
        for (std::vector<Value>& row : table.rows) {
            row[n] = restOf(row[n], shared);
            any = any || !std::holds_alternative<std::monostate>(row[n]);
        }
        if (!any) {
            table.columns.erase(column);
            for (std::vector<Value>& row : table.rows) {
                row.erase(row.begin() + static_cast<std::ptrdiff_t>(n));
            }
        }
    }
    std::string footer;
    for (const std::string& part : shared) {
        footer += "note: " + part + "\n";
    }
    return footer;
}

bool nearAnEdge(const ResultTable& table) {
    const auto column = std::find_if(table.columns.begin(), table.columns.end(),
                                     [](const Column& c) { return c.key == "note"; });
    if (column == table.columns.end()) {
        return false;
    }
    const std::size_t n =
        valueIndex(table, static_cast<std::size_t>(column - table.columns.begin()));
    bool near = false;
    eachRow(table, [&](const std::vector<Value>& row) {
        const std::string* text = std::get_if<std::string>(&noteIn(row, n));
        near = near || (text != nullptr && text->find(NEAR_EDGE_TEXT) != std::string::npos);
    });
    return near;
}

} // namespace

CommandResult renderTable(ResultTable table, const TableFormat& format) {
    if (format.format != OutputFormat::Table || !format.columns.empty()) {
        return renderColumns(std::move(table), format);
    }
    const bool edge = nearAnEdge(table);
    keepShownColumns(table, format);
    std::string footer = hoistNotes(table);
    if (edge) {
        footer += "note: " + std::string(CHEMICAL_STATE_NOTE) + "\n";
    }
    return renderTable(table, format.format) + footer;
}

// --- Pictures --------------------------------------------------------------

void addPlotOption(CLI::App& app, std::string& plot) {
    app.add_option("--plot", plot,
                   "Also draw the numbers with gnuplot into FILE.svg, FILE.png or FILE.pdf, or "
                   "with - as a text plot after them")
        ->type_name("FILE");
    // Read by the framework, which draws the picture (resolvePlotLayout).
    app.add_option("--plot-size",
                   "The picture's width and height in pixels, as 1600,1000 (default 1280,800; a "
                   "PDF takes 100 pixels an inch)")
        ->type_name("W,H");
    app.add_option("--plot-font",
                   "The picture's font and size in points, as 'Sans,18' (the default) or "
                   "'DejaVu Serif,14'")
        ->type_name("FONT");
}

Outcome<PlotLayout, Failure> resolvePlotLayout(const CLI::App& app) {
    using Result = Outcome<PlotLayout, Failure>;
    PlotLayout layout;
    const CLI::Option* size = app.get_option_no_throw("--plot-size");
    if (size != nullptr && size->count() > 0) {
        const std::string text = size->as<std::string>();
        const std::vector<std::string> parts = split(text, ',');
        double w = 0, h = 0;
        if (parts.size() != 2 || !readNumber(trimmed(parts[0]), w) ||
            !readNumber(trimmed(parts[1]), h) || w != std::floor(w) || h != std::floor(h) ||
            w < 100 || h < 100 || w > 10000 || h > 10000) {
            return Result::failure(usageError(
                quoted("--plot-size", text) +
                ": expected the width and height in whole pixels, 100 to 10000, as 1280,800"));
        }
        layout.width = static_cast<int>(w);
        layout.height = static_cast<int>(h);
    }
    const CLI::Option* font = app.get_option_no_throw("--plot-font");
    if (font != nullptr && font->count() > 0) {
        const std::string text = font->as<std::string>();
        // NAME or NAME,SIZE: gnuplot's form, a size in points that a picture can show.
        const std::vector<std::string> parts = split(text, ',');
        double points = 12;
        if (trimmed(text).empty() || text.size() > 100 ||
            text.find_first_of("\"'`\n") != std::string::npos || parts.size() > 2 ||
            trimmed(parts[0]).empty() ||
            (parts.size() == 2 &&
             (!readNumber(trimmed(parts[1]), points) || points < 1 || points > 200))) {
            return Result::failure(
                usageError(quoted("--plot-font", text) +
                           ": expected a font name with its size in points, 1 to 200, as Sans,18"));
        }
        layout.font = trimmed(text);
    }
    return layout;
}

std::optional<Failure> checkPlotFile(const std::string& plot) {
    if (plot.empty() || plotTerminalFor(plot)) {
        return std::nullopt;
    }
    return calculationError(quoted("--plot", plot) +
                            ": unknown picture type: expected FILE.svg, FILE.png, FILE.pdf or - "
                            "for a text plot");
}

CommandResult withPlot(CommandResult text, const std::string& plot, PlotFigure figure,
                       const CommandContext& context) {
    if (text) {
        leavePlot(plot, std::move(figure), context);
    }
    return text;
}

void leavePlot(const std::string& plot, PlotFigure figure, const CommandContext& context) {
    if (!plot.empty() && context.plot != nullptr) {
        *context.plot = PlotRequest{std::move(figure), plot};
    }
}

void addCommonOptions(CLI::App& app, CommonOptions& options, CrystalUse use) {
    addCrystalOptions(app, options.crystal, use);
    addRadiationOptions(app, options.radiation);
    addFormatOption(app, options.format);
}

Outcome<CommonInputs, Failure> resolveCommon(const CommonOptions& options,
                                             const CommandContext& context) {
    using Result = Outcome<CommonInputs, Failure>;
    Outcome<Crystal, Failure> c = resolveCrystal(options.crystal, context);
    if (!c) {
        return Result::failure(c.error());
    }
    Outcome<std::vector<Radiation>, Failure> r = resolveRadiation(options.radiation);
    if (!r) {
        return Result::failure(r.error());
    }
    const Outcome<TableFormat, Failure> f = resolveFormat(options.format);
    if (!f) {
        return Result::failure(f.error());
    }
    return CommonInputs{std::move(*c), std::move(*r), *f};
}

} // namespace xtalyx
