#!/usr/bin/python3
"""Bent and strained crystals evaluated apart from the program, for the deformed tests.

Conventions of doc/physics.md ("Two-beam case, general geometry", "Deformed crystals"): chi
with Im chi_0 < 0, waves exp(-i k.r); phi the angle between surface and planes, the beam
meeting the surface at theta - phi; gamma_0 = sin(theta_B - phi), gamma_h = -sin(theta_B +
phi), both turned where gamma_0 < 0; b = gamma_0 / gamma_h; the plate's axes x (along the
surface, the way the beam travels), z (inward normal).

- chi from xraylib: f0 = FF_Rayl (Hubbell's form factors), f' = Fi, f'' = -Fii, the
  Debye-Waller factor exp(-B s^2) with B = 0.4632 A^2 (V. F. Sears & S. A. Shelley, Acta
  Cryst. A47 (1991) 441), the diamond structure summed here.
- Elasticity: xrayutilities' stiffness matrix of Si, Ge, C inverted with numpy, the
  compliance tensor rotated to the plate's axes with numpy.einsum; a plate bent by a
  meridional moment (stress sigma_xx alone) or to two imposed curvatures without twist.
  Isotropic plates from the textbook formulas (S. Timoshenko & S. Woinowsky-Krieger, Theory
  of Plates and Shells (1959) ch. 1): epsilon_zz = -nu / R, -nu / (1 - nu) / R cylindrical,
  -2 nu / (1 - nu) / R spherical.
- The strain gradient B = d^2(h.u)/ds_0 ds_h from an explicit displacement of the strain
  field epsilon = zeta E (zeta the depth below the middle plane), by central differences
  along the beams.
- Curves: the Takagi-Taupin equations of the usual two-beam form with the depth-dependent
  deviation, integrated by scipy's solve_ivp (DOP853, rtol 1e-11) as the linear pair
  (D_0, D_h): Bragg case from the back surface (D_0 = 1, D_h = 0 there) to the entrance,
  normalised there; Laue case from the entrance. A half-space starts below the strain
  profile from the flat crystal's decaying eigenvector (numpy.linalg.eig).
- Limits: the kinematical integral Q t / gamma_0 with its absorption factor (doc/physics.md);
  the multilamellar approximation of a strongly bent Laue plate: thin perfect lamellae at
  their local deviation, each the flat plate of two_beam_reference.usual (Zachariasen 1945),
  the incident intensity passed on and the reflected one absorbed on its way out.

    /usr/bin/python3 tests/core/deformed/takagi_reference.py > tests/core/deformed/takagi_reference.txt
"""
import os
import sys

import numpy as np
import xraylib
import xrayutilities as xu
from scipy.integrate import solve_ivp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "diffraction"))
from reference import HC, R_E  # noqa: E402
import two_beam_reference as ref  # noqa: E402

A_SI = 5.431020511  # Angstrom, CODATA 2018
B_SI = 0.4632  # A^2, Sears & Shelley (1991)
MICRON = 1e4
METRE = 1e10


def g(x):
    return repr(float(x))


# --- Susceptibilities --------------------------------------------------------------------

def silicon_chi(hkl, energy):
    """lambda, theta_B, chi_0, chi_h, chi_-h of silicon at the energy (eV)."""
    lam = HC / energy
    fcc = np.array([(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)])
    sites = np.vstack([fcc, fcc + 0.25])
    fp = xraylib.Fi(14, energy / 1000)
    fpp = -xraylib.Fii(14, energy / 1000)

    def structure(h):
        h = np.array(h, float)
        s = np.linalg.norm(h) / (2 * A_SI)
        f = (xraylib.FF_Rayl(14, s) + fp + 1j * fpp) * np.exp(-B_SI * s * s)
        return f * np.exp(2j * np.pi * sites @ h).sum()

    scale = -R_E * lam ** 2 / (np.pi * A_SI ** 3)
    d = A_SI / np.sqrt(sum(i * i for i in hkl))
    return (lam, np.arcsin(lam / (2 * d)), scale * structure((0, 0, 0)), scale * structure(hkl),
            scale * structure(tuple(-i for i in hkl)))


