#pragma once

// The cost of a request, weighed before anything is allocated or computed.
// Every limit of the program's work stands here once, with the reason for
// its size, beside the estimates that weigh a whole request against them; a
// front end (a command, the Python module) calls them first and refuses what
// they refuse with their message, which names the limit and a request that
// fits. The limits keep every request within them to about 10 s and 1 GB on
// one core of the development machine (an x86-64 core of the 2020s, the
// sums and curves timed by bench/); each says the time or memory of its unit.

#include <optional>
#include <string>
#include <vector>

#include "cell/cell.h"

namespace xtalyx {

// --- Refusals ---------------------------------------------------------------

// A request beyond a limit. The text names the parameters a front end spells
// its own way as {d-min}: "--d-min" on the command line, "d_min" as a keyword.
struct Refusal {
    std::string text;
};
enum class Spelling { Options, Keywords };
// The refusal's text with its parameters spelled for the front end.
std::string refusalMessage(const Refusal& refusal, Spelling spelling = Spelling::Options);

// "about 1.83e+05", or "endless" for a count no number holds.
std::string aboutCount(double count);

// --- Tables -----------------------------------------------------------------

// The rows of one table. A command holds its rows before it writes them (an
// aligned table needs the widths of all), about 0.5 KB a row of ten values.
constexpr double MOST_ROWS = 200000;
// Rows times columns: a table's text is held whole before it is written, up
// to some 50 bytes a value as JSON, 250 MB for this many.
constexpr double MOST_TABLE_VALUES = 5e6;

// A table of `rows` rows of `columns` values: refused beyond MOST_ROWS or
// MOST_TABLE_VALUES, "<what> make N rows: expected at most 200000 (<narrower>)".
std::optional<Refusal> weighTable(double rows, double columns, const std::string& what,
                                  const std::string& narrower);

// --- Reflections of a cell --------------------------------------------------

// The work of the reflections with s = sin(theta)/lambda <= maxS (1/Angstrom):
// about 4 pi / 3 (2 maxS)^3 V of them lie in the sphere (V the cell's volume,
// 1/V the reciprocal lattice's density), and a search walks the index box
// |h| <= 2 maxS a, |k| <= 2 maxS b, |l| <= 2 maxS c. Both infinite where an
// index would reach beyond MOST_INDEX_REACH, where no search begins.
struct ReflectionWork {
    double reflections = 0;
    double box = 0; // index triples walked
};
constexpr double MOST_INDEX_REACH = 1e6;
ReflectionWork reflectionWork(const Cell& cell, double maxS);

// Families of reflections of a list: each row about 100 bytes while the list
// is made and its text some 150 bytes as CSV; 500,000 rows stay near 150 MB.
constexpr double MOST_LIST_FAMILIES = 500000;
// Index triples a search for families walks, some 3 ns each: 0.6 s.
constexpr double MOST_INDEX_BOX = 2e8;
// Structure-factor terms of a list, families times the atoms of the cell,
// summed from tables at under 2 ns a term: 6 s.
constexpr double MOST_FAMILY_TERMS = 3e9;

// The families of reflections down to the spacing dMin (Angstrom) of a cell
// whose Laue group has the order `laueOrder` (its largest multiplicity),
// with `atoms` atoms in the cell (0 for a bare cell): refused beyond
// MOST_LIST_FAMILIES, MOST_INDEX_BOX or MOST_FAMILY_TERMS, with the spacing
// that fits ({d-min}, {two-theta-max}).
std::optional<Refusal> weighReflectionList(const Cell& cell, double dMin, double laueOrder,
                                           double atoms);

// Reflections a request for all those a wavelength reaches may make (reflect
// --all), one a family: each row a whole report, at least a few tenths of a
// millisecond.
constexpr double MOST_ALL_REFLECTIONS = 20000;
// The reflections down to each spacing of `dMin` (one a wavelength, Angstrom),
// one in `familyOrder` (the Laue group's order times the centring's
// translations): refused beyond MOST_ALL_REFLECTIONS.
std::optional<Refusal> weighAllReflections(const Cell& cell, const std::vector<double>& dMin,
                                           double familyOrder);
// Their count, as weighAllReflections estimates it.
double allReflectionsCount(const Cell& cell, const std::vector<double>& dMin, double familyOrder);

// --- Crystal structures -----------------------------------------------------

// Images of sites a cell's expansion weighs, sites times the operations of
// the cell (centring included), at some 40 ns an image: 4 s.
constexpr double MOST_SITE_IMAGES = 1e8;
// Atoms of a cell held for structure factors: some 0.6 KB each in the
// structure, its scatterers and the tables of their sums, 300 MB for these.
constexpr double MOST_CELL_ATOMS = 500000;

// The expansion of `sites` sites by `operations` operations (the symbol of
// the group in `group` for the message): refused beyond MOST_SITE_IMAGES.
std::optional<Refusal> weighExpansion(double sites, double operations, const std::string& group);
// A cell of `atoms` atoms, whose structure factors are asked for: refused
// beyond MOST_CELL_ATOMS. With `least`, the count is a least one (the
// centring's translations of each site, or the atoms counted until the count
// passed the limit): "at least N atoms".
std::optional<Refusal> weighCellAtoms(double atoms, bool least = false);

// --- Crystals at a temperature, f' f'' of a source ---------------------------

// Evaluations of an expansion coefficient and of the Debye model's B that a
// crystal taken to its temperature makes (thermal.h, temperatureWork: each
// site's Debye temperature bisected, an upper bound), some 75 ns each: 1.5 s.
constexpr double MOST_TEMPERATURE_EVALUATIONS = 2e7;
// A crystal of `sites` sites taken to its temperature with `evaluations` in
// all: refused beyond MOST_TEMPERATURE_EVALUATIONS, naming a smaller structure
// or its bare cell ({cell}) as a request that fits.
std::optional<Refusal> weighTemperature(double evaluations, double sites);

// Reads of f' f'' other than Cromer-Liberman's, which the atomic data file
// holds: each element's entry a pass over its source's data file (up to some
// 0.7 MB, about 1 ms) and each user's table a read of at most its file limit
// (files/files.h, some 0.1 ms): 1000 of them about 1 s.
constexpr double MOST_FPRIME_READS = 1000;
// `entries` elements' entries of a source and `tables` user's tables: refused
// beyond MOST_FPRIME_READS in all.
std::optional<Refusal> weighFPrimeReads(double entries, double tables);

// --- Reports of reflections -------------------------------------------------

// The thicknesses of a plate: from one Angstrom (thinner is no layer of
// atoms) to one metre (no crystal is grown thicker, and its phases k t would
// lose the digits of their fringes).
constexpr double LEAST_THICKNESS = 1;   // Angstrom
constexpr double MOST_THICKNESS = 1e10; // Angstrom
// A plate of `angstrom`: refused outside the two.
std::optional<Refusal> weighThickness(double angstrom);

// The reports a command asks for, by what each computes: the structure
// factors alone (a reflection forbidden, weak, out of reach or of no two-beam
// case for the cut), a thick crystal or a plate in the usual form of the
// two-beam solution, or the exact form; and their structure-factor terms,
// the reports times the atoms of the cell.
struct ReportCounts {
    double plain = 0, thick = 0, plate = 0, exact = 0;
    double mosaic = 0; // a mosaic crystal's, in place of the perfect one's curves
    double terms = 0;
    // The crystal made ready at each wavelength: its atoms times the wavelengths.
    double preparations = 0;
};
// The most time a report takes of each kind, its curves within the budgets
// of diffraction/reflection.h (MOST_USUAL_EVALUATIONS, MOST_EXACT_EVALUATIONS);
// a term of the direct sums of F_h, F_-h and F_0 (an exponential a term, and
// the atoms' data out of the cache) some 80 ns.
constexpr double PLAIN_REPORT_SECONDS = 2e-5;
constexpr double THICK_REPORT_SECONDS = 1e-3;
constexpr double PLATE_REPORT_SECONDS = 1e-2;
constexpr double EXACT_REPORT_SECONDS = 2e-2;
constexpr double REPORT_TERM_SECONDS = 1e-7;
// An atom of the crystal made ready at a wavelength (its structure and
// scatterers copied, its f', f'' taken): some 0.5 us.
constexpr double PREPARATION_SECONDS = 6e-7;
// The time of all reports of one request: within it, with the weighing and
// the output, the request ends within 10 s.
constexpr double MOST_REPORT_SECONDS = 8;
// Their estimated time, and a refusal beyond MOST_REPORT_SECONDS that says of
// how many reports of each kind and names `narrower`, a request that fits.
double reportSeconds(const ReportCounts& counts);
std::optional<Refusal> weighReports(const ReportCounts& counts, const std::string& narrower);

// --- Mosaic, bent and strained crystals ------------------------------------

// A mosaic crystal's report: its measures and integrals in closed forms, at
// most 60,000 evaluations of the Darwin-Zachariasen curves (mosaic.h's
// MOSAIC_REFLECTION_EVALUATIONS) at some 15 ns each.
constexpr double MOSAIC_REPORT_SECONDS = 1e-3;

// The most steps of the Takagi-Taupin solver one request may be estimated to
// take (deformed_reflection.h's estimates of a curve's or a row's measures, at
// least the steps taken and up to some 6 times them), beside the flat
// crystal's reports weighed above: 15 to 60 ns an estimated step of reflect's
// rows and curve rocking's curves (bench/README.md), at most some 12 s.
constexpr double MOST_TAKAGI_TAUPIN_STEPS = 2e8;
// The solver's `steps` (an estimate): refused beyond MOST_TAKAGI_TAUPIN_STEPS,
// naming `narrower`, a request that asks for less.
std::optional<Refusal> weighTakagiTaupin(double steps, const std::string& narrower);

// --- Layered mirrors ----------------------------------------------------------

// Steps of Parratt's recursion a mirror's curve may take in all, its points
// times the steps of each (multilayer.h's recursionSteps: an interface, or a
// product of a repeated period's transfer), some 60 ns a step: 6 s.
constexpr double MOST_RECURSION_STEPS = 1e8;
// An energy scan sets and checks each layer's constants at every energy, some 5 ns a
// layer; counted as this fraction of a step.
constexpr double LAYER_SETTING_STEPS = 0.08;
// A curve of `points` points of `steps` steps each, setting `layers` layers'
// constants at each point (0 for an angle scan): refused beyond MOST_RECURSION_STEPS.
std::optional<Refusal> weighMirror(double points, double steps, double layers);

// --- Monochromators ----------------------------------------------------------

// A ray's reflectivity at one bounce of a monochromator (a call of its
// response, with the quadrature about it), as monochromator.h's estimate
// counts them: some 45 ns a ray traced alone (a curve's point, a parallel
// beam). A divergent beam's double quadrature is counted with the nodes of
// every band and crossing of bands (2b + b(b - 1)/2 of the b bounces, times b
// inside), most of which merge: some 9 ns a counted ray for two bounces, the
// time falling as the count of bands grows (1.6 ns for four; timed by
// bench/monochromator_bench.cpp and the command).
constexpr double TRACED_RAY_SECONDS = 4.5e-8;
constexpr double QUADRATURE_RAY_SECONDS = 9e-9; // of two bounces
// A bounce's reflection analysed (its two-beam figures), at most some 0.2 ms.
constexpr double BOUNCE_REFLECTION_SECONDS = 1e-3;
// The time of one monochromator's request: within it the request ends within 10 s.
constexpr double MOST_MONOCHROMATOR_SECONDS = 8;
// The estimated time of `rays` rays at `bounces` bounces, `quadratureRays` of
// them in the double quadrature, and `reflections` reflections; refused beyond
// MOST_MONOCHROMATOR_SECONDS, naming `narrower`, what would fit.
double monochromatorSeconds(double rays, double quadratureRays, double reflections, int bounces);
std::optional<Refusal> weighMonochromator(double rays, double quadratureRays, double reflections,
                                          int bounces, const std::string& narrower);

} // namespace xtalyx
