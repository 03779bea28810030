#pragma once

#include <istream>
#include <vector>

namespace xtalyx {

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
//     count
//     energy f' f''  energy f' f''  ...   (count triplets, any number a line)
// The block begins with a number; anything else (the next entry's symbol, a
// comment, the end of the file) means there is none, and the stream is left
// standing at that word, unread. A block is damaged when the count is not a
// whole number of at least 2, a value is not a number, energies are not
// positive and ascending, or the last triplet's line goes on.
// `grid` is filled only when the result is GridRead::read.
GridRead readDispersionGrid(std::istream& in, std::vector<DispersionPoint>& grid);

struct InterpolatedDispersion {
    double fPrime;
    double fDoublePrime;
    bool outsideGrid; // energy below the first or above the last grid point
};

// f' and f'' at `energy` [eV] from the two grid points that bracket it:
// f' linear in ln E; f'' linear in ln f'' against ln E where both points have
// f'' > 0, else linear in ln E. Outside the grid the values of its nearer
// end. At a grid point its own values, exactly. `grid` as read above.
InterpolatedDispersion interpolateDispersion(const std::vector<DispersionPoint>& grid,
                                             double energy);

} // namespace xtalyx