# --- Geometry -----------------------------------------------------------------------------

def geometry(theta, phi):
    """gamma_0, gamma_h, sigma (-1 where the normal is turned), s_0x, s_hx."""
    g0, gh = np.sin(theta - phi), -np.sin(theta + phi)
    sigma = 1.0
    if g0 < 0:
        g0, gh, sigma = -g0, -gh, -1.0
    return g0, gh, sigma, np.cos(theta - phi), np.cos(theta + phi)


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


def plate_axes(h, normal, theta, phi, meridional=None):
    """x, y, z of the plate in the crystal's frame, as the program defines them."""
    z = unit(normal)
    h = unit(h)
    sigma = -1.0 if np.sin(theta - phi) < 0 else 1.0
    wanted = -sigma * np.cos(phi)
    projection = h - (h @ z) * z
    if np.linalg.norm(projection) < 1e-6:
        m = unit(meridional)
        x = unit(m - (m @ z) * z)
    else:
        if abs(wanted) > 1e-6:
            if (h @ z) * wanted < 0:
                h = -h
        elif meridional is not None and np.dot(meridional, projection) * np.sin(phi) > 0:
            h = -h
        x = unit(h - (h @ z) * z)
        if np.sin(phi) > 0:
            x = -x
    return x, np.cross(z, x), z


# --- Elasticity ----------------------------------------------------------------------------

VOIGT = {(0, 0): 0, (1, 1): 1, (2, 2): 2, (1, 2): 3, (2, 1): 3, (0, 2): 4, (2, 0): 4,
         (0, 1): 5, (1, 0): 5}


def compliance_tensor(stiffness):
    """s_ijkl from a 6 x 6 Voigt stiffness matrix: S = C^-1, s_ijkl = S_mn / (factors 2 of the
    shear indices)."""
    s6 = np.linalg.inv(stiffness)
    s = np.zeros((3, 3, 3, 3))
    for i in range(3):
        for j in range(3):
            for k in range(3):
                for l in range(3):
                    m, n = VOIGT[(i, j)], VOIGT[(k, l)]
                    s[i, j, k, l] = s6[m, n] / ((2 if m > 2 else 1) * (2 if n > 2 else 1))
    return s


def bent_strain(s, axes, rx, ry=None):
    """E (3 x 3, plate axes): the strain at depth zeta below the middle plane is zeta E."""
    q = np.array(axes)
    t = np.einsum("pa,qb,rc,sd,abcd->pqrs", q, q, q, q, s)
    if ry is None:
        a1, a2, a6 = 1 / (rx * t[0, 0, 0, 0]), 0.0, 0.0
    else:
        m = np.array([[t[0, 0, 0, 0], t[0, 0, 1, 1], 2 * t[0, 0, 0, 1]],
                      [t[1, 1, 0, 0], t[1, 1, 1, 1], 2 * t[1, 1, 0, 1]],
                      [t[0, 1, 0, 0], t[0, 1, 1, 1], 2 * t[0, 1, 0, 1]]])
        a1, a2, a6 = np.linalg.solve(m, [1 / rx, 1 / ry, 0.0])
    sigma = np.array([[a1, a6, 0], [a6, a2, 0], [0, 0, 0]])
    return np.einsum("ijkl,kl->ij", t, sigma)


def stiffness_of(name):
    return {"Si": xu.materials.Si, "Ge": xu.materials.Ge, "diamond": xu.materials.C}[name].cij / 1e9


def isotropic_strain(nu, rx, ry=None):
    """E of an isotropic plate from the textbook formulas."""
    if ry is None:
        return np.diag([1 / rx, -nu / rx, -nu / rx])
    return np.diag([1 / rx, 1 / ry, -nu / (1 - nu) * (1 / rx + 1 / ry)])


def radius_text(r):
    return "none" if r is None else ("inf" if np.isinf(r) else g(r))


