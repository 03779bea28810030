"""Two-beam dynamical diffraction evaluated apart from the program, for the tests.

Conventions of doc/physics.md: chi with Im chi_0 < 0; phi the angle between surface and
planes, the beam meeting the surface at theta - phi; b = gamma_0 / gamma_h.

- The usual form (A. Authier, Dynamical Theory of X-ray Diffraction (2001) ch. 4-5;
  W. H. Zachariasen, Theory of X-ray Diffraction in Crystals (1945) ch. 3): the quadratic
  dispersion equation in the deviation parameter eta, the thick Bragg crystal's
  Darwin-Prins curve, the Bragg and Laue plate from the two wave fields with D_0 = 1 at the
  entrance and D_h = 0 at the back (Bragg) or the entrance (Laue).
- The exact form: the quartic dispersion equation
  (e^2 + 2 g0 e - chi0)(e^2 + 2 gh e + alpha - chi0) = C^2 chi_h chi_-h with the exact
  alpha = (|k0 + h|^2 - k^2) / k^2, solved with numpy.roots, and both beams and their
  normal derivatives matched at the surface, the specular waves included.
- xrayutilities' 4x4 model (simpack.DynamicalModel) with our chi put in (conjugated to its
  sign convention) and the geometry set from theta_B and phi.
"""
import os
import sys

import mpmath
import numpy as np
import xrayutilities as xu

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import reference  # noqa: E402


# --- Geometry -------------------------------------------------------------------------

def exact_geometry(theta_b, phi, offset, relative=0.0):
    """gamma_0, gamma_h' = (k0 + h).n / k, alpha and gamma of the vacuum diffracted wave
    at theta = theta_b + offset and E = E0 (1 + relative); the normal turned so that
    gamma_0 > 0."""
    theta = theta_b + offset
    sin_b = np.sin(theta_b) / (1 + relative)
    a = theta - phi
    sz = np.sin(a)
    hz = -2 * sin_b * np.cos(phi)
    if np.sin(theta_b - phi) < 0:
        sz, hz = -sz, -hz
    # |s + h/k|^2 - 1 = 4 sin_b (sin_b - sin theta).
    alpha = 4 * sin_b * (sin_b - np.sin(theta))
    return sz, sz + hz, alpha, np.sqrt(complex((sz + hz) ** 2 - alpha))


def exit_angle(theta_b, phi, offset):
    _, gh, alpha, _ = exact_geometry(theta_b, phi, offset)
    return np.arcsin(min(1.0, np.sqrt(max(0.0, gh * gh - alpha))))


# --- The exact form ---------------------------------------------------------------------

def quartic_roots(g0, gh, alpha, chi0, coupling):
    """The four roots, numpy.roots polished by Newton on the factored form."""
    poly = np.polymul([1, 2 * g0, -chi0], [1, 2 * gh, alpha - chi0]).astype(complex)
    poly[-1] -= coupling
    roots = np.roots(poly)
    for _ in range(4):
        a = roots * roots + 2 * g0 * roots - chi0
        b = roots * roots + 2 * gh * roots + alpha - chi0
        value = a * b - coupling
        slope = (2 * roots + 2 * g0) * b + a * (2 * roots + 2 * gh)
        good = slope != 0
        roots[good] -= value[good] / slope[good]
    return roots


def exact_half_space(offsets, theta_b, phi, chi0, chih, chihb, factor=1.0, relative=None):
    """R_h and the specular R_0 of a Bragg half-space at the offsets (or, with `relative`
    an array, against the relative energy at the fixed offset `offsets`)."""
    points = (np.broadcast(offsets, 0) if relative is None
              else np.broadcast(offsets, relative))
    reflected, specular = [], []
    for off, rel in points:
        s = 1 / (1 + rel) ** 2
        g0, gh, alpha, gv = exact_geometry(theta_b, phi, off, rel)
        x0, k = chi0 * s, factor * factor * chih * chihb * s * s
        roots = quartic_roots(g0, gh, alpha, x0, k)
        ratio = (roots * roots + 2 * g0 * roots - x0) / (factor * chihb * s)
        tol = 1e-9 * (abs(x0) + np.sqrt(abs(k)))
        flow = (g0 + roots.real) + (gh + roots.real) * abs(ratio) ** 2
        score = np.where(abs(roots.imag) > tol, roots.imag, np.where(flow > 0, -tol, tol) / 2)
        inward = np.argsort(score)[:2]
        e, c = roots[inward], ratio[inward]
        m = np.array([2 * g0 + e, c * (gv + gh + e)])
        d = np.linalg.solve(m, [2 * g0, 0])
        reflected.append(abs(c @ d) ** 2 * gv.real / g0)
        specular.append(abs(d.sum() - 1) ** 2)
    return np.array(reflected), np.array(specular)


