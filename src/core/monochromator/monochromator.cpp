#include "monochromator/monochromator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/notes.h"
#include "diffraction/structure_factor.h"
#include "mosaic/notes.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Newton steps on the refraction-corrected Bragg condition of a harmonic:
// each squares the relative error, from about 1e-4 at n E.
constexpr int ENERGY_STEPS = 6;
// Steps more with the whole reflection where it takes the exact form.
constexpr int EXACT_ENERGY_STEPS = 3;

std::string millerText(const Miller& m) {
    return "(" + std::to_string(m.h) + " " + std::to_string(m.k) + " " + std::to_string(m.l) + ")";
}

Miller times(const Miller& m, int n) {
    return {m.h * n, m.k * n, m.l * n};
}

// The walls of the bounces: which crystal, which way they turn the beam, their
// asymmetry.
struct Wall {
    int crystal = 0;
    int sense = 1;
    double asymmetry = 0;
};

std::vector<Wall> wallsOf(const MonochromatorInput& in) {
    const bool dispersive = in.arrangement == Arrangement::Dispersive;
    const double p1 = in.first.cut.asymmetry, p2 = in.second.cut.asymmetry;
    if (in.bounces == 2) {
        return {{0, 1, p1}, {1, dispersive ? 1 : -1, p2}};
    }
    // Two channel-cuts, each (+,-) within; between them (+,-) or (+,+).
    return {{0, 1, p1}, {0, -1, -p1}, {1, dispersive ? -1 : 1, p2}, {1, dispersive ? 1 : -1, -p2}};
}

const MonochromatorCrystal& crystalOf(const MonochromatorInput& in, int k) {
    return k == 0 ? in.first : in.second;
}

// The wall's cut at an energy: a mosaic crystal without an attenuation of its
// own takes its atoms' total attenuation there, where the data reach.
Outcome<CrystalCut> cutOf(const MonochromatorInput& in, const Wall& wall, double energy) {
    const MonochromatorCrystal& c = crystalOf(in, wall.crystal);
    // The cut made in its outcome: a copy returned from a local is taken by gcc 12's
    // -O3 for a read of an unset strain profile (-Wmaybe-uninitialized).
    Outcome<CrystalCut> taken(c.cut);
    CrystalCut& cut = *taken;
    cut.asymmetry = wall.asymmetry;
    cut.polarisationDegree = in.polarisationDegree;
    if (cut.mosaic && !cut.mosaic->attenuation && !c.attenuation.elements.empty()) {
        const Outcome<Attenuation, AttenuationError> a =
            attenuation(c.attenuation, c.content, c.density, energy);
        if (a) {
            cut.mosaic->attenuation = a->totalCoefficientPerCm / ANGSTROM_PER_CM;
        } else if (a.error().fault != AttenuationFault::OutsideGrid) {
            return Outcome<CrystalCut>::failure(a.error().message);
        }
    }
    return taken;
}

// The bounce's response of the reflection's crystal model: a mosaic crystal's
// closed form, a deformed one's solver curve, or the perfect crystal's.
Outcome<BounceResponse> responseOf(const ReflectionReport& r) {
    if (r.mosaic) {
        return mosaicResponse(*r.mosaic);
    }
    if (r.deformed) {
        return deformedResponse(r.deformed->crystal);
    }
    return perfectCrystalResponse(*r.bragg);
}

// What the bounce's numbers rest on, as reflect says it; `total`: the mosaic
// crystal's attenuation is its atoms' total attenuation, taken by cutOf.
std::vector<std::string> notesOf(const ReflectionReport& r, const CrystalCut& cut, const Cell& cell,
                                 bool total) {
    if (r.mosaic) {
        return mosaicNotes(*r.mosaic, total && r.mosaic->conditions.attenuationGiven
                                          ? "total attenuation"
                                          : nullptr);
    }
    if (r.deformed && cut.deformation) {
        return deformedNotes(*r.deformed, *cut.deformation, cell);
    }
    return twoBeamNotes(*r.bragg);
}

