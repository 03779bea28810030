#include "cell/cell.h"

#include <cctype>
#include <cmath>

#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

struct SystemInfo {
    CrystalSystem system;
    const char* name;        // as the classic menu spells it
    const char* englishName; // for the command line
    const char* freeNames[6];
    int freeCount;
};

const SystemInfo SYSTEMS[] = {
    {CrystalSystem::Cubic, "Cubic", "cubic", {"a"}, 1},
    {CrystalSystem::Tetragonal, "Tetragonal", "tetragonal", {"a", "c"}, 2},
    {CrystalSystem::Orthorhombic, "Orthorombic", "orthorhombic", {"a", "b", "c"}, 3},
    {CrystalSystem::Hexagonal, "Hexagonal", "hexagonal", {"a", "c"}, 2},
    {CrystalSystem::Monoclinic, "Monoclinic", "monoclinic", {"a", "b", "c", "gamma"}, 4},
    {CrystalSystem::Trigonal, "Trigonal", "trigonal", {"a", "alpha"}, 2},
    {CrystalSystem::Triclinic,
     "Triclinic",
     "triclinic",
     {"a", "b", "c", "alpha", "beta", "gamma"},
     6},
};

const SystemInfo& infoOf(CrystalSystem system) {
    return SYSTEMS[static_cast<int>(system)];
}

// Orthogonal systems take the product of the lengths; the others (and a
// product that underflowed to zero) the triple product of the built rows.
double volumeOf(CrystalSystem system, const CellParameters& p, const Mat33& direct) {
    double volume = 0;
    switch (system) {
    case CrystalSystem::Cubic:
        volume = p.a * p.a * p.a;
        break;
    case CrystalSystem::Tetragonal:
        volume = p.a * p.a * p.c;
        break;
    case CrystalSystem::Orthorhombic:
        volume = p.a * p.b * p.c;
        break;
    default:
        break;
    }
    if (volume != 0) {
        return volume;
    }
    return dot(cross(direct.row(0), direct.row(1)), direct.row(2));
}

} // namespace

const char* crystalSystemName(CrystalSystem system) {
    return infoOf(system).name;
}

bool crystalSystemFromName(const std::string& name, CrystalSystem& system) {
    const std::string wanted = lowerCase(name);
    for (const SystemInfo& info : SYSTEMS) {
        if (wanted == info.englishName || wanted == lowerCase(info.name) ||
            (wanted == "rhombohedral" && info.system == CrystalSystem::Trigonal)) {
            system = info.system;
            return true;
        }
    }
    return false;
}

int freeParameterCount(CrystalSystem system) {
    return infoOf(system).freeCount;
}

const char* freeParameterName(CrystalSystem system, int index) {
    return infoOf(system).freeNames[index];
}

CellParameters parametersFromFree(CrystalSystem system, const double* free) {
    CellParameters p;
    p.a = p.b = p.c = free[0];
    switch (system) {
    case CrystalSystem::Cubic:
        break;
    case CrystalSystem::Tetragonal:
        p.c = free[1];
        break;
    case CrystalSystem::Orthorhombic:
        p.b = free[1];
        p.c = free[2];
        break;
    case CrystalSystem::Hexagonal:
        p.c = free[1];
        p.gamma = 120;
        break;
    case CrystalSystem::Monoclinic:
        p.b = free[1];
        p.c = free[2];
        p.gamma = free[3];
        break;
    case CrystalSystem::Trigonal:
        p.alpha = p.beta = p.gamma = free[1];
        break;
    case CrystalSystem::Triclinic:
        p.b = free[1];
        p.c = free[2];
        p.alpha = free[3];
        p.beta = free[4];
        p.gamma = free[5];
        break;
    }
    return p;
}

