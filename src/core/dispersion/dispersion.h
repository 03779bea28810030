#pragma once

#include <istream>
#include <string>
#include <vector>

namespace xtalyx {

// The dispersion correction f' + i f'' of an atom (electrons).
struct DispersionCorrection {
    double fPrime = 0;
    double fDoublePrime = 0;
};

// f' and f'' of one element at one photon energy.
struct DispersionPoint {
    double energy;       // eV
    double fPrime;       // electrons
    double fDoublePrime; // electrons
};

enum class GridRead {
    absent,  // the entry carries the five reference pairs only
    read,    // grid holds two or more points, energies ascending
    damaged, // a grid block begins but cannot be read whole
};

// Reads the energy grid that may follow the ten dispersion numbers of an entry
// of the atomic data file, from a stream standing right after the tenth number:
//     # grid:
//     count
//     energy f' f''  energy f' f''  ...   (count triplets, any number a line)
// The grid begins with the marker "# grid:" as the next word, which no entry
// of the classic layout holds by chance. Anything else there (the next
// entry's symbol, another comment, a note, the end of the file) means there
// is none, and the stream is left standing at that word, unread (it must be
// seekable). A grid is damaged when the count is not a whole number of at
// least 2, a value is not a number, energies are not positive and ascending,
// or the last triplet's line goes on.
// `grid` is filled only when the result is GridRead::read.
GridRead readDispersionGrid(std::istream& in, std::vector<DispersionPoint>& grid);

// An absorption edge of an element: where f' dips and f'' jumps.
struct AbsorptionEdge {
    std::string shell; // K, L1, L2, L3, M1, ...
    double energy;     // eV
};

enum class EdgesRead {
    absent,  // no edge line follows: the stream is left where it stood
    read,    // edges holds one edge or more, energies ascending
    damaged, // an edge line begins but cannot be read whole
};

// Reads the comment line that may follow an entry's grid in the atomic data
// file and names the edges inside the grid's span:
//     # edges [eV]: K 10367.1
//     # edges [eV]: L3 11918.7  L2 13733.6  L1 14352.8  K 80724.9
// It is a comment to a reader of the classic layout. A word that is no
// comment is left unread; a comment line of another kind is taken whole.
// A line is damaged when it names no edge, a shell has no positive energy
// or the energies do not ascend.
// `edges` is filled only when the result is EdgesRead::read.
EdgesRead readAbsorptionEdges(std::istream& in, std::vector<AbsorptionEdge>& edges);

// f' and f'' taken at an energy.
struct DispersionLookup {
    DispersionCorrection value;
    bool outsideGrid = false; // the energy lies beyond the grid: its end values
    // The source has no data at the energy (Henke above 30 keV): the value
    // is no source's, and a caller refuses it.
    bool noData = false;
    bool fromUserTable = false; // taken from a user's table of the element
};

// f' and f'' at `energy` [eV] from the two grid points that bracket it:
// f' linear in ln E; f'' linear in ln f'' against ln E where both points have
// f'' > 0, else linear in ln E. Outside the grid the values of its nearer
// end. At a grid point its own values, exactly. `grid` as read above.
DispersionLookup interpolateDispersion(const std::vector<DispersionPoint>& grid, double energy);

} // namespace xtalyx