const char* crystalName(int k) {
    return k == 0 ? "the first crystal's " : "the second crystal's ";
}

// Why a reflection gives no curve; empty when it gives one.
std::string whyNoCurve(const ReflectionReport& r, const CrystalCut& cut, double energy) {
    const std::string hkl = millerText(r.hkl);
    if (r.forbidden) {
        return hkl + " is forbidden by the space group";
    }
    if (r.weak) {
        return hkl + " is weak: |F_h| < 0.001 |F_0|";
    }
    if (!r.braggAngle) {
        return hkl + " does not reflect at " + std::to_string(energy) + " eV: lambda > 2d";
    }
    if (r.geometryProblem) {
        return hkl + ": " +
               geometryProblemText(*r.geometryProblem, *r.braggAngle, cut.asymmetry, cut.geometry);
    }
    if (!r.bragg && !r.mosaic) {
        return hkl + " has no two-beam curve";
    }
    return std::string();
}

std::string checkInput(const MonochromatorInput& in) {
    if (in.bounces != 2 && in.bounces != 4) {
        return "a monochromator has 2 or 4 bounces";
    }
    const double l1 = in.first.crystal.wavelength, l2 = in.second.crystal.wavelength;
    if (!(l1 > 0) || !(std::abs(l2 / l1 - 1) < 1e-12)) {
        return "the two crystals must be taken at one wavelength";
    }
    if (!(std::abs(in.polarisationDegree) <= 1)) {
        return "the degree of polarisation must lie between -1 and 1";
    }
    const Detuning& d = in.detuning;
    if (d.kind == DetuningKind::Angle && !(std::abs(d.angle) <= MOST_DETUNING)) {
        return "the detuning must lie within 0.1 rad";
    }
    if (d.kind == DetuningKind::Fraction && !(d.fraction > 0 && d.fraction < 1)) {
        return "the fraction the fundamental keeps must lie between 0 and 1";
    }
    if (in.highestOrder < 1 || in.highestOrder > MOST_HARMONIC_ORDER) {
        return "the highest harmonic order must lie between 1 and " +
               std::to_string(MOST_HARMONIC_ORDER);
    }
    return std::string();
}

struct Fundamental {
    std::vector<MonochromatorBounce> bounces;
    BounceSequence sequence;
};

Outcome<Fundamental> fundamentalOf(const MonochromatorInput& in) {
    using Result = Outcome<Fundamental>;
    const std::string problem = checkInput(in);
    if (!problem.empty()) {
        return Result::failure(problem);
    }
    Fundamental f;
    const double energy = energyFromWavelength(in.first.crystal.wavelength);
    for (const Wall& wall : wallsOf(in)) {
        const MonochromatorCrystal& c = crystalOf(in, wall.crystal);
        const Outcome<CrystalCut> taken = cutOf(in, wall, energy);
        if (!taken) {
            return Result::failure(crystalName(wall.crystal) + taken.error());
        }
        const CrystalCut& cut = *taken;
        Outcome<ReflectionReport> r = analyseReflection(c.crystal, c.hkl, cut);
        if (!r) {
            return Result::failure(crystalName(wall.crystal) + r.error());
        }
        const std::string why = whyNoCurve(*r, cut, energy);
        if (!why.empty()) {
            return Result::failure(crystalName(wall.crystal) + why);
        }
        Outcome<BounceResponse> response = responseOf(*r);
        if (!response) {
            return Result::failure(crystalName(wall.crystal) + millerText(c.hkl) + ": " +
                                   response.error());
        }
        Bounce b;
        b.response = std::move(*response);
        b.sense = wall.sense;
        b.crystal = wall.crystal;
        b.setting = b.response.centre;
        f.sequence.bounces.push_back(std::move(b));
        MonochromatorBounce mb;
        mb.crystal = wall.crystal;
        mb.sense = wall.sense;
        const bool total =
            c.cut.mosaic && !c.cut.mosaic->attenuation && cut.mosaic && cut.mosaic->attenuation;
        mb.notes = notesOf(*r, cut, c.crystal.cell, total);
        mb.reflection = std::move(*r);
        f.bounces.push_back(std::move(mb));
    }
    return f;
}