def totally_reflected(theta_b, phi, chi0, modulus, factor, offset, relative=0.0):
    """Whether the non-absorbing half-space (chi_0 real, C^2 |chi_h chi_-h|) has a pair of
    roots off the real axis: no wave field carries energy into it. The real quartic's
    roots by mpmath to 40 digits, so that the pair that meets at an edge is told apart."""
    s = 1 / (1 + relative) ** 2
    g0, gh, alpha, _ = exact_geometry(theta_b, phi, offset, relative)
    with mpmath.workdps(40):
        g0, gh, alpha = mpmath.mpf(g0), mpmath.mpf(gh), mpmath.mpf(alpha)
        x0 = mpmath.mpf(chi0.real * s)
        k = (mpmath.mpf(factor * modulus) * mpmath.mpf(s)) ** 2
        coefficients = [1, 2 * (g0 + gh), alpha - 2 * x0 + 4 * g0 * gh,
                        2 * g0 * (alpha - x0) - 2 * gh * x0, -x0 * (alpha - x0) - k]
        roots = mpmath.polyroots(coefficients, maxsteps=200, extraprec=80)
        scale = abs(x0) + mpmath.sqrt(k)
        return any(abs(mpmath.im(r)) > mpmath.mpf(10) ** -25 * scale for r in roots)


def total_range(inside, start, width):
    """Edges of the range about `start` where inside(x) holds, by bisection."""
    assert inside(start), "the start lies outside total reflection"
    edges = []
    for direction in (-1, 1):
        step = width / 16
        last = start
        while inside(start + direction * step):
            last = start + direction * step
            step *= 2
        outside = start + direction * step
        for _ in range(48):
            mid = (last + outside) / 2
            if inside(mid):
                last = mid
            else:
                outside = mid
        edges.append((last + outside) / 2)
    return edges[0], edges[1]


# --- The usual form ---------------------------------------------------------------------

def usual(offsets, theta_b, phi, chi0, chih, chihb, factor=1.0, thickness=0.0,
          wavelength=1.0, laue=False):
    """R (and T) of the usual form: the half-space's Darwin-Prins curve, or the plate of
    Zachariasen (1945) eqs. 3.130 and 3.137 for the Bragg and the Laue case."""
    g0, gh = np.sin(theta_b - phi), -np.sin(theta_b + phi)
    if g0 < 0:
        g0, gh = -g0, -gh
    b = g0 / gh
    sin2 = np.sin(2 * theta_b)
    coupling = factor * np.sqrt(abs(b)) * np.sqrt(chih * chihb + 0j)
    eta = (-b * np.asarray(offsets) * sin2 + (1 - b) * chi0 / 2) / coupling
    root = np.sqrt(eta * eta + (1 if laue else -1) + 0j)
    w1, w2 = -eta + root, -eta - root
    ratio = coupling / (factor * chihb)
    if thickness <= 0:
        return abs(chih / chihb) * np.minimum(abs(w1) ** 2, abs(w2) ** 2), None
    k = 2 * np.pi / wavelength
    e1, e2 = (coupling * w1 + chi0) / (2 * g0), (coupling * w2 + chi0) / (2 * g0)
    c1, c2 = ratio * w1, ratio * w2
    p1, p2 = np.exp(-1j * k * e1 * thickness), np.exp(-1j * k * e2 * thickness)
    if laue:
        th = c1 * c2 * (p1 - p2) / (c2 - c1)
        t0 = (c2 * p1 - c1 * p2) / (c2 - c1)
        return abs(th) ** 2 / abs(b), abs(t0) ** 2
    # Bragg: the faster-decaying field first, so that nothing overflows.
    swap = e1.imag > e2.imag
    e1, e2 = np.where(swap, e2, e1), np.where(swap, e1, e2)
    c1, c2 = np.where(swap, c2, c1), np.where(swap, c1, c2)
    q = np.exp(-1j * k * (e1 - e2) * thickness)
    rh = c1 * c2 * (1 - q) / (c2 - c1 * q)
    t0 = (c2 - c1) * np.exp(-1j * k * e1 * thickness) / (c2 - c1 * q)
    return abs(rh) ** 2 / abs(b), abs(t0) ** 2