def elastic_lines(out):
    out.write("# elastic CRYSTAL normal(3) meridional(3) Rx Ry | Exx Eyy Ezz Exz (per unit 1/R)\n")
    orientations = [((0, 0, 1), (1, 0, 0)), ((0, 0, 1), (1, 1, 0)), ((1, 1, 1), (1, -1, 0)),
                    ((1, 1, 1), (1, 1, -2)), ((1, 1, 0), (0, 0, 1)), ((1, 1, 0), (1, -1, 0)),
                    ((3, 1, 1), (0, 1, -1)), ((3, 1, 1), (-2, 3, 3))]
    radii = [(1.0, None), (1.0, np.inf), (1.0, 1.0), (1.0, -2.0), (np.inf, 1.0)]
    for name in ("Si", "Ge", "diamond"):
        s = compliance_tensor(stiffness_of(name))
        for normal, meridional in orientations:
            z = unit(normal)
            x = unit(np.array(meridional, float))
            axes = (x, np.cross(z, x), z)
            for rx, ry in radii:
                e = bent_strain(s, axes, rx, ry)
                out.write(f"elastic {name} {' '.join(map(str, normal))} "
                          f"{' '.join(map(str, meridional))} {radius_text(rx)} {radius_text(ry)} "
                          f"| {g(e[0, 0])} {g(e[1, 1])} {g(e[2, 2])} {g(e[0, 2])}\n")
    for nu in (0.22, 0.3):
        for rx, ry in radii:
            e = isotropic_strain(nu, rx, ry)
            out.write(f"elastic nu={nu} 0 0 1 1 0 0 {radius_text(rx)} {radius_text(ry)} "
                      f"| {g(e[0, 0])} {g(e[1, 1])} {g(e[2, 2])} {g(e[0, 2])}\n")


# --- The strain gradient ------------------------------------------------------------------

def displacement(e, x, y, z):
    """A displacement whose strain is z E (checked below by differences)."""
    ux = z * (e[0, 0] * x + e[0, 1] * y) + e[0, 2] * z * z
    uy = z * (e[0, 1] * x + e[1, 1] * y) + e[1, 2] * z * z
    uz = -(e[0, 0] * x * x + 2 * e[0, 1] * x * y + e[1, 1] * y * y) / 2 + e[2, 2] * z * z / 2
    return np.array([ux, uy, uz])


def strain_gradient(e, k, theta, phi):
    """d^2(h.u)/ds_0 ds_h by central differences of h.u along the beams (plate axes)."""
    g0, gh, sigma, s0x, shx = geometry(theta, phi)
    hlen = 2 * k * np.sin(theta)
    hvec = np.array([-hlen * np.sin(phi), 0, -sigma * hlen * np.cos(phi)])
    s0 = np.array([s0x, 0, g0])
    sh = np.array([shx, 0, gh])
    step = 1.0

    def phase(r):
        return hvec @ displacement(e, *r)

    # Quadratic in the coordinates: the differences are exact but for rounding.
    p0 = np.array([3.0, 0.0, 2.0])
    value = (phase(p0 + step * (s0 + sh)) - phase(p0 + step * (s0 - sh)) -
             phase(p0 - step * (s0 - sh)) + phase(p0 - step * (s0 + sh))) / (4 * step * step)
    # The displacement's strain is z E: its symmetric gradient by differences.
    for i, j in ((0, 0), (1, 1), (2, 2), (0, 2), (0, 1)):
        d = np.zeros(3)
        d[j] = 1e-3
        dj = (displacement(e, *(p0 + d))[i] - displacement(e, *(p0 - d))[i]) / 2e-3
        d = np.zeros(3)
        d[i] = 1e-3
        di = (displacement(e, *(p0 + d))[j] - displacement(e, *(p0 - d))[j]) / 2e-3
        assert abs((dj + di) / 2 - p0[2] * e[i, j]) < 1e-9 * (1 + abs(p0[2] * e[i, j]))
    return value