SequenceInput sequenceInput(const MonochromatorInput& in, BounceSequence sequence, Source source,
                            double detuning, bool curves) {
    SequenceInput s;
    s.sequence = std::move(sequence);
    s.source = std::move(source);
    s.polarisationDegree = in.polarisationDegree;
    s.detuning = detuning;
    s.sampling = in.sampling;
    s.curves = curves;
    return s;
}

Source whiteOf(const Source& source) {
    Source white;
    white.divergence = source.divergence;
    return white;
}

// --- Harmonics -------------------------------------------------------------------

// theta_B plus the usual form's refraction shift (1 - b) Re chi_0 / (2 b sin 2 theta_B)
// of a reflection at an energy; none where lambda > 2d.
std::optional<double> correctedAngle(const ScatteringCrystal& crystal, const Miller& hkl,
                                     double asymmetry, double energy) {
    const double lambda = wavelengthFromEnergy(energy);
    const Outcome<ScatteringCrystal> taken = atWavelength(crystal, lambda);
    if (!taken) {
        return std::nullopt;
    }
    const ScatteringCrystal& at = *taken;
    const std::optional<double> theta = braggAngleAt(lambda, spacing(at.cell, hkl));
    if (!theta) {
        return std::nullopt;
    }
    const std::complex<double> f0 = forwardStructureFactor(at.contents).fh;
    const double chi0 = susceptibilities(at.cell.volume, lambda, f0, 0, 0).chi0.real();
    const double b = -std::sin(*theta - asymmetry) / std::sin(*theta + asymmetry);
    return *theta + (1 - b) * chi0 / (2 * b * std::sin(2 * *theta));
}

// One Newton step on theta(E) = target, d theta / dE = -tan theta / E.
double newtonStep(double energy, double theta, double target) {
    return energy * (1 + (theta - target) / std::tan(theta));
}

struct HarmonicBuild {
    Harmonic harmonic;
    BounceSequence sequence;
};

