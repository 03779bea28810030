#include "deformed/elasticity.h"

#include <array>
#include <cmath>
#include <string>

namespace xtalyx {

namespace {

// A fourth-rank tensor of compliances s_ijkl (epsilon_ij = s_ijkl sigma_kl).
using Tensor4 = std::array<std::array<std::array<std::array<double, 3>, 3>, 3>, 3>;

// The cubic tensor from Voigt's s11, s12, s44: s_iiii = s11, s_iijj = s12,
// s_ijij = s_ijji = s44 / 4 (J. F. Nye, Physical Properties of Crystals (1957)
// ch. 8: the factor 4 of the Voigt shear compliances).
Tensor4 cubicTensor(const CubicCompliance& c) {
    Tensor4 s{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == j) {
                s[i][i][i][i] = c.s11;
            } else {
                s[i][i][j][j] = c.s12;
                s[i][j][i][j] = c.s44 / 4;
                s[i][j][j][i] = c.s44 / 4;
            }
        }
    }
    return s;
}

// s'_pqrs = Q_pa Q_qb Q_rc Q_sd s_abcd, Q's rows the plate's axes in the
// crystal's frame.
Tensor4 rotated(const Tensor4& s, const PlateAxes& axes) {
    const Vec3 q[3] = {axes.x, axes.y, axes.z};
    // One index at a time: 4 x 81 x 3 products instead of 81 x 81.
    Tensor4 a = s;
    for (int slot = 0; slot < 4; ++slot) {
        Tensor4 b{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                for (int k = 0; k < 3; ++k) {
                    for (int l = 0; l < 3; ++l) {
                        double sum = 0;
                        for (int m = 0; m < 3; ++m) {
                            const int idx[4] = {i, j, k, l};
                            int from[4] = {i, j, k, l};
                            from[slot] = m;
                            sum += q[idx[slot]][m] * a[from[0]][from[1]][from[2]][from[3]];
                        }
                        b[i][j][k][l] = sum;
                    }
                }
            }
        }
        a = b;
    }
    return a;
}

bool finiteVector(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && norm(v) > 0;
}

Vec3 unit(const Vec3& v) {
    return (1 / norm(v)) * v;
}

// v without its component along the unit vector n.
Vec3 inPlane(const Vec3& v, const Vec3& n) {
    return v - dot(v, n) * n;
}

constexpr double ANGLE_TOLERANCE = 1e-6; // rad, between the cut's vectors and phi

} // namespace

Outcome<Elasticity> cubicElasticity(const CubicStiffness& c) {
    if (!(c.c44 > 0 && c.c11 > std::abs(c.c12) && c.c11 + 2 * c.c12 > 0) || !std::isfinite(c.c11) ||
        !std::isfinite(c.c12) || !std::isfinite(c.c44)) {
        return Outcome<Elasticity>::failure(
            "the elastic constants must make every strain cost energy: c44 > 0, c11 > |c12| "
            "and c11 + 2 c12 > 0");
    }
    Elasticity e;
    e.isotropic = false;
    e.stiffness = c;
    return e;
}

Outcome<Elasticity> isotropicElasticity(double poissonRatio) {
    if (!(poissonRatio > -1 && poissonRatio < 0.5)) {
        return Outcome<Elasticity>::failure("the Poisson ratio must lie between -1 and 1/2");
    }
    Elasticity e;
    e.isotropic = true;
    e.poissonRatio = poissonRatio;
    return e;
}

CubicCompliance complianceOf(const Elasticity& e) {
    if (e.isotropic) {
        return {1, -e.poissonRatio, 2 * (1 + e.poissonRatio)};
    }
    // The inverse of the cubic stiffness matrix (Nye 1957 ch. 8).
    const CubicStiffness& c = e.stiffness;
    const double d = (c.c11 - c.c12) * (c.c11 + 2 * c.c12);
    return {(c.c11 + c.c12) / d, -c.c12 / d, 1 / c.c44};
}

Vec3 defaultMeridional(const Vec3& normal) {
    const Vec3 n = unit(normal);
    int least = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(n[i]) < std::abs(n[least])) {
            least = i;
        }
    }
    Vec3 axis;
    axis[least] = 1;
    return unit(inPlane(axis, n));
}

PlateOrientation cutOfAsymmetry(const Vec3& reflection, double braggAngle, double asymmetry) {
    const Vec3 h = unit(reflection);
    const Vec3 m = defaultMeridional(h);
    const double sigma = std::sin(braggAngle - asymmetry) < 0 ? -1 : 1;
    const double c = std::cos(asymmetry), s = std::sin(asymmetry);
    return {reflection, -sigma * (c * h + s * m), -s * h + c * m};
}