def gradient_lines(out):
    out.write("# gradient NAME energy h(3) normal(3) meridional(3) phi Rx Ry CRYSTAL | "
              "thetaB x(3) Exx Ezz Exz B\n")
    cases = [
        ("Si111-sym", 8048.0, (1, 1, 1), (1, 1, 1), (1, -1, 0), 1, 1.0, None, "Si"),
        ("Si111-sym-sphere", 8048.0, (1, 1, 1), (1, 1, 1), (1, 1, -2), 1, 1.0, 1.0, "Si"),
        ("Si113-from-001", 8048.0, (1, 1, 3), (0, 0, 1), (1, 1, 0), 1, 1.0, None, "Si"),
        ("Si113-from-001-out", 8048.0, (1, 1, 3), (0, 0, 1), (1, 1, 0), -1, 1.0, None, "Si"),
        ("Si111-laue-001", 30000.0, (1, 1, 1), (0, 0, 1), (1, 1, 0), 1, 1.0, None, "Si"),
        ("Si111-laue-001-other", 30000.0, (1, 1, 1), (0, 0, 1), (1, 1, 0), -1, 1.0, np.inf, "Si"),
        # (111) from a (311) surface: the plane of diffraction holds [-233], along which
        # the bent plate shears (E_xz).
        ("Si111-laue-311", 30000.0, (1, 1, 1), (3, 1, 1), (-2, 3, 3), 1, 1.0, None, "Si"),
        ("Si220-sym-laue", 20000.0, (2, 2, 0), (1, -1, 0), (1, 1, 0), 1, 1.0, None, "Si"),
        ("Si220-sym-laue-iso", 20000.0, (2, 2, 0), (1, -1, 0), (1, 1, 0), 1, 1.0, None, "nu=0.3"),
        ("Si111-sym-iso", 8048.0, (1, 1, 1), (1, 1, 1), (1, -1, 0), 1, 1.0, None, "nu=0.3"),
    ]
    for name, energy, h, normal, meridional, sign, rx, ry, crystal in cases:
        lam, theta, *_ = silicon_chi(h, energy)
        k = 2 * np.pi / lam
        hu, nu_ = unit(h), unit(normal)
        phi = sign * np.arccos(min(1.0, abs(hu @ nu_)))
        if abs(hu @ nu_) > 1 - 1e-12:
            phi = 0.0
        axes = plate_axes(h, normal, theta, phi, meridional)
        if crystal.startswith("nu="):
            nu = float(crystal[3:])
            e = isotropic_strain(nu, rx * METRE, None if ry is None else ry * METRE)
        else:
            s = compliance_tensor(stiffness_of(crystal))
            e = bent_strain(s, axes, rx * METRE, None if ry is None else ry * METRE)
        b = strain_gradient(e, k, theta, phi)
        if crystal.startswith("nu=") and abs(phi) < 1e-12:
            # Symmetric Bragg, isotropic: B = (|h| / R)(cos^2 - nu sin^2), the cut's formula.
            nu = float(crystal[3:])
            expect = 2 * k * np.sin(theta) / (rx * METRE) * (np.cos(theta) ** 2 -
                                                              nu * np.sin(theta) ** 2)
            assert abs(b - expect) < 1e-9 * abs(expect), (b, expect)
        out.write(f"gradient {name} {g(energy)} {' '.join(map(str, h))} "
                  f"{' '.join(map(str, normal))} {' '.join(map(str, meridional))} {g(phi)} "
                  f"{radius_text(rx)} {radius_text(ry)} {crystal} | {g(theta)} "
                  f"{' '.join(g(v) for v in axes[0])} {g(e[0, 0])} {g(e[2, 2])} {g(e[0, 2])} "
                  f"{g(b)}\n")


# --- Curves -------------------------------------------------------------------------------

def local_gradient(b, theta, phi, k, thickness, nodes, hz):
    """d(h.u)/dz at depths: the bending's B (z - t/2) / (gamma_0 gamma_h) and h_z times the
    profile's strain, linear between its nodes."""
    g0, gh, *_ = geometry(theta, phi)
    depths = np.array([n[0] for n in nodes]) if nodes else None
    strains = np.array([n[1] for n in nodes]) if nodes else None

    def at(z):
        value = b * (z - thickness / 2) / (g0 * gh) if thickness > 0 else 0.0
        if nodes:
            value += hz * np.interp(z, depths, strains)
        return value
    return at


