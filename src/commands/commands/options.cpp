#include "commands/options.h"

#include "analysis/analysis.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "commands/range.h"
#include "emission/emission.h"
#include "structure/cif.h"
#include "structure/library.h"
#include "text/text.h"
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

// --- Radiation values --------------------------------------------------------

enum class Quantity { Wavelength, Energy };

const char* expectedQuantity(Quantity q) {
    return q == Quantity::Energy ? "a positive energy with its unit, as in 8048eV or 8.048keV"
                                 : "a positive wavelength in A, as in 1.5406";
}

// One value in the quantity's unit (Angstrom, eV).
Outcome<double, std::string> readQuantity(const std::string& word, Quantity q) {
    using Result = Outcome<double, std::string>;
    std::string number = trimmed(word);
    double scale = 1;
    if (q == Quantity::Energy) {
        if (endsWithIgnoringCase(number, "kev")) {
            number.resize(number.size() - 3);
            scale = 1000;
        } else if (endsWithIgnoringCase(number, "ev")) {
            number.resize(number.size() - 2);
        } else {
            double x = 0;
            if (readNumber(number, x)) {
                return Result::failure("'" + word + "' has no unit: expected " +
                                       expectedQuantity(q));
            }
            return Result::failure("'" + word + "': expected " + std::string(expectedQuantity(q)));
        }
    } else if (endsWithIgnoringCase(number, "A")) {
        number.resize(number.size() - 1);
    }
    double x = 0;
    if (!readNumber(trimmed(number), x) || !(x > 0)) {
        return Result::failure("'" + word + "': expected " + std::string(expectedQuantity(q)));
    }
    return x * scale;
}

// A value or start:stop:step, appended to `values`.
std::string readSweep(const std::string& word, Quantity q, std::vector<double>& values) {
    const Outcome<std::vector<double>, RangeFailure> range = readRange(
        word, [q](const std::string& part) { return readQuantity(part, q); },
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        q == Quantity::Energy ? std::vector<std::string>{"keV", "eV"}
                              : std::vector<std::string>{"A"});
    if (range) {
        values.insert(values.end(), range->begin(), range->end());
        return std::string();
    }
    switch (range.error().problem) {
    case RangeProblem::Value:
        return range.error().message;
    case RangeProblem::Order:
    case RangeProblem::Step:
    case RangeProblem::Bounds:
        return "'" + word + "': expected start:stop:step with start not above stop";
    case RangeProblem::TooMany:
        return "'" + word + "': expected at most " + std::to_string(MOST_RANGE_VALUES) + " values";
    case RangeProblem::Units:
        return "'" + word + "' mixes units with parts that have none: expected one unit for " +
               "the range, or one on every part";
    case RangeProblem::OnePoint:
        return "'" + word + "' gives one value, as the step reaches past the stop: expected a " +
               "step that fits between start and stop";
    case RangeProblem::Shape:
        break;
    }
    return "'" + word + "': expected one value or start:stop:step";
}

} // namespace

std::optional<Failure> checkRowCount(double rows, const std::string& what,
                                     const std::string& narrower) {
    if (rows <= MOST_TABLE_ROWS) {
        return std::nullopt;
    }
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", rows);
    return usageError(what + " make " + count + " rows: expected at most " +
                      std::to_string(static_cast<long>(MOST_TABLE_ROWS)) + " (" + narrower + ")");
}

bool readNumber(const std::string& text, double& x) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first; // from_chars takes no plus sign
    }
    const std::from_chars_result read = std::from_chars(first, last, x);
    return first != last && read.ec == std::errc() && read.ptr == last && std::isfinite(x);
}

// --- The crystal -----------------------------------------------------------

void addCrystalOptions(CLI::App& app, CrystalOptions& options) {
    std::string order;
    for (CrystalSystem system : ALL_SYSTEMS) {
        order += (order.empty() ? "" : "; ") + systemWord(system) + " " + freeNames(system);
    }
    app.add_option("--cell", options.cell,
                   "The cell: its free parameters in A and degrees, comma-separated, in the "
                   "order the dialogue asks them (" +
                       order + ")")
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
}

namespace {

// The atoms of a structure's cell as a formula, in the order of its sites.
std::vector<FormulaPart> contentOf(const Structure& structure) {
    std::vector<FormulaPart> content;
    for (const auto& [element, count] : cellContent(structure)) {
        content.push_back({element, count});
    }
    return content;
}

// The structure is moved into the crystal: a cell of 500,000 atoms is not copied.
template <typename E>
Outcome<Crystal, Failure> crystalOfStructure(Outcome<Structure, E> structure, int status) {
    using Result = Outcome<Crystal, Failure>;
    if (!structure) {
        if constexpr (std::is_same_v<E, StructureFailure>) {
            // A structure beyond the cost model's limits is a request to narrow.
            return Result::failure(
                {structure.error().refused ? STATUS_USAGE : status, structure.error().message});
        } else {
            return Result::failure({status, structure.error()});
        }
    }
    Outcome<Cell> cell = makeCell(structure->system, structure->cell);
    if (!cell) {
        return Result::failure(calculationError(cell.error()));
    }
    Crystal crystal;
    crystal.name = structure->name;
    crystal.cell = std::move(*cell);
    crystal.content = contentOf(*structure);
    crystal.structure = std::move(*structure);
    return crystal;
}

} // namespace