Outcome<PlateAxes> plateAxes(const PlateOrientation& cut, double braggAngle, double asymmetry) {
    using Result = Outcome<PlateAxes>;
    if (!finiteVector(cut.reflection) || !finiteVector(cut.normal) ||
        (cut.meridional && !finiteVector(*cut.meridional))) {
        return Result::failure("the reflection, the surface normal and the meridional direction "
                               "must be finite vectors other than zero");
    }
    PlateAxes axes;
    axes.z = unit(cut.normal);
    Vec3 h = unit(cut.reflection);
    // In the plate's axes h / |h| = (-sin phi, -sigma cos phi), sigma = -1 where
    // the normal is turned so that the beam enters (sin(theta_B - phi) < 0).
    const double sigma = std::sin(braggAngle - asymmetry) < 0 ? -1 : 1;
    const double wantedZ = -sigma * std::cos(asymmetry);
    const double along = dot(h, axes.z);
    if (std::abs(std::abs(along) - std::abs(wantedZ)) > ANGLE_TOLERANCE) {
        return Result::failure(
            "the surface normal makes an angle of " +
            std::to_string(std::acos(std::min(1.0, std::abs(along))) * 180 / 3.141592653589793) +
            " deg with the reflection's vector, not the asymmetry's");
    }
    const Vec3 projection = inPlane(h, axes.z);
    const double sinPhi = std::sin(asymmetry);
    if (norm(projection) < ANGLE_TOLERANCE) {
        // h along the normal: the meridional direction says where x lies.
        const Vec3 m = cut.meridional ? *cut.meridional : defaultMeridional(axes.z);
        const Vec3 mp = inPlane(unit(m), axes.z);
        if (norm(mp) < ANGLE_TOLERANCE) {
            return Result::failure("the meridional direction must lie in the surface");
        }
        axes.x = unit(mp);
    } else {
        if (std::abs(wantedZ) > ANGLE_TOLERANCE) {
            // h's sign set by its normal component; x then follows from phi's sign.
            if (along * wantedZ < 0) {
                h = -1.0 * h;
            }
        } else if (cut.meridional && dot(*cut.meridional, projection) * sinPhi > 0) {
            // h in the surface (symmetric Laue): the meridional direction's sign
            // says which way the beam travels, x along -sin(phi) h.
            h = -1.0 * h;
        }
        const Vec3 x = unit(inPlane(h, axes.z));
        axes.x = sinPhi > 0 ? -1.0 * x : x;
        if (cut.meridional) {
            const Vec3 mp = inPlane(unit(*cut.meridional), axes.z);
            if (norm(mp) < ANGLE_TOLERANCE ||
                std::abs(std::abs(dot(unit(mp), axes.x)) - 1) > ANGLE_TOLERANCE) {
                return Result::failure(
                    "the meridional direction must lie in the surface and the plane of "
                    "diffraction");
            }
        }
    }
    axes.y = cross(axes.z, axes.x);
    return axes;
}

Outcome<BentPlateStrain> bentPlateStrain(const Elasticity& elasticity, const PlateAxes& axes,
                                         const Bending& bending) {
    using Result = Outcome<BentPlateStrain>;
    const double rx = bending.meridionalRadius;
    if (std::isnan(rx) || rx == 0 ||
        (bending.sagittalRadius &&
         (std::isnan(*bending.sagittalRadius) || *bending.sagittalRadius == 0))) {
        return Result::failure("a bending radius must be a length other than zero (infinite: "
                               "not bent)");
    }
    const Tensor4 s =
        rotated(cubicTensor(complianceOf(elasticity)), elasticity.isotropic ? PlateAxes{} : axes);
    enum { X = 0, Y = 1, Z = 2 };
    BentPlateStrain e;
    // sigma = zeta (a1 e_x e_x + a2 e_y e_y + a6 (e_x e_y + e_y e_x)).
    double a1 = 0, a2 = 0, a6 = 0;
    const double kx = 1 / rx;
    if (!bending.sagittalRadius) {
        // A meridional moment alone: sigma_xx only, epsilon_xx = zeta / R.
        a1 = kx / s[X][X][X][X];
    } else {
        // Both curvatures imposed, no twist: epsilon_xx, epsilon_yy, epsilon_xy given.
        const double ky = 1 / *bending.sagittalRadius;
        const Mat33 m(Vec3{s[X][X][X][X], s[X][X][Y][Y], 2 * s[X][X][X][Y]},
                      Vec3{s[Y][Y][X][X], s[Y][Y][Y][Y], 2 * s[Y][Y][X][Y]},
                      Vec3{s[X][Y][X][X], s[X][Y][Y][Y], 2 * s[X][Y][X][Y]});
        const Outcome<Mat33> inv = inverse(m);
        if (!inv) {
            return Result::failure("the plate's in-plane compliances are singular");
        }
        const Vec3 a = *inv * Vec3{kx, ky, 0};
        a1 = a[0];
        a2 = a[1];
        a6 = a[2];
    }
    const auto strain = [&](int i, int j) {
        return s[i][j][X][X] * a1 + s[i][j][Y][Y] * a2 + 2 * s[i][j][X][Y] * a6;
    };
    e.xx = strain(X, X);
    e.yy = strain(Y, Y);
    e.zz = strain(Z, Z);
    e.xz = strain(X, Z);
    return e;
}

} // namespace xtalyx
