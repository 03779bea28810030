#include "calculation/monochromator.h"

#include <utility>

#include "units/units.h"

namespace xtalyx {

namespace {

const MonochromatorCrystal& crystalOf(const MonochromatorRequest& r, int k) {
    return k == 0 ? r.first : r.second;
}

// Why a crystal's reflection gives no bounce, when it does not.
std::optional<MonochromatorFailure> reflectionRefusal(const MonochromatorRequest& request, int k) {
    const MonochromatorCrystal& c = crystalOf(request, k);
    const Outcome<ReflectionReport> report = analyseReflection(c.crystal, c.hkl, c.cut);
    if (!report) {
        return std::nullopt;
    }
    const ReflectionReport& r = *report;
    std::optional<MonochromatorRefusal> refusal;
    if (!r.braggAngle) {
        refusal = MonochromatorRefusal::Unreachable;
    } else if (r.geometryProblem) {
        refusal = MonochromatorRefusal::Geometry;
    } else if (r.forbidden) {
        refusal = MonochromatorRefusal::Forbidden;
    } else if (r.weak || (!r.bragg && !r.mosaic)) {
        refusal = MonochromatorRefusal::Weak;
    } else if (r.bragg && !r.mosaic && !r.bragg->sigma.curve.measured) {
        refusal = MonochromatorRefusal::NeedsThickness;
    }
    if (!refusal) {
        return std::nullopt;
    }
    return MonochromatorFailure{*refusal, k, r, std::string()};
}

DataConditions conditionsOf(const ScatteringCrystal& crystal) {
    return {crystal.outsideGrid, crystal.nearEdges, crystal.fPrimeNotes};
}

DataConditions conditionsAt(const ScatteringCrystal& crystal, double energy) {
    const Outcome<ScatteringCrystal> at = atWavelength(crystal, wavelengthFromEnergy(energy));
    return at ? conditionsOf(*at) : DataConditions{};
}

// What a bounce's block says, tersely.
std::string blockNote(HarmonicBlock block) {
    switch (block) {
    case HarmonicBlock::Forbidden:
        return "forbidden by the space group";
    case HarmonicBlock::Weak:
        return "weak: |F_h| < 0.001 |F_0| with spherical atoms";
    case HarmonicBlock::Unreachable:
        return "no two-beam case at this angle";
    case HarmonicBlock::None:
        break;
    }
    return std::string();
}

void fundamentalRows(const MonochromatorRequest& request, const MonochromatorReport& report,
                     std::vector<MonochromatorRow>& rows) {
    const std::size_t n = report.bounces.size();
    for (std::size_t j = 0; j < n; ++j) {
        const MonochromatorBounce& b = report.bounces[j];
        MonochromatorRow row;
        row.order = 1;
        row.bounces = static_cast<int>(j + 1);
        row.crystal = b.crystal;
        row.hkl = b.reflection.hkl;
        row.energy = report.energy;
        row.nominal = report.energy;
        row.braggAngle = b.reflection.braggAngle;
        row.angle = report.fundamental.angleAfter[j];
        row.energyAtAngle = report.fundamental.energyAfter[j];
        row.data = conditionsOf(crystalOf(request, b.crystal).crystal);
        row.notes = b.notes;
        if (j + 1 == n) {
            row.figures = report.fundamental.figures;
            if (request.sampling.rockingPoints >= 2) {
                row.rocking = report.fundamental.rocking;
            }
            if (report.tuned) {
                row.kept = passedRatio(report.fundamental.figures, report.tuned->figures);
            }
        }
        rows.push_back(std::move(row));
    }
}

void harmonicRows(const MonochromatorRequest& request, const MonochromatorReport& report,
                  const Harmonic& h, std::vector<MonochromatorRow>& rows) {
    const std::size_t n = h.bounces.size();
    // The first bounce that does not reflect the order.
    std::size_t blocked = n;
    for (std::size_t j = 0; j < n && blocked == n; ++j) {
        blocked = h.bounces[j].block != HarmonicBlock::None ? j : n;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const HarmonicBounce& hb = h.bounces[j];
        const int crystal = report.bounces[j].crystal;
        MonochromatorRow row;
        row.order = h.order;
        row.bounces = static_cast<int>(j + 1);
        row.crystal = crystal;
        row.hkl = hb.hkl;
        row.energy = h.energy;
        row.nominal = h.nominal;
        if (hb.block != HarmonicBlock::Unreachable) {
            row.braggAngle = hb.braggAngle;
        }
        row.block = hb.block;
        row.passes = h.passes;
        row.data = conditionsAt(crystalOf(request, crystal).crystal, h.energy);
        if (hb.block != HarmonicBlock::None) {
            row.notes.push_back(blockNote(hb.block));
        } else if (!h.passes && blocked < n) {
            row.notes.push_back("stopped at bounce " + std::to_string(blocked + 1));
        }
        const std::optional<SequenceReport>& set = h.detuned;
        if (h.passes && set) {
            row.angle = set->angleAfter[j];
            row.energyAtAngle = set->energyAfter[j];
        }
        if (j + 1 == n) {
            if (h.passes && set && h.tuned) {
                row.figures = set->figures;
                row.kept = passedRatio(set->figures, h.tuned->figures);
            }
            row.rejection = h.rejection;
            row.detunedRejection = h.detunedRejection;
            row.fluxRejection = h.fluxRejection;
            row.detunedFluxRejection = h.detunedFluxRejection;
            if (!h.passes && blocked == n) {
                // A bounce's response failed: the core's sentence.
                row.notes.insert(row.notes.end(), h.notes.begin(), h.notes.end());
            }
            if (!h.passes && blocked < n && h.bounces[blocked].block == HarmonicBlock::Weak) {
                // Nothing computed: spherical atoms leave no number to give.
                row.rejection.reset();
                row.detunedRejection.reset();
            }
        }
        rows.push_back(std::move(row));
    }
}

} // namespace

Outcome<MonochromatorResult, MonochromatorFailure>
monochromatorOf(const MonochromatorRequest& request) {
    using Result = Outcome<MonochromatorResult, MonochromatorFailure>;
    Outcome<MonochromatorReport> report = monochromator(request);
    if (!report) {
        // Which crystal's reflection gives no bounce, when one does not.
        for (int k = 0; k < 2; ++k) {
            if (std::optional<MonochromatorFailure> refused = reflectionRefusal(request, k)) {
                return Result::failure(std::move(*refused));
            }
        }
        MonochromatorFailure failure;
        failure.message = report.error();
        return Result::failure(std::move(failure));
    }
    MonochromatorResult result;
    result.report = std::move(*report);
    fundamentalRows(request, result.report, result.rows);
    for (const Harmonic& h : result.report.harmonics) {
        harmonicRows(request, result.report, h, result.rows);
    }
    for (MonochromatorRow& row : result.rows) {
        row.notes.insert(row.notes.end(), result.report.notes.begin(), result.report.notes.end());
    }
    return result;
}

MonochromatorWork monochromatorRequestWork(const MonochromatorRequest& request) {
    return monochromatorWork(request);
}

} // namespace xtalyx
