#pragma once

// Spacings, Bragg angles and the angles between planes of a cell (xtalyx
// bragg and angle).

#include <optional>
#include <vector>

#include "calculation/inputs.h"
#include "cell/cell.h"
#include "cell/geometry.h"

namespace xtalyx {

struct BraggRequest {
    Cell cell;
    std::vector<Miller> planes;
    std::vector<Radiation> radiation;
};

struct BraggRow {
    Miller hkl;
    Radiation radiation;
    double d = 0;                // Angstrom
    std::optional<double> theta; // the Bragg angle, radians; none where lambda > 2d
    double s = 0;                // sin(theta)/lambda = 1/(2d), 1/Angstrom
};

// A row for each plane at each wavelength, the wavelength outermost.
std::vector<BraggRow> braggAngles(const BraggRequest& request);

struct AngleRequest {
    Cell cell;
    Miller first, second;
    bool variants = false; // every sign variant of the second, in the order of -a
};

struct AngleRow {
    Miller first, second;
    PlaneAngle angle; // radians
};

std::vector<AngleRow> planeAngles(const AngleRequest& request);

} // namespace xtalyx