Outcome<HarmonicBuild> harmonicOf(const MonochromatorInput& in, const Fundamental& f, int n) {
    using Result = Outcome<HarmonicBuild>;
    HarmonicBuild build;
    Harmonic& h = build.harmonic;
    h.order = n;
    const double energy = energyFromWavelength(in.first.crystal.wavelength);
    h.nominal = n * energy;
    const std::vector<Wall> walls = wallsOf(in);
    // Where the first bounce's curve is centred at the fundamental.
    const Bounce& firstBounce = f.sequence.bounces.front();
    const double target = firstBounce.response.braggAngle + firstBounce.response.centre;
    const Miller firstHkl = times(in.first.hkl, n);
    double e = h.nominal;
    for (int i = 0; i < ENERGY_STEPS; ++i) {
        const std::optional<double> theta =
            correctedAngle(in.first.crystal, firstHkl, walls.front().asymmetry, e);
        if (!theta) {
            return Result::failure("the order " + std::to_string(n) + " does not reflect");
        }
        e = newtonStep(e, *theta, target);
    }
    const auto analyse = [&](double at) {
        const double lambda = wavelengthFromEnergy(at);
        const Outcome<ScatteringCrystal> crystals[] = {atWavelength(in.first.crystal, lambda),
                                                       atWavelength(in.second.crystal, lambda)};
        std::vector<Outcome<ReflectionReport>> reports;
        for (const Wall& wall : walls) {
            const Outcome<ScatteringCrystal>& crystal =
                crystals[static_cast<std::size_t>(wall.crystal)];
            const Outcome<CrystalCut> cut = cutOf(in, wall, at);
            reports.push_back(
                !crystal ? Outcome<ReflectionReport>::failure(crystal.error())
                : !cut
                    ? Outcome<ReflectionReport>::failure(cut.error())
                    : analyseReflection(*crystal, times(crystalOf(in, wall.crystal).hkl, n), *cut));
        }
        return reports;
    };
    std::vector<Outcome<ReflectionReport>> reports = analyse(e);
    // Where the usual form does not hold, the whole reflection's centre.
    for (int i = 0; i < EXACT_ENERGY_STEPS && reports.front() && reports.front()->bragg &&
                    reports.front()->bragg->conditions.solution == Solution::Exact;
         ++i) {
        const BraggReflection& b = *reports.front()->bragg;
        const double next = newtonStep(e, b.input.braggAngle + b.curveCentre, target);
        if (std::abs(next / e - 1) < 1e-14) {
            break;
        }
        e = next;
        reports = analyse(e);
    }
    h.energy = e;
    h.passes = true;
    for (std::size_t j = 0; j < walls.size(); ++j) {
        if (!reports[j]) {
            return Result::failure(reports[j].error());
        }
        const ReflectionReport& r = *reports[j];
        const BounceResponse& fundamental = f.sequence.bounces[j].response;
        HarmonicBounce hb;
        hb.hkl = r.hkl;
        hb.braggAngle = r.braggAngle.value_or(PI / 2);
        hb.setting = fundamental.braggAngle + fundamental.centre - hb.braggAngle;
        CrystalCut cut = crystalOf(in, walls[j].crystal).cut;
        cut.asymmetry = walls[j].asymmetry;
        if (r.forbidden) {
            hb.block = HarmonicBlock::Forbidden;
            h.notes.push_back(millerText(r.hkl) + " is forbidden by the space group");
        } else if (r.weak) {
            hb.block = HarmonicBlock::Weak;
            h.notes.push_back(millerText(r.hkl) +
                              " is weak: |F_h| < 0.001 |F_0| with spherical atoms (a real "
                              "crystal's bonding charge and anharmonic vibrations leave a faint "
                              "reflection)");
        } else if (!r.braggAngle || r.geometryProblem || (!r.bragg && !r.mosaic)) {
            hb.block = HarmonicBlock::Unreachable;
            h.notes.push_back(crystalName(walls[j].crystal) + whyNoCurve(r, cut, e));
        }
        // The notes of one crystal's two walls are said once.
        if (j > 0 && h.notes.size() > 1 && h.notes.back() == h.notes[h.notes.size() - 2]) {
            h.notes.pop_back();
        }
        h.passes = h.passes && hb.block == HarmonicBlock::None;
        h.bounces.push_back(hb);
        if (hb.block != HarmonicBlock::None) {
            continue;
        }
        Outcome<BounceResponse> response = responseOf(r);
        if (!response) {
            h.passes = false;
            h.notes.push_back(crystalName(walls[j].crystal) + millerText(r.hkl) + ": " +
                              response.error());
            continue;
        }
        Bounce b;
        b.response = std::move(*response);
        b.sense = walls[j].sense;
        b.crystal = walls[j].crystal;
        b.setting = hb.setting;
        build.sequence.bounces.push_back(std::move(b));
    }
    build.sequence.frameEnergy = e / h.nominal - 1;
    return build;
}

bool beyondData(const MonochromatorInput& in, double energy) {
    // Beyond the grid, or where the source has no data at all.
    const double lambda = wavelengthFromEnergy(energy);
    const auto beyond = [](const Outcome<ScatteringCrystal>& at) { return !at || at->outsideGrid; };
    return beyond(atWavelength(in.first.crystal, lambda)) ||
           beyond(atWavelength(in.second.crystal, lambda));
}