Outcome<Crystal, Failure> resolveCrystal(const CrystalOptions& options,
                                         const CommandContext& context) {
    using Result = Outcome<Crystal, Failure>;
    const int sources = !options.crystal.empty() + !options.cif.empty() + !options.cell.empty();
    if (sources > 1) {
        return Result::failure(
            usageError("--crystal, --cif and --cell each give the crystal: expected one of them"));
    }
    if (!options.crystal.empty()) {
        // A library that cannot be read is the installation's fault.
        const Outcome<std::vector<LibraryEntry>> library = crystalLibrary(context.crystalLibrary);
        if (!library) {
            return Result::failure(calculationError(
                library.error() + ": expected the crystal library beside the program or named "
                                  "by --crystals"));
        }
        Outcome<Structure> structure = loadCrystal(context.crystalLibrary, options.crystal);
        if (!structure) {
            return Result::failure(usageError(quoted("--crystal", options.crystal) + ": " +
                                              structure.error() +
                                              ": expected a name of the crystal library "
                                              "(xtalyx crystals)"));
        }
        return crystalOfStructure(std::move(structure), STATUS_USAGE);
    }
    if (!options.cif.empty()) {
        // An unreadable or unusable file is a failure, not a usage error.
        return crystalOfStructure(readCifFile(options.cif, options.atoms), STATUS_FAILED);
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
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!readNumber(trimmed(words[i]), free[i])) {
            return Result::failure(usageError(quoted("--cell", options.cell) + ": " + expected));
        }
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
                   "Wavelength(s) in A: a value, a comma-separated list, or start:stop:step "
                   "(the stop included)")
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
        const double wavelength = WavelengthTable::wavelengths[row];
        radiation.push_back({wavelength, energyFromWavelength(wavelength)});
    }
    return radiation;
}

Outcome<std::vector<Radiation>, Failure> sweepsOf(const std::string& text, Quantity q) {
    using Result = Outcome<std::vector<Radiation>, Failure>;
    const std::string option = q == Quantity::Energy ? "--energy" : "--wavelength";
    std::vector<double> values;
    for (const std::string& word : split(text, ',')) {
        const std::string wrong = readSweep(word, q, values);
        if (!wrong.empty()) {
            return Result::failure(usageError(option + " " + wrong));
        }
        // The bound holds for all the sweeps of the option together.
        if (values.size() > MOST_RANGE_VALUES) {
            return Result::failure(usageError(
                quoted(option, text) + ": more than " + std::to_string(MOST_RANGE_VALUES) +
                " values: expected at most " + std::to_string(MOST_RANGE_VALUES) + " in all"));
        }
    }
    std::vector<Radiation> radiation;
    for (double x : values) {
        radiation.push_back(q == Quantity::Energy ? Radiation{wavelengthFromEnergy(x), x}
                                                  : Radiation{x, energyFromWavelength(x)});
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
            : kind == 'w' ? sweepsOf(options.wavelength, Quantity::Wavelength)
                          : sweepsOf(options.energy, Quantity::Energy);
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

std::string dataNote(bool outsideGrid, const std::vector<NearEdge>& nearEdges, std::string first) {
    for (const std::string& more :
         {outsideGrid ? std::string(END_VALUES_NOTE) : std::string(), nearEdgeNote(nearEdges)}) {
        if (!more.empty()) {
            first += (first.empty() ? "" : "; ") + more;
        }
    }
    return first;
}

std::string crystalNote(const ScatteringCrystal& crystal, std::string first) {
    std::string note = dataNote(crystal.outsideGrid, crystal.nearEdges, std::move(first));
    const std::string assumptions = assumptionsNote(crystal);
    return note + (note.empty() || assumptions.empty() ? "" : "; ") + assumptions;
}

// --- Planes ----------------------------------------------------------------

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

CommandResult renderTable(ResultTable table, const TableFormat& format) {
    if (const std::optional<std::string> unknown = keepShownColumns(table, format)) {
        std::string keys;
        std::vector<std::string> names;
        for (const Column& c : table.columns) {
            keys += (keys.empty() ? "" : ", ") + c.key;
            names.push_back(c.key);
        }
        return CommandResult::failure(usageError("--columns: '" + *unknown + "' is no column here" +
                                                 didYouMean(*unknown, names) +
                                                 ": expected some of " + keys));
    }
    return renderTable(table, format.format);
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
        if (trimmed(text).empty() || text.size() > 100 ||
            text.find_first_of("\"'`\n") != std::string::npos) {
            return Result::failure(usageError(quoted("--plot-font", text) +
                                              ": expected a font name with its size, as Sans,18"));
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
    if (text && !plot.empty() && context.plot != nullptr) {
        *context.plot = PlotRequest{std::move(figure), plot};
    }
    return text;
}

void addCommonOptions(CLI::App& app, CommonOptions& options) {
    addCrystalOptions(app, options.crystal);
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
