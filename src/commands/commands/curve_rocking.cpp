// xtalyx curve rocking: R of a Bragg reflection against theta - theta_B.
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "analysis/notes.h"
#include "calculation/rocking.h"
#include "commands/content.h"
#include "commands/crystal_cut.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "mosaic/notes.h"
#include "structure/structure.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

// Scans longer than this are surely a typing error (as for the radiation).
constexpr int MOST_POINTS = 100000;

// A whole number of points, 2 to MOST_POINTS.
bool readPoints(const std::string& text, int& points) {
    double x = 0;
    if (!readNumber(text, x) || x != std::floor(x) || x < 2 || x > MOST_POINTS) {
        return false;
    }
    points = static_cast<int>(x);
    return true;
}

std::string planeText(const Miller& m) {
    return fmt::format("({} {} {})", m.h, m.k, m.l);
}

std::string fwhmText(const CurveMeasures& m, bool energy) {
    if (!(energy ? m.fwhmEnergyResolved : m.fwhmResolved)) {
        return fmt::format(" (no FWHM, peak {:.4f})", m.peakReflectivity);
    }
    return energy
               ? fmt::format(" (FWHM {:.4g} meV, peak {:.4f})",
                             m.fwhmEnergy * MILLIELECTRONVOLT_PER_ELECTRONVOLT, m.peakReflectivity)
               : fmt::format(" (FWHM {:.4g} µrad, peak {:.4f})", m.fwhm * MICRORADIAN_PER_RADIAN,
                             m.peakReflectivity);
}

std::string cutText(const CrystalCut& cut, double asymmetryDegrees) {
    std::string text;
    if (cut.geometry == Geometry::Laue) {
        text = asymmetryDegrees == 90 || asymmetryDegrees == -90
                   ? std::string("symmetric Laue case")
                   : fmt::format("Laue case, asymmetry {:.6g}°", asymmetryDegrees);
    } else {
        text = asymmetryDegrees != 0 ? fmt::format("asymmetry {:.6g}°", asymmetryDegrees)
                                     : std::string("symmetric Bragg case");
    }
    if (cut.thickness > 0) {
        text += fmt::format(", {:.6g} µm plate", cut.thickness / ANGSTROM_PER_MICROMETRE);
    }
    return text;
}

// What the options ask for, and what the results show beside the numbers.
struct RockingInputs {
    RockingRequest request;
    std::string reflection; // "Si (1 1 1)"
    Radiation radiation;
    bool polarised = false; // --polarisation given: the beam's columns
    std::string spaceGroup; // of the structure, for a forbidden reflection
};

Outcome<RockingInputs, Failure> parseRocking(const RockingOptions& o,
                                             const CommandContext& context) {
    using Result = Outcome<RockingInputs, Failure>;
    RockingInputs inputs;
    RockingRequest& request = inputs.request;
    Outcome<CrystalCut, Failure> cut = resolveCut(o.cut);
    if (!cut) {
        return Result::failure(cut.error());
    }
    const std::string scan = lowerCase(trimmed(o.scan));
    if (scan != "angle" && scan != "energy") {
        return Result::failure(usageError(quoted("--scan", o.scan) + ": expected angle or energy"));
    }
    request.variable = scan == "energy" ? ScanVariable::Energy : ScanVariable::Angle;
    if (!readNumber(o.window, request.widths) || !(request.widths > 0) || request.widths > 1000) {
        return Result::failure(usageError(
            quoted("--window", o.window) +
            ": expected the width of the scan in Darwin widths, above 0 and up to 1000"));
    }
    if (!readPoints(o.points, request.points)) {
        return Result::failure(usageError(quoted("--points", o.points) +
                                          ": expected a whole number from 2 to 100000"));
    }
    if (cut->geometry == Geometry::Laue && !(cut->thickness > 0)) {
        return Result::failure(
            usageError("--geometry laue needs the thickness of the plate: expected --thickness, "
                       "as in 100um"));
    }
    const Outcome<Crystal, Failure> crystal = resolveCrystal(o.crystal, context);
    if (!crystal) {
        return Result::failure(crystal.error());
    }
    if (!crystal->structure) {
        return Result::failure(
            usageError("--cell gives no atoms: expected --crystal NAME or --cif FILE, a structure "
                       "whose atoms reflect"));
    }
    cut = cutOfCrystal(std::move(*cut), o.cut, *crystal, context);
    if (!cut) {
        return Result::failure(cut.error());
    }
    request.cut = std::move(*cut);
    if (request.cut.mosaic) {
        // A mosaic crystal takes the total attenuation of its atoms.
        Outcome<AttenuationTable, Failure> attenuation =
            loadAttenuationTable(context, symbolsOf(crystal->content));
        if (!attenuation) {
            return Result::failure(attenuation.error());
        }
        request.attenuation = std::move(*attenuation);
        request.content = crystal->content;
        request.density = density(*crystal->structure);
    }
    const Outcome<Radiation, Failure> radiation = oneRadiation(o.radiation);
    if (!radiation) {
        return Result::failure(radiation.error());
    }
    inputs.radiation = *radiation;
    if (o.planes.size() != 1) {
        return Result::failure(usageError(
            std::to_string(o.planes.size()) + (o.planes.size() == 1 ? " plane" : " planes") +
            " given: expected one reflection, such as 111 or 0,0,4, after the options"));
    }
    const Outcome<Miller, Failure> hkl = parsePlane(o.planes.front(), crystal->cell.system);
    if (!hkl) {
        return Result::failure(hkl.error());
    }
    request.hkl = *hkl;
    Outcome<ScatteringCrystal, Failure> scattering =
        prepareScattering(*crystal, {*radiation}, context);
    if (!scattering) {
        return Result::failure(scattering.error());
    }
    if (const std::optional<Failure> outside = outsideDispersionData(*scattering, {*radiation})) {
        return Result::failure(*outside);
    }
    request.crystal = std::move(*scattering);
    inputs.reflection = crystal->name + " " + planeText(*hkl);
    inputs.polarised = !o.cut.polarisation.empty();
    inputs.spaceGroup = crystal->structure->spaceGroup.hermannMauguin;
    return inputs;
}