// The solver's steps of the deformed crystals' responses, at the fundamental and
// at n E of each order (where the harmonic lies, within about 1e-4), each
// reflection analysed to count them added to `reflections`; none for flat or
// mosaic crystals. A reflection that cannot be analysed adds nothing: the
// computation refuses it first.
double deformedSteps(const MonochromatorInput& in, double orders, double& reflections) {
    if (!in.first.cut.deformation && !in.second.cut.deformation) {
        return 0;
    }
    const double energy = energyFromWavelength(in.first.crystal.wavelength);
    double steps = 0;
    for (int n = 1; n <= 1 + static_cast<int>(orders); ++n) {
        const double lambda = wavelengthFromEnergy(n * energy);
        for (const Wall& wall : wallsOf(in)) {
            const MonochromatorCrystal& c = crystalOf(in, wall.crystal);
            if (!c.cut.deformation) {
                continue;
            }
            const Outcome<ScatteringCrystal> at = atWavelength(c.crystal, lambda);
            const Outcome<CrystalCut> cut = cutOf(in, wall, n * energy);
            if (!at || at->outsideGrid || !cut) {
                continue;
            }
            reflections += 1;
            const Outcome<ReflectionReport> r = analyseReflection(*at, times(c.hkl, n), *cut);
            if (r && r->deformed) {
                steps += deformedResponseWork(r->deformed->crystal);
            }
        }
    }
    return steps;
}

} // namespace

ByPolarisation<double> passedRatio(const ByPolarisation<SequenceFigures>& of,
                                   const ByPolarisation<SequenceFigures>& over) {
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    return {ratio(of.sigma.band.integral, over.sigma.band.integral),
            ratio(of.pi.band.integral, over.pi.band.integral),
            ratio(of.beam.band.integral, over.beam.band.integral)};
}

Outcome<BounceSequence> fundamentalSequence(const MonochromatorInput& in) {
    Outcome<Fundamental> f = fundamentalOf(in);
    if (!f) {
        return Outcome<BounceSequence>::failure(f.error());
    }
    return std::move(f->sequence);
}

Outcome<MonochromatorReport> monochromator(const MonochromatorInput& in) {
    using Result = Outcome<MonochromatorReport>;
    Outcome<Fundamental> built = fundamentalOf(in);
    if (!built) {
        return Result::failure(built.error());
    }
    const Fundamental& f = *built;
    MonochromatorReport report;
    report.wavelength = in.first.crystal.wavelength;
    report.energy = energyFromWavelength(report.wavelength);
    report.bounces = f.bounces;
    if (in.bounces == 4 && (in.first.cut.asymmetry != 0 || in.second.cut.asymmetry != 0)) {
        report.notes.push_back("a channel-cut's walls are parallel: its second wall meets the "
                               "beam at the opposite asymmetry");
    }

    double detuning = 0;
    if (in.detuning.kind == DetuningKind::Angle) {
        detuning = in.detuning.angle;
    } else if (in.detuning.kind == DetuningKind::Fraction) {
        const Outcome<double> solved = sequenceDetuning(
            sequenceInput(in, f.sequence, in.source, 0, false), in.detuning.fraction);
        if (!solved) {
            return Result::failure(solved.error());
        }
        detuning = *solved;
    }
    report.detuning = detuning;
    const bool detuned = detuning != 0;
    Outcome<SequenceReport> main =
        analyseSequence(sequenceInput(in, f.sequence, in.source, detuning, true));
    if (!main) {
        return Result::failure(main.error());
    }
    report.fundamental = std::move(*main);
    if (detuned) {
        Outcome<SequenceReport> tuned =
            analyseSequence(sequenceInput(in, f.sequence, in.source, 0, false));
        if (!tuned) {
            return Result::failure(tuned.error());
        }
        report.tuned = std::move(*tuned);
    }
    if (in.highestOrder < 2) {
        return report;
    }

    // The fundamental per unit spectral flux, for the rejection ratios.
    const Source white = whiteOf(in.source);
    const bool isWhite = in.source.band == BandKind::White;
    const auto fundamentalWhite = [&](double rotation) -> Outcome<SequenceReport> {
        if (isWhite) {
            return rotation == detuning || !detuned ? report.fundamental : *report.tuned;
        }
        return analyseSequence(sequenceInput(in, f.sequence, white, rotation, false));
    };
    const Outcome<SequenceReport> tunedWhite = fundamentalWhite(0);
    const Outcome<SequenceReport> detunedWhite = detuned ? fundamentalWhite(detuning) : tunedWhite;
    if (!tunedWhite || !detunedWhite) {
        return Result::failure(!tunedWhite ? tunedWhite.error() : detunedWhite.error());
    }
    const ByPolarisation<SequenceFigures>& tunedFlux =
        detuned ? report.tuned->figures : report.fundamental.figures;

    for (int n = 2; n <= in.highestOrder; ++n) {
        if (beyondData(in, n * report.energy)) {
            report.firstOrderBeyondData = n;
            report.notes.push_back("harmonics from the order " + std::to_string(n) +
                                   " up lie beyond the f' f'' data");
            break;
        }
        Outcome<HarmonicBuild> hb = harmonicOf(in, f, n);
        if (!hb) {
            return Result::failure(hb.error());
        }
        Harmonic& h = hb->harmonic;
        if (h.passes) {
            const auto figures = [&](const Source& source,
                                     double rotation) -> Outcome<SequenceReport> {
                return analyseSequence(sequenceInput(in, hb->sequence, source, rotation, false));
            };
            Outcome<SequenceReport> tuned = figures(white, 0);
            Outcome<SequenceReport> off = detuned ? figures(white, detuning) : tuned;
            if (!tuned || !off) {
                return Result::failure(!tuned ? tuned.error() : off.error());
            }
            h.rejection = passedRatio(tuned->figures, tunedWhite->figures);
            h.detunedRejection = passedRatio(off->figures, detunedWhite->figures);
            const Spectrum& s = in.source.spectrum;
            if (in.source.band == BandKind::Tabulated && h.energy >= s.energy.front() &&
                h.energy <= s.energy.back()) {
                Outcome<SequenceReport> flux = figures(in.source, 0);
                Outcome<SequenceReport> fluxOff = detuned ? figures(in.source, detuning) : flux;
                if (!flux || !fluxOff) {
                    return Result::failure(!flux ? flux.error() : fluxOff.error());
                }
                h.fluxRejection = passedRatio(flux->figures, tunedFlux);
                h.detunedFluxRejection = passedRatio(fluxOff->figures, report.fundamental.figures);
            }
            h.tuned = std::move(*tuned);
            h.detuned = std::move(*off);
        }
        report.harmonics.push_back(std::move(h));
    }
    return report;
}