def tt_curve(offsets, relative, lam, theta, phi, laue, thickness, c, chis, gradient_at,
             breaks=()):
    """R and T at the points (arrays of offsets and relative energies), all at once; the
    integration stops at the depths `breaks`, where the strain may step (a half-space
    starts below the last)."""
    chi0, chih, chihb = chis
    g0, gh, *_ = geometry(theta, phi)
    grow = 1 + np.asarray(relative, float)
    scale = 1 / grow ** 2
    k = 2 * np.pi / lam * grow
    x0, xh, xhb = chi0 * scale, c * chih * scale, c * chihb * scale
    alpha = -2 * np.sin(2 * theta) * (np.asarray(offsets, float) + np.tan(theta) * relative)
    a, cc = -1j * k / (2 * g0), -1j * k / (2 * gh)
    q = -2 * gh / k
    n = len(alpha)

    def rhs(z, y):
        d0, dh = y[:n], y[n:]
        al = alpha + q * gradient_at(z)
        return np.concatenate([a * (x0 * d0 + xhb * dh), cc * ((x0 - al) * dh + xh * d0)])

    def run(y, depths):
        for z0, z1 in zip(depths[:-1], depths[1:]):
            y = solve_ivp(rhs, (z0, z1), y, method="DOP853", rtol=1e-11, atol=1e-14).y[:, -1]
        return y[:n], y[n:]

    inner = [z for z in breaks if 0 < z < thickness]
    if laue:
        y0 = np.concatenate([np.ones(n), np.zeros(n)]).astype(complex)
        d0, dh = run(y0, [0.0] + inner + [thickness])
        return abs(dh) ** 2 * abs(gh) / g0, abs(d0) ** 2
    if thickness > 0:
        y0 = np.concatenate([np.ones(n), np.zeros(n)]).astype(complex)
        d0, dh = run(y0, [thickness] + inner[::-1] + [0.0])
        return abs(dh / d0) ** 2 * abs(gh) / g0, abs(1 / d0) ** 2
    # A half-space: below the last break the crystal is uniform; its wave field is the
    # eigenvector of the constant system that decays with depth.
    start_depth = max(breaks)
    al = alpha + q * gradient_at(start_depth + 1.0)
    y0 = np.zeros(2 * n, complex)
    for i in range(n):
        m = np.array([[a[i] * x0[i], a[i] * xhb[i]], [cc[i] * xh[i], cc[i] * (x0[i] - al[i])]])
        values, vectors = np.linalg.eig(m)
        j = int(np.argmin(values.real))  # exp(lambda z): the one that falls fastest
        y0[i], y0[n + i] = vectors[0, j] / vectors[0, j], vectors[1, j] / vectors[0, j]
    depths = sorted(set(z for z in breaks if z > 0), reverse=True) + [0.0]
    d0, dh = run(y0, depths)
    return abs(dh / d0) ** 2 * abs(gh) / g0, np.zeros(n)