# --- xrayutilities' 4x4 model ---------------------------------------------------------------

def xu_dynamical(wavelength, theta_b, phi, chi0, chih, chihb, offsets, polarisation="S",
                 thickness=None):
    """R_h and R_0 of xrayutilities' DynamicalModel: a half-space, or a plate of `thickness`
    (Angstrom) on a substrate of the same chi_0 whose own reflection lies far away (its h
    half as large again). pi: chi_h times |cos 2 theta_B|."""
    energy = xu.utilities.lam2en(wavelength)
    experiment = xu.HXRD((1, 1, 0), (0, 0, 1), en=energy)
    layers = [xu.simpack.Layer(xu.materials.Si, np.inf)]
    if thickness is not None:
        layers.append(xu.simpack.Layer(xu.materials.Si, thickness))
    model = xu.simpack.DynamicalModel(xu.simpack.LayerStack("stack", *layers),
                                      experiment=experiment, energy=energy,
                                      polarization=polarisation)
    model.set_hkl(1, 1, 1)
    k = 2 * np.pi / wavelength
    h = 2 * k * np.sin(theta_b)
    n = len(layers)
    hz = np.full(n, h * np.cos(phi))
    if thickness is not None:
        hz[0] *= 1.5
    model._prepare_dyncalculation = lambda geometry: (None, -h * np.sin(phi), hz)
    model.exp.k0 = k
    factor = abs(np.cos(2 * theta_b)) if polarisation == "P" else 1.0
    model.chi0 = np.full(n, np.conj(chi0))
    # DynamicalModel takes chi_h of 'S' and multiplies by its own |cos 2 theta| for 'P'.
    model.chih = {"S": np.full(n, np.conj(chih)), "P": np.full(n, np.conj(chih) * factor)}
    model.chimh = {"S": np.full(n, np.conj(chihb)), "P": np.full(n, np.conj(chihb) * factor)}
    angles = np.degrees(theta_b + np.asarray(offsets) - phi)
    reflected = np.full(len(angles), np.nan)
    specular = np.full(len(angles), np.nan)
    # Its analytic quartic now and then finds no two roots on the decaying side: such
    # points are left out.
    for i in range(0, len(angles), 400):
        part = angles[i:i + 400]
        try:
            field, _, _, mirror = model.simulate(part, rettype="all")
            reflected[i:i + 400] = abs(field) ** 2
            specular[i:i + 400] = mirror[polarisation]
        except ValueError:
            for j, one in enumerate(part):
                try:
                    field, _, _, mirror = model.simulate(np.array([one, one]), rettype="all")
                    reflected[i + j] = abs(field[0]) ** 2
                    specular[i + j] = mirror[polarisation][0]
                except ValueError:
                    pass
    return reflected, specular


# --- Measuring sampled curves -----------------------------------------------------------------

def measure(x, y):
    """Peak, FWHM and its centre of a sampled curve: the outermost half-maximum crossings,
    interpolated; points that are not numbers left out."""
    good = np.isfinite(y)
    x, y = np.asarray(x)[good], np.asarray(y)[good]
    i = int(np.argmax(y))
    half = y[i] / 2
    above = np.nonzero(y >= half)[0]
    lo, hi = above[0], above[-1]
    x_lo = np.interp(half, [y[lo - 1], y[lo]], [x[lo - 1], x[lo]])
    x_hi = np.interp(half, [y[hi + 1], y[hi]], [x[hi + 1], x[hi]])
    return y[i], x_hi - x_lo, (x_hi + x_lo) / 2


# --- Crystals from the program's data file ------------------------------------------------

def diamond_chi(atoms, symbol, a, b_iso, energy, hkl):
    """chi_0, chi_h, chi_-h, theta_B and lambda of a diamond-structure crystal (origin
    choice 1) at a photon energy: f0 from the nine coefficients, f' f'' from the grid."""
    coefficients, _, grid = atoms[symbol.upper()]
    fp, fpp = reference.dispersion_at(grid, energy)
    wavelength = reference.HC / energy
    return (*reference.diamond_chi(coefficients, fp, fpp, a, b_iso, wavelength, hkl),
            wavelength)
