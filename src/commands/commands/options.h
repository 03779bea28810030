#pragma once

// Options and values shared by the subcommands: the crystal, the radiation,
// the planes and the output format. Every option is taken as text and read
// here, so that every bad value gets the same kind of message:
// "<option> '<value>': expected <what>".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "calculation/inputs.h"
#include "cell/cell.h"
#include "cell/geometry.h"
#include "commands/command.h"
#include "commands/table.h"
#include "elements/scattering.h"
#include "formula/formula.h"
#include "fprime/fprime.h"
#include "outcome/outcome.h"
#include "quantity/quantity.h"
#include "structure/structure.h"
#include "text/text.h"

namespace xtalyx {

// --- The crystal -----------------------------------------------------------

// Where f' f'' come from.
struct FPrimeOptions {
    std::string source;              // --fprime-source: cl (default), chantler, kissel, henke
    std::vector<std::string> tables; // --fprime-table EL=FILE, once for each element
};
void addFPrimeOptions(CLI::App& app, FPrimeOptions& options);
// The choice the options make; a usage error for an unknown source (with a
// did-you-mean), a table that is not EL=FILE, an element that is none or that
// has two tables. The tables are read later, by what takes the f' f''.
Outcome<FPrimeChoice, Failure> resolveFPrimeChoice(const FPrimeOptions& options);

struct CrystalOptions {
    std::string cell;                // --cell: the free parameters, comma-separated (A, deg)
    std::string system = "cubic";    // --system
    std::string crystal;             // --crystal: a name of the crystal library
    std::string cif;                 // --cif: a CIF file
    std::string uniqueAxis;          // --unique-axis of a monoclinic --cell: b or c (default)
    std::string temperature;         // --temperature, K or C
    std::string debyeTemperature;    // --debye-temperature, K or C
    bool scaleDisplacements = false; // --scale-displacements of a CIF's own B
    FPrimeOptions fprime;
    // What the command needs of a structure's cell: its atoms (structure
    // factors), or their count alone (the composition, cell and density).
    CellAtoms atoms = CellAtoms::Expanded;
};

// What a command takes of its crystal, and so which options it has beside
// the crystal's: the cell alone (--temperature), the atoms' forward scattering
// too (--fprime-source, --fprime-table), or the structure factors too
// (--debye-temperature, --scale-displacements).
enum class CrystalUse { Cell, Medium, Structure };
void addCrystalOptions(CLI::App& app, CrystalOptions& options,
                       CrystalUse use = CrystalUse::Structure);

// Whether the options or the context give a crystal.
bool crystalGiven(const CrystalOptions& options, const CommandContext& context);

// Exactly one of --crystal, --cif and --cell; a library crystal is looked up
// in context.crystalLibrary. With --temperature the crystal at it
// (crystalAtTemperature, the fits read from context.thermalPath); its f' f''
// choice from the options.
Outcome<Crystal, Failure> resolveCrystal(const CrystalOptions& options,
                                         const CommandContext& context);

// --- The radiation ---------------------------------------------------------

struct RadiationOptions {
    std::string line;       // --line: names from the emission-line table
    std::string wavelength; // --wavelength: lengths, bare numbers in Angstrom
    std::string energy;     // --energy: with its unit, keV or eV
    // The order the three were given in ('l', 'w', 'e'); empty: that order.
    std::vector<char> order;
};
void addRadiationOptions(CLI::App& app, RadiationOptions& options);
// The radiation of the three options together, in the order given; at least
// one must be given.
Outcome<std::vector<Radiation>, Failure> resolveRadiation(const RadiationOptions& options);
// The note of a row whose f', f'' are end values of an energy grid.
inline constexpr char END_VALUES_NOTE[] = "f' and f'' beyond their energy range: end values used";
// What a row's note says of its f', f'': end values of the grid, edges near
// (nearEdgeNote), a source other than Cromer-Liberman or a user's table;
// empty when nothing; `first` comes before them.
std::string dataNote(const DataConditions& data, std::string first = std::string());
// A note as a row's value: empty where there is nothing to say (null in JSON).
Value noteValue(const std::string& note);
struct ScatteringCrystal; // analysis/analysis.h
// The note of a structure's rows: dataNote's, then what the structure and the
// crystal assumed (assumptionsNote: a B of 0, an origin choice, an ion as its atom).
std::string crystalNote(const ScatteringCrystal& crystal, std::string first = std::string());
// The same of the data's conditions at another energy than the crystal's.
std::string crystalNote(const DataConditions& data, const ScatteringCrystal& crystal,
                        std::string first = std::string());

// A message that says what it expected: `message` as it is when it does, else
// with ": expected " and `expected`.
std::string withExpected(const std::string& message, const std::string& expected);

// --- Planes ----------------------------------------------------------------

// Indices "1,1,1" (also "1 1 1" or "1,-1,0"), "111" or "1-10" for one-digit
// indices, and for a hexagonal cell Miller-Bravais "1,1,-2,0" (or "11-20")
// with i = -(h+k). (0 0 0) is no plane.
Outcome<Miller, Failure> parsePlane(const std::string& text, CrystalSystem system);
// Every plane of the list; the first that cannot be read is the failure.
Outcome<std::vector<Miller>, Failure> parsePlanes(const std::vector<std::string>& texts,
                                                  CrystalSystem system);
// The same for a table of a row for each plane at each of `wavelengths`,
// within the rows of a table (checkRowCount).
Outcome<std::vector<Miller>, Failure> parsePlanesForRows(const std::vector<std::string>& texts,
                                                         CrystalSystem system,
                                                         std::size_t wavelengths);

// Index columns h k l, with `suffix` after each name ("h1"); a hexagonal cell
// shows Miller-Bravais h k i l.
void addIndexColumns(ResultTable& table, const std::string& suffix, bool hexagonal);
void addIndexValues(std::vector<Value>& row, const Miller& m, bool hexagonal);

// --- Output ----------------------------------------------------------------

// --format, --columns and --wide.
struct FormatOptions {
    std::string format = "table";
    std::string columns; // comma-separated keys
    bool wide = false;
};
void addFormatOption(CLI::App& app, FormatOptions& options);
Outcome<TableFormat, Failure> resolveFormat(const FormatOptions& options);
// The table in the format with the columns it shows (table.h); a --columns
// key the table lacks is a usage error that lists the keys it has. The notes
// of the rows (the column "note") are said where they are needed: an aligned
// table with its default columns shows a note that every row has once, below
// it, no note column where no row has one, and below it once what a note of
// an absorption edge means; CSV and JSON keep every row's note.
CommandResult renderTable(ResultTable table, const TableFormat& format);

// What the note of an absorption edge holds ("near the Ga K edge (10367 eV)",
// "below the K edge (7112 eV)"), and what an aligned table says of it once.
inline constexpr char NEAR_EDGE_TEXT[] = " edge (";
inline constexpr char CHEMICAL_STATE_NOTE[] =
    "near an absorption edge f' and f'' depend on the chemical state; the tabulated values are "
    "those of free atoms";

// --- Pictures --------------------------------------------------------------

// --plot FILE.svg|.png|.pdf, or - for a text plot after the numbers.
// Also --plot-size W,H and --plot-font FONT.
void addPlotOption(CLI::App& app, std::string& plot);
// The layout those two give on `app` (the command or curve that was run);
// the default one when they were not given.
Outcome<PlotLayout, Failure> resolvePlotLayout(const CLI::App& app);
// The plot file's suffix, checked before anything is computed: an unknown
// one fails the run (status 1) before any number is written.
std::optional<Failure> checkPlotFile(const std::string& plot);
// The command's text, with the picture left for the framework to draw after
// it when --plot was given.
CommandResult withPlot(CommandResult text, const std::string& plot, PlotFigure figure,
                       const CommandContext& context);
// The picture left for the framework to draw after the numbers, when --plot
// was given and the caller draws (the Python module draws none).
void leavePlot(const std::string& plot, PlotFigure figure, const CommandContext& context);

// --- What most commands read first -----------------------------------------

// The crystal, the radiation and the output format of a command.
struct CommonOptions {
    CrystalOptions crystal;
    RadiationOptions radiation;
    FormatOptions format;
};
void addCommonOptions(CLI::App& app, CommonOptions& options,
                      CrystalUse use = CrystalUse::Structure);

// The three read in this order; the first failure is the command's.
struct CommonInputs {
    Crystal crystal;
    std::vector<Radiation> radiation;
    TableFormat format;
};
Outcome<CommonInputs, Failure> resolveCommon(const CommonOptions& options,
                                             const CommandContext& context);

// The run of a command whose options hold `common`: the framework resolves
// the common inputs, and `run` gets them.
template <typename Options>
CommandRun runWithCommonInputs(std::shared_ptr<Options> options,
                               CommandResult (*run)(const Options&, const CommonInputs&,
                                                    const CommandContext&)) {
    return [options, run](const CommandContext& context) {
        const Outcome<CommonInputs, Failure> inputs = resolveCommon(options->common, context);
        if (!inputs) {
            return CommandResult::failure(inputs.error());
        }
        return run(*options, *inputs, context);
    };
}

// --- Quantities ------------------------------------------------------------

// What a command's help says of the units its quantities take.
inline constexpr char UNITS_HELP[] =
    "Units: lengths A (or Å), pm, nm, um (µm), mm, cm, m; angles deg (°), rad, mrad, urad (µrad), "
    "arcsec; energies eV, keV; densities g/cm3, kg/m3; temperatures K, C (°C). A bare number is in "
    "A for wavelengths, "
    "spacings, cell lengths and roughnesses, in degrees for a crystal's angles, and refused "
    "elsewhere (man xtalyx, UNITS).";

// The quantity an option's text gives (quantity.h), in its field's base unit; a
// usage error naming the option otherwise: "--thickness '100' has no unit: ...".
Outcome<double, Failure> optionQuantity(const std::string& option, const std::string& text,
                                        const QuantityField& field);
// The values and ranges of a list (range.h), in their order.
Outcome<std::vector<double>, Failure>
optionQuantities(const std::string& option, const std::string& text, const QuantityField& field);

// --- Bounds ----------------------------------------------------------------

// A usage error when `rows` (planes x energies, families, ...) exceeds the
// cost model's MOST_ROWS (cost/cost.h): "<what> make N rows: expected at most
// 200000 (<narrower>)".
std::optional<Failure> checkRowCount(double rows, const std::string& what,
                                     const std::string& narrower);

} // namespace xtalyx