// Why the reflection has no curve, in the words of the options.
Failure refusalOf(const RockingFailure& failure, const RockingInputs& inputs) {
    const ReflectionReport& r = failure.report;
    const CrystalCut& cut = inputs.request.cut;
    const std::string& reflection = inputs.reflection;
    switch (failure.refusal) {
    case RockingRefusal::Unreachable:
        return unreachableReflection(reflection, inputs.radiation.wavelength, r);
    case RockingRefusal::Geometry:
        return cutWithoutReflection(reflection, r, cut);
    case RockingRefusal::Forbidden:
        return forbiddenReflection(reflection, inputs.spaceGroup);
    case RockingRefusal::Weak:
        return weakReflection(reflection);
    case RockingRefusal::Refused:
        return usageError(refusalMessage(Refusal{failure.message}));
    case RockingRefusal::Failed:
        break;
    }
    return calculationError(
        withExpected(reflection + ": " + failure.message,
                     "a crystal and cut the model holds (man xtalyx, DEFINITIONS)"));
}

// What the table's notes and the picture take of the reflection, whatever its
// crystal: E_0, the asymmetry, the notes, the measures of the legend (none for
// a deformed crystal's curve, which the solver does not measure) and how the
// title names the crystal.
struct CurveFacts {
    double energy = 0, asymmetry = 0;
    std::vector<std::string> notes;
    std::optional<std::tuple<CurveMeasures, CurveMeasures, CurveMeasures>> measures;
    std::string crystal;
};

CurveFacts factsOf(const ReflectionReport& r, const RockingRequest& request) {
    CurveFacts f;
    if (r.mosaic) {
        const MosaicReflection& m = *r.mosaic;
        f.energy = m.energy;
        f.asymmetry = m.input.asymmetry;
        const bool total =
            !request.cut.mosaic->attenuation && !request.attenuation.elements.empty();
        f.notes =
            mosaicNotes(m, total && m.conditions.attenuationGiven ? "total attenuation" : nullptr);
        f.measures = {m.sigma.measures.curve, m.pi.measures.curve, m.beam.curve};
        f.crystal =
            fmt::format(", mosaic {:.3g}° ({})", m.mosaic.spread * RAD_TO_DEG,
                        m.mosaic.shape == MosaicShape::Gaussian ? "Gaussian" : "Lorentzian");
        return f;
    }
    const BraggReflection& b = *r.bragg;
    f.energy = b.energy;
    f.asymmetry = b.input.asymmetry;
    if (r.deformed && request.cut.deformation) {
        const CrystalDeformation& d = *request.cut.deformation;
        f.notes = deformedNotes(*r.deformed, d, request.crystal.cell);
        if (std::isfinite(d.bending.meridionalRadius)) {
            f.crystal = fmt::format(", bent to R = {:.4g} m",
                                    d.bending.meridionalRadius / ANGSTROM_PER_METRE);
        } else {
            f.crystal = d.bent() ? ", bent sagittally" : ", strained";
        }
        if (!r.deformed->crystal.integrated) {
            f.measures = {b.sigma.curve, b.pi.curve, b.beam};
        }
        return f;
    }
    f.notes = twoBeamNotes(b);
    f.measures = {b.sigma.curve, b.pi.curve, b.beam};
    return f;
}