// a along +x, b in the xy plane, c completing a right-handed frame (the
// usual orthogonalisation with a parallel to x, e.g. Giacovazzo,
// Fundamentals of Crystallography, 3rd ed., sect. 2.E). Impossible angles
// make the square root not-a-number, which flows through.
Mat33 directLatticeOf(const CellParameters& p) {
    const double alfa = p.alpha * DEG_TO_RAD;
    const double beta = p.beta * DEG_TO_RAD;
    const double gamma = p.gamma * DEG_TO_RAD;
    const double t = (std::cos(alfa) - std::cos(beta) * std::cos(gamma)) / std::sin(gamma);
    const double w = std::sqrt(1 - std::cos(beta) * std::cos(beta) - t * t);
    Mat33 direct({p.a, 0, 0}, {p.b * std::cos(gamma), p.b * std::sin(gamma), 0},
                 {p.c * std::cos(beta), p.c * t, p.c * w});
    // Removes the rounding residue of cos 90 deg so orthogonal cells stay orthogonal.
    zeroSmallRowEntries(direct, SNAP_TOLERANCE);
    return direct;
}

Outcome<Mat33> reciprocalMetricOf(const Mat33& direct) {
    const Outcome<Mat33> q = inverse(direct);
    if (!q) {
        return q;
    }
    Mat33 metric = transpose(*q) * *q;
    zeroSmallMetricEntries(metric, SNAP_TOLERANCE);
    return metric;
}

namespace {

Mat33 metricOfLattice(const Mat33& direct) {
    Mat33 metric = direct * transpose(direct);
    zeroSmallMetricEntries(metric, SNAP_TOLERANCE);
    return metric;
}

} // namespace

Mat33 directMetricOf(const CellParameters& parameters) {
    return metricOfLattice(directLatticeOf(parameters));
}

double cellVolume(CrystalSystem system, const CellParameters& parameters) {
    return volumeOf(system, parameters, directLatticeOf(parameters));
}

Outcome<Cell> makeCell(CrystalSystem system, const CellParameters& parameters) {
    Cell cell;
    cell.system = system;
    cell.parameters = parameters;
    cell.direct = directLatticeOf(parameters);
    const Outcome<Mat33> q = inverse(cell.direct);
    if (!q) {
        return Outcome<Cell>::failure("the cell vectors are not independent");
    }
    cell.volume = volumeOf(system, parameters, cell.direct);
    cell.reciprocal = TWO_PI * transpose(*q);
    zeroSmallRowEntries(cell.reciprocal, SNAP_TOLERANCE);
    const Mat33& r = cell.reciprocal;
    cell.reciprocalVolume = dot(cross(r.row(0), r.row(1)), r.row(2));
    cell.reciprocalMetric = *reciprocalMetricOf(cell.direct);
    cell.directMetric = metricOfLattice(cell.direct);
    return cell;
}

std::string checkCellLength(double length) {
    if (!(length >= SHORTEST_CELL_LENGTH && length <= LONGEST_CELL_LENGTH)) {
        return "cell lengths must lie between 0.001 and 10000 A";
    }
    return std::string();
}

std::string checkCellAngles(const CellParameters& p) {
    const double angles[] = {p.alpha, p.beta, p.gamma};
    for (double x : angles) {
        if (!(x > 0 && x < 180)) {
            return "cell angles must lie between 0 and 180 degrees";
        }
    }
    // The squared volume over (abc)^2 must be positive.
    const double ca = std::cos(p.alpha * DEG_TO_RAD), cb = std::cos(p.beta * DEG_TO_RAD),
                 cg = std::cos(p.gamma * DEG_TO_RAD);
    if (!(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg > 1e-12)) {
        return "these cell angles make no cell";
    }
    return std::string();
}

std::string checkCell(const CellParameters& p) {
    for (double x : {p.a, p.b, p.c}) {
        const std::string wrong = checkCellLength(x);
        if (!wrong.empty()) {
            return wrong;
        }
    }
    return checkCellAngles(p);
}

} // namespace xtalyx