MonochromatorWork monochromatorWork(const MonochromatorInput& in) {
    MonochromatorWork w;
    if (!checkInput(in).empty()) {
        return w;
    }
    const double bounces = in.bounces;
    // The sequence layer's estimates need only the number of bounces.
    BounceSequence shape;
    shape.bounces.resize(static_cast<std::size_t>(in.bounces));
    const Source white = whiteOf(in.source);
    // Each estimate adds its rays and their part in the double quadrature.
    const auto add = [&w](double times, double rays, double quadrature) {
        w.rays += times * rays;
        w.quadratureRays += times * quadrature;
    };
    const auto work = [&](double times, const Source& source, bool curves) {
        const SequenceInput s = sequenceInput(in, shape, source, 0, curves);
        add(times, sequenceWork(s), sequenceQuadratureWork(s));
    };
    const bool detuned = in.detuning.kind != DetuningKind::None;
    w.reflections = bounces;
    work(1, in.source, true);
    work(detuned ? 1 : 0, in.source, false);
    if (in.detuning.kind == DetuningKind::Fraction) {
        const SequenceInput s = sequenceInput(in, shape, in.source, 0, false);
        add(1, detuningWork(s), detuningQuadratureWork(s));
    }
    const double orders = std::max(0, in.highestOrder - 1);
    if (orders > 0) {
        const double sides = detuned ? 2 : 1;
        if (in.source.band != BandKind::White) {
            work(sides, white, false);
        }
        work(orders * sides, white, false);
        if (in.source.band == BandKind::Tabulated) {
            work(orders * sides, in.source, false);
        }
        w.reflections += orders * (bounces * (1 + EXACT_ENERGY_STEPS));
    }
    w.solverSteps = deformedSteps(in, orders, w.reflections);
    return w;
}

} // namespace xtalyx
