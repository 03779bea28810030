#include "calculation/geometry.h"

namespace xtalyx {

std::vector<BraggRow> braggAngles(const BraggRequest& request) {
    std::vector<BraggRow> rows;
    rows.reserve(request.planes.size() * request.radiation.size());
    for (const Radiation& r : request.radiation) {
        for (const Miller& m : request.planes) {
            const double d = spacing(request.cell, m);
            rows.push_back({m, r, d, braggAngleAt(r.wavelength, d), sinThetaOverLambda(d)});
        }
    }
    return rows;
}

std::vector<AngleRow> planeAngles(const AngleRequest& request) {
    const std::vector<Miller> seconds =
        request.variants ? signVariants(request.second) : std::vector<Miller>{request.second};
    std::vector<AngleRow> rows;
    for (const Miller& second : seconds) {
        rows.push_back({request.first, second, planeAngle(request.cell, request.first, second)});
    }
    return rows;
}

} // namespace xtalyx