// The table of the curve, and its picture left for the framework.
ResultTable presentRocking(RockingResult result, const RockingInputs& inputs,
                           const OutputOptions& output, const CommandContext& context) {
    // The rows' source holds the curve: the table outlives this function.
    const auto held = std::make_shared<const RockingResult>(std::move(result));
    const CurveFacts facts = factsOf(held->report, inputs.request);
    const RockingCurve& curve = held->curve;
    const CrystalCut& cut = inputs.request.cut;
    const bool energy = inputs.request.variable == ScanVariable::Energy;
    const bool plate = cut.thickness > 0;
    const bool polarised = inputs.polarised;
    std::string note;
    for (const std::string& part : facts.notes) {
        note += (note.empty() ? "" : "; ") + part;
    }
    note = crystalNote(inputs.request.crystal, note);

    ResultTable table;
    if (energy) {
        table.columns = {{"energy_eV", "energy", "eV", 10},
                         {"energy_offset_meV", "E-E_0", "meV", 7}};
    } else {
        table.columns = {{"offset_urad", "theta-theta_B", "urad", 7},
                         {"offset_arcsec", "theta-theta_B", "arcsec", 7}};
    }
    table.columns.push_back({"R_sigma", "R sigma", "", 6});
    table.columns.push_back({"R_pi", "R pi", "", 6});
    table.columns.push_back({"R_unpolarised", "R unpolarised", "", 6});
    if (polarised) {
        table.columns.push_back({"R_beam", fmt::format("R P={:g}", cut.polarisationDegree), "", 6});
    }
    if (plate) {
        table.columns.push_back({"T_sigma", "T sigma", "", 6});
        table.columns.push_back({"T_pi", "T pi", "", 6});
        table.columns.push_back({"T_unpolarised", "T unpolarised", "", 6});
        if (polarised) {
            table.columns.push_back(
                {"T_beam", fmt::format("T P={:g}", cut.polarisationDegree), "", 6});
        }
    }
    table.columns.push_back({"note", "note", "", 0, true});
    if (plate) {
        // The narrow table of a plate: its transmission unpolarised (and for P)
        // only; of an energy scan the offset, not the energy.
        table.narrow = {
            "energy_offset_meV", "offset_urad", "R_sigma", "R_pi", "R_unpolarised", "R_beam",
            "T_unpolarised",     "T_beam",      "note"};
    }
    // The rows are made from the curve as they are written.
    const auto xOf = [held, energy](std::size_t i) {
        const double offset = held->curve.offset[i];
        return energy ? offset * MILLIELECTRONVOLT_PER_ELECTRONVOLT
                      : offset * MICRORADIAN_PER_RADIAN;
    };
    const Value noteText = noteValue(note);
    table.source.count = curve.offset.size();
    table.source.fill = [held, xOf, energy, polarised, plate, noteText,
                         e0 = facts.energy](std::size_t i, std::vector<Value>& row) {
        const RockingCurve& c = held->curve;
        const double x = xOf(i);
        // Each value made in place: a Value converted from a double is a
        // temporary whose string GCC's -O3 warns of.
        row.clear();
        for (const double v :
             {energy ? e0 + c.offset[i] : x, energy ? x : c.offset[i] * ARCSEC_PER_RADIAN,
              c.sigma[i], c.pi[i], c.unpolarised[i]}) {
            row.emplace_back(std::in_place_type<double>, v);
        }
        if (polarised) {
            row.emplace_back(std::in_place_type<double>, c.beam[i]);
        }
        if (plate) {
            for (const double v : {c.sigmaT[i], c.piT[i], c.unpolarisedT[i]}) {
                row.emplace_back(std::in_place_type<double>, v);
            }
            if (polarised) {
                row.emplace_back(std::in_place_type<double>, c.beamT[i]);
            }
        }
        row.push_back(noteText);
    };
    PlotFigure figure;
    if (!output.plot.empty()) {
        // The picture's series only for a picture.
        PlotSeries sigma{"σ", {}, curve.sigma}, pi{"π", {}, curve.pi};
        PlotSeries unpolarised{"unpolarised", {}, curve.unpolarised};
        PlotSeries beam{fmt::format("P = {:g}", cut.polarisationDegree), {}, curve.beam};
        PlotSeries sigmaT{"T σ", {}, curve.sigmaT};
        for (std::size_t i = 0; i < curve.offset.size(); ++i) {
            for (PlotSeries* s : {&sigma, &pi, &unpolarised, &beam, &sigmaT}) {
                s->x.push_back(xOf(i));
            }
        }
        if (facts.measures) {
            const auto& [ms, mp, mb] = *facts.measures;
            sigma.title += fwhmText(ms, energy);
            pi.title += fwhmText(mp, energy);
            beam.title += fwhmText(mb, energy);
            if (!polarised) {
                unpolarised.title += fwhmText(mb, energy); // the beam of P = 0
            }
        }
        figure.title = inputs.reflection + " at " + radiationText(inputs.radiation) + ", " +
                       cutText(cut, facts.asymmetry * RAD_TO_DEG) + facts.crystal +
                       (energy ? ", against the energy at a fixed angle" : "");
        figure.xLabel = energy ? "E − E₀ (meV)" : "θ − θB (µrad)";
        figure.yLabel = plate ? "reflectivity, transmission" : "reflectivity";
        figure.series = {std::move(sigma), std::move(pi), std::move(unpolarised)};
        if (polarised) {
            figure.series.push_back(std::move(beam));
        }
        if (plate) {
            figure.series.push_back(std::move(sigmaT)); // pi's transmission in the numbers only
        }
    }
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

CommandResult runRocking(const RockingOptions& o, const CommandContext& context) {
    const Outcome<TableFormat, Failure> format = resolveOutput(o.output);
    if (!format) {
        return CommandResult::failure(format.error());
    }
    return renderResults(rockingResults(o, context), o.output.format);
}

} // namespace

