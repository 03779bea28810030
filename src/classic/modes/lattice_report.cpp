#include <cstdio>
#include <iostream>

#include "cell/geometry.h"
#include "modes/modes.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct RowLabel {
    const char* label;
    int other1, other2; // the two rows whose angle is shown
};

void printRows(const Mat33& lattice, const RowLabel (&labels)[3]) {
    for (int i = 0; i < 3; ++i) {
        const Vec3& row = lattice.row(i);
        char text[512];
        std::snprintf(text, sizeof text, "   [ %9.6g %9.6g %9.6g ]    length=%-8.6g ", row[0],
                      row[1], row[2], norm(row));
        const double angle =
            angleBetweenVectors(lattice.row(labels[i].other1), lattice.row(labels[i].other2));
        std::cout << text << labels[i].label << angle * RAD_TO_DEG << "\n";
    }
}

const RowLabel DIRECT_LABELS[3] = {{"    alfa=", 1, 2}, {"    beta=", 0, 2}, {"    gama=", 0, 1}};
const RowLabel RECIPROCAL_LABELS[3] = {
    {"    alfa'=", 1, 2}, {"    beta'=", 0, 2}, {"    gama'=", 0, 1}};

} // namespace

void printLatticeReport(const Cell& cell) {
    std::cout << "\nDirect lattice vectors:\n";
    printRows(cell.direct, DIRECT_LABELS);
    std::cout << "Reciprocal lattice vectors:\n";
    printRows(cell.reciprocal, RECIPROCAL_LABELS);
    std::cout << "\nVolume of the elementary cell = " << cell.volume << " A^3\n"
              << "Volume of the reciprocal elementary cell = " << cell.reciprocalVolume
              << " A^-3\n\n";
}

} // namespace xtalyx
