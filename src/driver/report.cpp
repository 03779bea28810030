#include "report.h"

#include <cstdio>
#include <iostream>

#include "cell/geometry.h"
#include "lattice/lattice.h"
#include "linalg/constants.h"
#include "linalg/vector.h"

namespace xtalyx {

namespace {

struct RowLabel {
    const char* label;
    int other1, other2; // the two rows whose angle is shown
};

void printRows(const Matrix& lattice, const RowLabel (&labels)[3]) {
    for (int i = 0; i < 3; ++i) {
        const Vector& row = *lattice.rows[i];
        char text[512];
        std::snprintf(text, sizeof text, "   [ %9.6g %9.6g %9.6g ]    length=%-8.6g ",
                      row.elements[0], row.elements[1], row.elements[2],
                      static_cast<double>(norm(row)));
        const double angle =
            angleBetweenVectors(*lattice.rows[labels[i].other1], *lattice.rows[labels[i].other2]);
        std::cout << text << labels[i].label << angle * RAD_TO_DEG << "\n";
    }
}

const RowLabel DIRECT_LABELS[3] = {{"    alfa=", 1, 2}, {"    beta=", 0, 2}, {"    gama=", 0, 1}};
const RowLabel RECIPROCAL_LABELS[3] = {
    {"    alfa'=", 1, 2}, {"    beta'=", 0, 2}, {"    gama'=", 0, 1}};

} // namespace

void printLatticeReport(double cellVolume) {
    // With the factor 2 pi this is (2 pi)^3 / V up to rounding.
    const double reciprocalVolume = static_cast<double>(dot(
        cross(*reciprocalLattice.rows[0], *reciprocalLattice.rows[1]), *reciprocalLattice.rows[2]));
    std::cout << "\nDirect lattice vectors:\n";
    printRows(directLattice, DIRECT_LABELS);
    std::cout << "Reciprocal lattice vectors:\n";
    printRows(reciprocalLattice, RECIPROCAL_LABELS);
    std::cout << "\nVolume of the elementary cell = " << cellVolume << " A^3\n"
              << "Volume of the reciprocal elementary cell = " << reciprocalVolume << " A^-3\n\n";
}

} // namespace xtalyx
