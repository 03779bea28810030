#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/cell.h"
#include "outcome/outcome.h"

namespace xtalyx {

// Translations of symmetry operations are kept in units of 1/24, so that
// operations compare exactly (24 holds the 1/8 of a change of basis; the
// same denominator as gemmi's Op::DEN).
constexpr int SYMMETRY_DENOMINATOR = 24;

// x' = R x + t / SYMMETRY_DENOMINATOR in fractional coordinates.
struct SymmetryOperation {
    std::array<std::array<int, 3>, 3> rotation{};
    std::array<int, 3> translation{}; // each in [0, SYMMETRY_DENOMINATOR)
};

// A space group in one setting. The operations of the cell are every
// operation combined with every centring translation.
struct SpaceGroup {
    int number = 0;             // International Tables number, 1 to 230
    std::string hermannMauguin; // with the setting: "F d -3 m:1", "R -3 c:H", "P 63 m c"
    std::string hall;           // "F 4d 2 3 -1d"
    std::vector<SymmetryOperation> operations; // modulo centring; the identity first
    std::vector<std::array<int, 3>> centring;  // lattice translations; (0, 0, 0) first
};

// One atom site. B is the isotropic displacement parameter of the
// Debye-Waller factor exp(-B s^2), B = 8 pi^2 U. An anisotropic site has the
// factor exp(-2 pi^2 h^T U* h) with U*_ij = a*_i a*_j U_ij (Trueblood et al.,
// Acta Cryst. A52 (1996) 770), and B its isotropic equivalent 8 pi^2 U_eq.
struct Site {
    std::string element;        // as in the periodic table: "Si", "O"
    std::string label;          // "Si1", "O2"
    double x = 0, y = 0, z = 0; // fractional
    double occupancy = 1;
    double bIso = 0; // Angstrom^2
    int charge = 0;  // of an ion ("La3+": 3, "O2-": -2); 0 for an atom
    bool anisotropic = false;
    std::array<double, 6> u{}; // U11 U22 U33 U12 U13 U23, Angstrom^2, as CIF gives them
    // Of an atom of the cell: the index of its site in Structure::sites and
    // of the operation of cellOperations that put it there.
    int site = 0;
    int operation = 0;
    // Of a site of the asymmetric unit: the atoms of the cell its images make
    // (images closer than MERGE_DISTANCE counted once); 0 until they are counted.
    int multiplicity = 0;
};

struct Structure {
    std::string name;
    CellParameters cell;
    // The system that fits the space group, for makeCell: trigonal groups
    // in hexagonal axes are Hexagonal, in rhombohedral axes Trigonal.
    CrystalSystem system = CrystalSystem::Triclinic;
    SpaceGroup spaceGroup;
    std::vector<Site> sites;        // the asymmetric unit, each with its multiplicity
    std::vector<Site> cellAtoms;    // every atom of the unit cell (none when only counted)
    std::vector<std::string> notes; // what was assumed, e.g. a B of 0
    // The temperatures, K, the file states for its cell (_cell_measurement_temperature) and
    // for its displacement parameters (_diffrn_ambient_temperature); none where it states none.
    std::optional<double> cellTemperature;
    std::optional<double> displacementTemperature;
    // The name of the library entry the structure was read from ("Si"); empty for a
    // structure from a file of the user's.
    std::string libraryEntry;
};

// Space-group look-up in gemmi's table of settings (no table of our own).
// The default setting of a number (origin choice 1, hexagonal axes).
Outcome<SpaceGroup> spaceGroupByNumber(int number);
// A Hermann-Mauguin symbol, spaces optional, with the setting after a
// colon: "Fd-3m", "F d -3 m:2", "P 63 m c", "R-3c" (hexagonal axes),
// "R -3 c:R", "P3221", "P 1 21/c 1", "P21/c".
Outcome<SpaceGroup> spaceGroupByName(const std::string& symbol);
// The same, where a symbol without setting ("R 3") takes rhombohedral axes
// when the cell's angles say so (alpha = beta = gamma).
Outcome<SpaceGroup> spaceGroupByName(const std::string& symbol, const CellParameters& cell);
// A Hall symbol: "-F 4vw 2vw 3", "P 6c -2c".
Outcome<SpaceGroup> spaceGroupByHall(const std::string& symbol);
// Operations as CIF lists them ("x,y,z", "-y,x-y,z+2/3", ...): all the
// operations of the cell, the identity among them, in any order.
// With `hall`, the Hall symbol the file states beside them: the table's
// entry of that symbol when its operations are the same (no search through
// the table), else the entry the operations match.
Outcome<SpaceGroup> spaceGroupFromOperations(const std::vector<std::string>& triplets,
                                             const std::string& hall = std::string());
// The two origin choices of a group that has two (Fd-3m, Pnnn, P4/n, ...),
// choice 1 first, when `group` is one of them; empty otherwise.
std::vector<SpaceGroup> originChoices(const SpaceGroup& group);
// A number, else a Hermann-Mauguin symbol, else a Hall symbol.
Outcome<SpaceGroup> lookUpSpaceGroup(const std::string& text);

// The crystal system for makeCell that fits a space group and its setting.
CrystalSystem crystalSystemOf(const SpaceGroup& group);
// Every operation of the cell, centring included; the identity first.
std::vector<SymmetryOperation> cellOperations(const SpaceGroup& group);
// R x + t.
std::array<double, 3> applyOperation(const SymmetryOperation& operation,
                                     const std::array<double, 3>& fractional);
// "-y+1/2,x,z+3/4".
std::string operationText(const SymmetryOperation& operation);

// Whether the general reflection conditions of the group forbid (h k l)
// (indices in the group's own setting), for any 64-bit indices.
bool systematicallyAbsent(const SpaceGroup& group, std::int64_t h, std::int64_t k, std::int64_t l);

// Images of one site closer than this are one atom (a special position).
constexpr double MERGE_DISTANCE = 0.1; // Angstrom

// The atoms of the cell: every site under every operation, coordinates in
// [0, 1), images of a site closer than `mergeDistance` (measured with the
// cell's metric, across cell edges) counted once, each the image of the first
// operation that reaches it. An anisotropic U goes with the image:
// U*' = R U* R^T.
std::vector<Site> expandToCell(const CellParameters& cell, const SpaceGroup& group,
                               const std::vector<Site>& sites,
                               double mergeDistance = MERGE_DISTANCE);

// The images expandToCell would make of each site, counted without making
// them: each site's multiplicity is set; returns their sum, the atoms of the
// cell, or as soon as the sum passes `most` the sum so far.
std::size_t countImages(const CellParameters& cell, const SpaceGroup& group,
                        std::vector<Site>& sites, double mergeDistance = MERGE_DISTANCE,
                        std::size_t most = SIZE_MAX);

// The element's symbol as the periodic table writes it ("si" and "SI" give
// "Si"); empty when it names no element.
std::string elementSymbol(const std::string& text);
// Every element symbol of the periodic table, H to Og (for suggestions).
std::vector<std::string> elementSymbols();
// Relative atomic mass of an element symbol (gemmi's table of standard
// atomic weights); 0 for no element.
double atomicWeight(const std::string& symbol);

// Whether the cell's metric G is kept by every rotation R of the group
// (R^T G R = G, to a relative 1e-4): a hexagonal group needs a = b and
// gamma = 120 deg, a monoclinic one in its b-unique setting alpha = gamma = 90.
bool cellFitsGroup(const CellParameters& cell, const SpaceGroup& group);

// What a structure holds of its cell: every atom (for structure factors), or
// the sites with their multiplicities alone (the composition, the cell and the
// density, all that optics and the lattice's geometry need).
enum class CellAtoms { Expanded, Counted };

// Why no structure was made; `refused` when the cost model refused its size
// (cost/cost.h), not a fault of the input.
struct StructureFailure {
    std::string message;
    bool refused = false;
};

// A structure from its parts: checks the cell, its fit to the group and the element symbols
// (writing them as the periodic table does), sets the crystal system, weighs the
// expansion (sites times operations, and expanded the atoms it makes) and
// counts or expands the sites to the cell.
Outcome<Structure, StructureFailure> makeStructure(const std::string& name,
                                                   const CellParameters& cell,
                                                   const SpaceGroup& group, std::vector<Site> sites,
                                                   CellAtoms atoms);
// The same, expanded, a refusal's message as any other.
Outcome<Structure> makeStructure(const std::string& name, const CellParameters& cell,
                                 const SpaceGroup& group, std::vector<Site> sites);

// The contents of the cell, element by element in the order of the sites,
// occupancies summed: of the atoms of the cell, or of the sites times their
// multiplicities where the atoms were only counted.
std::vector<std::pair<std::string, double>> cellContent(const Structure& structure);

// The contents of the cell in Hill order (C, H, then alphabetical; all
// alphabetical without carbon), occupancies summed: "Si8", "Al12 O18",
// "Fe3.5 O4".
std::string chemicalFormula(const std::vector<Site>& atoms);
// The same of a structure's cell, also where its atoms were only counted.
std::string chemicalFormula(const Structure& structure);
// Mass density of the cell contents in g/cm^3.
double density(const Structure& structure);

} // namespace xtalyx