TableOutcome rockingResults(const RockingOptions& o, const CommandContext& context) {
    const Outcome<RockingInputs, Failure> inputs = parseRocking(o, context);
    if (!inputs) {
        return TableOutcome::failure(inputs.error());
    }
    Outcome<RockingResult, RockingFailure> result = rockingCurveOf(inputs->request);
    if (!result) {
        return TableOutcome::failure(refusalOf(result.error(), *inputs));
    }
    return presentRocking(std::move(*result), *inputs, o.output, context);
}

CurveDefinition defineRockingCurve(CLI::App& curve) {
    auto options = std::make_shared<RockingOptions>();
    CLI::App* r = curve.add_subcommand(
        "rocking", "Reflectivity of a crystal, thick or a plate, Bragg or Laue case, against "
                   "theta - theta_B or the photon energy: sigma, pi, unpolarised and a beam of "
                   "polarisation P; behind a plate also the transmission (two-beam dynamical "
                   "theory with absorption; a mosaic crystal by the Darwin-Zachariasen model, a "
                   "bent or strained one by the Takagi-Taupin equations)");
    r->footer(
        std::string(UNITS_HELP) +
        "\n\nExamples:\n  xtalyx curve rocking --crystal Si --line Cu-Kalfa1 111 --plot si111.svg\n"
        "  xtalyx curve rocking --crystal Si --energy 20keV --geometry laue --thickness 200um "
        "220\n  xtalyx curve rocking --crystal Si --energy 9.7keV --scan energy 111\n"
        "  xtalyx curve rocking --crystal graphite --energy 8keV --thickness 1mm --mosaic 0.4 002\n"
        "  xtalyx curve rocking --crystal Si --energy 8048eV --thickness 100um --bend-radius 1m "
        "111");
    // The options are defined when the curve is chosen, not for every curve.
    r->preparse_callback([r, options](std::size_t) {
        addCrystalOptions(*r, options->crystal);
        addRadiationOptions(*r, options->radiation);
        addCutOptions(*r, options->cut);
        r->add_option("--scan", options->scan,
                      "angle (default: R against theta - theta_B at the given energy) or energy (R "
                      "against E at the fixed angle theta_B + shift)")
            ->type_name("VARIABLE");
        r->add_option("--window", options->window,
                      "Width of the scan in Darwin widths (of a plate's kinematical curve where "
                      "that is wider), about the centre of the curve (default 6); of a mosaic "
                      "crystal in its curve's FWHM or the spread; of a bent or strained one beyond "
                      "the range the deformation moves the Bragg condition over")
            ->type_name("N");
        r->add_option("--points", options->points, "Number of angles in the scan (default 401)")
            ->type_name("N");
        addOutputOptions(*r, options->output);
        r->add_option("plane", options->planes, "The reflection: h,k,l or hkl (111, 0,0,4)")
            ->type_name("HKL");
    });

    return {r, [options](const CommandContext& context) { return runRocking(*options, context); }};
}

} // namespace xtalyx
