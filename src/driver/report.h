#pragma once

namespace xtalyx {

// Prints the direct and reciprocal lattice vectors with their lengths and the
// angles between the other two vectors of each set, then both cell volumes.
void printLatticeReport(double cellVolume);

} // namespace xtalyx