def curve_lines(out):
    out.write("# curve NAME POL geometry energy thetaB phi thickness C Re(chi0) Im(chi0) "
              "Re(chih) Im(chih) Re(chi-h) Im(chi-h) Exx Ezz Exz\n")
    out.write("# profile NAME depth strain (Angstrom, Delta d / d), the curve's strain profile\n")
    out.write("# point NAME offset relative-energy R T\n")
    si = compliance_tensor(stiffness_of("Si"))
    cases = [
        # Bragg: Si(111) at 8048 eV, a 20 um plate bent to 1 m, (111) surface, [1-10]
        # meridional.
        dict(name="bragg-111-20um-1m", hkl=(1, 1, 1), energy=8048.0, normal=(1, 1, 1),
             meridional=(1, -1, 0), sign=1, laue=False, t=20 * MICRON, r=1.0, pols=("S", "P"),
             widths=(-4, 16), energies=True),
        # Laue: Si(111) at 30 keV from a (311) surface (phi = 29.5 deg, the plate shears),
        # 300 um bent to 1 m; and from a (001) surface (phi = -54.7 deg), bent the other way.
        dict(name="laue-111-300um-1m", hkl=(1, 1, 1), energy=30000.0, normal=(3, 1, 1),
             meridional=(-2, 3, 3), sign=1, laue=True, t=300 * MICRON, r=1.0, pols=("S",),
             widths=(-10, 10), energies=False),
        dict(name="laue-111-300um-1m-other", hkl=(1, 1, 1), energy=30000.0, normal=(0, 0, 1),
             meridional=(1, 1, 0), sign=-1, laue=True, t=300 * MICRON, r=-1.0, pols=("S",),
             widths=(-10, 10), energies=False),
        # A strained surface layer on a half-space: Si(004) at 8048 eV, Delta d / d from
        # 3e-4 at the surface to 0 at 1 um, a step to 1e-4 at 1 um, back to 0 at 2 um.
        dict(name="bragg-004-profile", hkl=(0, 0, 4), energy=8048.0, normal=(0, 0, 1),
             meridional=(1, 0, 0), sign=1, laue=False, t=0.0, r=None, pols=("S",),
             widths=(-8, 4), energies=False,
             nodes=[(0.0, 3e-4), (1 * MICRON, 0.0), (1 * MICRON, 1e-4), (2 * MICRON, 0.0)]),
    ]
    for case in cases:
        lam, theta, chi0, chih, chihb = silicon_chi(case["hkl"], case["energy"])
        k = 2 * np.pi / lam
        hu, nu_ = unit(case["hkl"]), unit(case["normal"])
        phi = case["sign"] * np.arccos(min(1.0, abs(hu @ nu_)))
        if abs(hu @ nu_) > 1 - 1e-12:
            phi = 0.0
        g0, gh, sigma, *_ = geometry(theta, phi)
        axes = plate_axes(case["hkl"], case["normal"], theta, phi, case["meridional"])
        e = np.zeros((3, 3)) if case["r"] is None else bent_strain(si, axes, case["r"] * METRE)
        b = strain_gradient(e, k, theta, phi)
        hz = -sigma * 2 * k * np.sin(theta) * np.cos(phi)
        nodes = case.get("nodes", [])
        gradient_at = local_gradient(b, theta, phi, k, case["t"], nodes, hz)
        width = 2 * abs(np.sqrt(chih * chihb)) / np.sin(2 * theta) / np.sqrt(abs(g0 / gh))
        centre = (1 - g0 / gh) * chi0.real / (2 * (g0 / gh) * np.sin(2 * theta))
        lo, hi = case["widths"]
        offsets = centre + width * np.linspace(lo, hi, 21)
        for pol in case["pols"]:
            c = 1.0 if pol == "S" else abs(np.cos(2 * theta))
            out.write(f"curve {case['name']} {pol} {'laue' if case['laue'] else 'bragg'} "
                      f"{g(case['energy'])} {g(theta)} {g(phi)} {g(case['t'])} {g(c)} "
                      f"{g(chi0.real)} {g(chi0.imag)} {g(chih.real)} {g(chih.imag)} "
                      f"{g(chihb.real)} {g(chihb.imag)} {g(e[0, 0])} {g(e[2, 2])} {g(e[0, 2])}\n")
            for node in nodes:
                out.write(f"profile {case['name']} {g(node[0])} {g(node[1])}\n")
            points = [(o, 0.0) for o in offsets]
            if case["energies"] and pol == "S":
                # An energy scan at the flat curve's centre angle.
                per = np.tan(theta)
                points += [(centre, -width * w / per) for w in (-2.0, 0.5, 3.0, 8.0)]
            off = np.array([p[0] for p in points])
            rel = np.array([p[1] for p in points])
            breaks = sorted(set(n[0] for n in nodes))
            r, t = tt_curve(off, rel, lam, theta, phi, case["laue"], case["t"], c,
                            (chi0, chih, chihb), gradient_at, breaks)
            for (o, q), rr, tt in zip(points, r, t):
                out.write(f"point {case['name']} {g(o)} {g(q)} {g(rr)} {g(tt)}\n")


# --- Limits -------------------------------------------------------------------------------

