#include "lattice/geometry.h"

#include <cmath>
#include <iostream>

#include "cell/geometry.h"
#include "lattice/lattice.h"

namespace xtalyx {

bool debugMode = false;

double interplanarDistance(int32_t h, int32_t k, int32_t l) {
    return spacing(toMat33(reciprocalLattice), h, k, l);
}

double braggAngle(double lambda, int32_t h, int32_t k, int32_t l, double& d) {
    if (h == 0 && k == 0 && l == 0) {
        return 0;
    }
    d = interplanarDistance(h, k, l);
    const std::optional<double> angle = braggAngleAt(lambda, d);
    return angle ? *angle : NO_DIFFRACTION_ANGLE;
}

double angleBetweenPlanes(int64_t h1, int64_t k1, int64_t l1, int64_t h2, int64_t k2, int64_t l2) {
    const Miller p{h1, k1, l1};
    const Miller q{h2, k2, l2};
    if (debugMode) {
        std::cout << "Testing purposes: first x="
                  << planeCosineFromVectors(toMat33(reciprocalLattice), p, q) << std::endl;
    }
    const double x = planeCosine(toMat33(reciprocalMetric), p, q);
    if (debugMode) {
        std::cout << "Testing purposes: second x=" << x << std::endl;
    }
    return std::acos(x);
}

} // namespace xtalyx