def kinematic_lines(out):
    """Q t / gamma_0 with its absorption factor for the thin Bragg plate of the issue."""
    out.write("# kinematic NAME energy thetaB thickness Re(chi0) Im(chi0) Re(chih) Im(chih) "
              "Re(chi-h) Im(chi-h) | integral (radians)\n")
    lam, theta, chi0, chih, chihb = silicon_chi((1, 1, 1), 8048.0)
    t = 10 * MICRON
    g0, gh, *_ = geometry(theta, 0.0)
    q = np.pi ** 2 * abs(chih * chihb) / (lam * np.sin(2 * theta))
    mu = -2 * np.pi / lam * chi0.imag
    path = mu * t * (1 / g0 + 1 / abs(gh))
    integral = q * t / g0 * (1 - np.exp(-path)) / path
    out.write(f"kinematic Si111-10um {g(8048.0)} {g(theta)} {g(t)} {g(chi0.real)} {g(chi0.imag)} "
              f"{g(chih.real)} {g(chih.imag)} {g(chihb.real)} {g(chihb.imag)} | {g(integral)}\n")


def multilamellar_lines(out):
    """A strongly bent Laue plate: Si(111) at 30 keV from a (001) surface, 200 um, R = 0.1 m;
    its integrated reflectivity (sigma) in the multilamellar approximation."""
    out.write("# multilamellar NAME energy thetaB phi thickness Re(chi0) Im(chi0) Re(chih) "
              "Im(chih) Re(chi-h) Im(chi-h) Exx Ezz Exz | integral lamellae\n")
    lam, theta, chi0, chih, chihb = silicon_chi((1, 1, 1), 30000.0)
    k = 2 * np.pi / lam
    normal, meridional = (0, 0, 1), (1, 1, 0)
    phi = np.arccos(unit((1, 1, 1)) @ unit(normal))
    g0, gh, *_ = geometry(theta, phi)
    t, r = 200 * MICRON, 0.1
    axes = plate_axes((1, 1, 1), normal, theta, phi, meridional)
    e = bent_strain(compliance_tensor(stiffness_of("Si")), axes, r * METRE)
    b = strain_gradient(e, k, theta, phi)
    # The shift of the Bragg condition with depth: gamma_h g(z) / (k sin 2 theta_B).
    slope = gh * b / (g0 * gh) / (k * np.sin(2 * theta))
    mu = -k * chi0.imag
    # Lamellae as thick as the shift across one equals its own kinematical width.
    fringe = lam * abs(gh) / np.sin(2 * theta)
    d = np.sqrt(fringe / abs(slope))
    n = int(np.ceil(t / d))
    d = t / n
    width = 2 * abs(np.sqrt(chih * chihb)) / np.sin(2 * theta) / np.sqrt(abs(g0 / gh))
    span = abs(slope) * t + 2000 * width
    offsets = np.linspace(-span / 2, span / 2, 400001)
    reflected = np.zeros_like(offsets)
    incident = np.ones_like(offsets)
    for j in range(n):
        z = (j + 0.5) * d
        shift = slope * (z - t / 2)
        rj, tj = ref.usual(offsets + shift, theta, phi, chi0, chih, chihb, 1.0, d, lam, laue=True)
        reflected += incident * rj * np.exp(-mu * (t - (j + 1) * d) / abs(gh))
        incident = incident * tj
    integral = np.trapz(reflected, offsets)
    out.write(f"multilamellar Si111-laue-200um-0.1m {g(30000.0)} {g(theta)} {g(phi)} {g(t)} "
              f"{g(chi0.real)} {g(chi0.imag)} {g(chih.real)} {g(chih.imag)} {g(chihb.real)} "
              f"{g(chihb.imag)} {g(e[0, 0])} {g(e[2, 2])} {g(e[0, 2])} | {g(integral)} {n}\n")


def main():
    out = sys.stdout
    out.write("# Bent and strained crystals computed by tests/core/deformed/takagi_reference.py; "
              "do not edit.\n")
    elastic_lines(out)
    gradient_lines(out)
    curve_lines(out)
    kinematic_lines(out)
    multilamellar_lines(out)


if __name__ == "__main__":
    main()
