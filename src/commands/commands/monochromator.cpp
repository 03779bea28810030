// xtalyx monochromator: two crystals or two channel-cuts in the (+,-) or the
// (+,+) arrangement, the band they pass, their acceptance and throughput after
// each bounce, their curves, the harmonics and the DuMond diagram.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "analysis/notes.h"
#include "calculation/monochromator.h"
#include "commands/command.h"
#include "commands/content.h"
#include "commands/crystal_cut.h"
#include "commands/curve.h"
#include "commands/medium.h"
#include "commands/options.h"
#include "commands/results.h"
#include "cost/cost.h"
#include "structure/structure.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

enum class CurveKind { None, Rocking, Energy, Angle, Band };

// What the options ask for, and what the results show beside the numbers.
struct MonochromatorInputs {
    MonochromatorRequest request;
    std::string names[2];        // "Si (1 1 1)" of each crystal
    std::string crystalNames[2]; // "Si"
    std::string spaceGroups[2];  // of each structure, for a forbidden reflection
    bool hexagonal = false;      // both crystals hexagonal: h k i l
    bool polarised = false;      // --polarisation given
    bool harmonics = false;
    CurveKind curve = CurveKind::None;
    bool wavelengthAxis = false; // the DuMond diagram against the wavelength
};

std::string planeText(const Miller& m) {
    return fmt::format("({} {} {})", m.h, m.k, m.l);
}

// A whole number from `lowest` to `highest`.
bool readWhole(const std::string& text, int lowest, int highest, int& value) {
    double x = 0;
    if (!readNumber(trimmed(text), x) || x != std::floor(x) || x < lowest || x > highest) {
        return false;
    }
    value = static_cast<int>(x);
    return true;
}

// The options of each crystal's cut: one value for both, or two, comma-separated
// (first,second; an empty one the default), also of the mosaic spread, the
// blocks and the radii. The mosaic's shape, the strain profile, the Poisson
// ratio and the plate's axes hold for each crystal that is mosaic or deformed.
Outcome<CutOptions, Failure> cutOptionsOf(const MonochromatorOptions& o, int k) {
    CutOptions part = o.cut;
    for (auto [option, text, member] :
         {std::tuple<const char*, const std::string*, std::string*>{"--asymmetry", &o.cut.asymmetry,
                                                                    &part.asymmetry},
          {"--geometry", &o.cut.geometry, &part.geometry},
          {"--thickness", &o.cut.thickness, &part.thickness},
          {"--mosaic", &o.cut.mosaic, &part.mosaic},
          {"--block-size", &o.cut.blockSize, &part.blockSize},
          {"--bend-radius", &o.cut.bendRadius, &part.bendRadius},
          {"--sagittal-radius", &o.cut.sagittalRadius, &part.sagittalRadius}}) {
        const std::vector<std::string> values = split(*text, ',');
        if (values.size() > 2) {
            return Outcome<CutOptions, Failure>::failure(
                usageError(quoted(option, *text) +
                           ": expected one value for both crystals or two, first,second"));
        }
        *member = trimmed(values.size() == 2 ? values[static_cast<std::size_t>(k)] : *text);
        if (member == &part.geometry && member->empty()) {
            *member = "bragg";
        }
    }
    // What only a mosaic or a deformed crystal takes goes to the crystal that is one.
    if (part.mosaic.empty() && !o.cut.mosaic.empty()) {
        part.mosaicShape.clear();
    }
    const bool deformed =
        !part.bendRadius.empty() || !part.sagittalRadius.empty() || !part.strainProfile.empty();
    const bool other = !o.cut.bendRadius.empty() || !o.cut.sagittalRadius.empty();
    if (!deformed && other) {
        part.poissonRatio.clear();
        part.surface.clear();
        part.meridional.clear();
    }
    return part;
}

Outcome<CrystalCut, Failure> cutOf(const MonochromatorOptions& o, int k) {
    const Outcome<CutOptions, Failure> part = cutOptionsOf(o, k);
    if (!part) {
        return Outcome<CrystalCut, Failure>::failure(part.error());
    }
    return resolveCut(*part);
}

// --second CRYSTAL:HKL, CRYSTAL (the first's reflection) or :HKL (the first crystal);
// a CRYSTAL ending in .cif is a CIF file.
struct SecondWords {
    CrystalOptions crystal;
    std::string plane;
    bool sameCrystal = true;
};
Outcome<SecondWords, Failure> secondWords(const MonochromatorOptions& o) {
    SecondWords w;
    w.crystal = o.crystal;
    w.plane = o.planes.empty() ? std::string() : o.planes.front();
    if (o.second.empty()) {
        return w;
    }
    const std::string::size_type colon = o.second.rfind(':');
    const std::string name = trimmed(o.second.substr(0, colon));
    if (colon != std::string::npos) {
        w.plane = trimmed(o.second.substr(colon + 1));
        if (w.plane.empty()) {
            return Outcome<SecondWords, Failure>::failure(usageError(
                quoted("--second", o.second) +
                ": expected CRYSTAL:HKL, as in Ge:220, CRYSTAL alone or :HKL for the first "
                "crystal"));
        }
    }
    if (!name.empty()) {
        const std::string lower = lowerCase(name);
        // The first's options but the crystal itself (its temperature, its f' f'').
        w.crystal.crystal.clear();
        w.crystal.cif.clear();
        w.crystal.cell.clear();
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".cif") == 0) {
            w.crystal.cif = name;
        } else {
            w.crystal.crystal = name;
        }
        w.sameCrystal = false;
    }
    return w;
}

Outcome<Spectrum, Failure> spectrumOf(const std::string& path) {
    Outcome<Spectrum, SpectrumError> s = readSpectrum(path);
    if (!s) {
        // A line that is no pair says what it expected.
        const bool line = s.error().fault == SpectrumFault::BadLine;
        return Outcome<Spectrum, Failure>::failure(fileError(
            "--spectrum " + s.error().message +
            (line ? "" : ": expected a regular file of ENERGY FLUX lines (eV, flux per eV)")));
    }
    return std::move(*s);
}

// The source of --divergence, --bandwidth and --spectrum at the energy.
Outcome<Source, Failure> sourceOf(const MonochromatorOptions& o, double energy) {
    using Result = Outcome<Source, Failure>;
    Source source;
    if (!o.divergence.empty()) {
        const Outcome<double, Failure> g =
            optionQuantity("--divergence", o.divergence, fields::DIVERGENCE);
        if (!g) {
            return Result::failure(g.error());
        }
        if (*g > MOST_DIVERGENCE) {
            return Result::failure(usageError(
                quoted("--divergence", o.divergence) +
                ": expected at most 10 mrad, within which the bounces' first-order geometry "
                "holds"));
        }
        source.divergence = *g;
    }
    if (!o.bandwidth.empty() && !o.spectrum.empty()) {
        return Result::failure(usageError(
            "--bandwidth and --spectrum each give the source's band: expected one of them"));
    }
    if (!o.bandwidth.empty()) {
        const Outcome<double, Failure> w =
            optionQuantity("--bandwidth", o.bandwidth, fields::BANDWIDTH);
        if (!w) {
            return Result::failure(w.error());
        }
        if (!(*w < energy)) {
            return Result::failure(usageError(
                quoted("--bandwidth", o.bandwidth) +
                fmt::format(": expected a band narrower than the energy, {:g} eV", energy)));
        }
        source.band = BandKind::Flat;
        source.bandwidth = *w;
    }
    if (!o.spectrum.empty()) {
        Outcome<Spectrum, Failure> s = spectrumOf(o.spectrum);
        if (!s) {
            return Result::failure(s.error());
        }
        if (!(energy >= s->energy.front() && energy <= s->energy.back())) {
            return Result::failure(usageError(fmt::format(
                "--spectrum {}: it holds {:g} to {:g} eV: expected a spectrum about the energy, "
                "{:g} eV",
                o.spectrum, s->energy.front(), s->energy.back(), energy)));
        }
        source.band = BandKind::Tabulated;
        source.spectrum = std::move(*s);
    }
    return source;
}

// --detune ANGLE or PERCENT%.
Outcome<Detuning, Failure> detuningOf(const std::string& text) {
    using Result = Outcome<Detuning, Failure>;
    Detuning d;
    const std::string t = trimmed(text);
    if (t.empty()) {
        return d;
    }
    if (t.back() == '%') {
        double percent = 0;
        if (!readNumber(trimmed(t.substr(0, t.size() - 1)), percent) ||
            !(percent > 0 && percent < 100)) {
            return Result::failure(usageError(
                quoted("--detune", text) +
                ": expected the percentage of the peak the fundamental keeps, above 0 and below "
                "100, as in 50%"));
        }
        d.kind = DetuningKind::Fraction;
        d.fraction = percent / 100;
        return d;
    }
    const Outcome<double, Failure> angle = optionQuantity("--detune", text, fields::DETUNING);
    if (!angle) {
        return Result::failure(angle.error());
    }
    if (std::abs(*angle) > MOST_DETUNING) {
        return Result::failure(
            usageError(quoted("--detune", text) + ": expected an angle within 0.1 rad (100 mrad)"));
    }
    d.kind = *angle != 0 ? DetuningKind::Angle : DetuningKind::None;
    d.angle = *angle;
    return d;
}

Outcome<CurveKind, Failure> curveOf(const std::string& text) {
    const std::string word = lowerCase(trimmed(text));
    const std::pair<const char*, CurveKind> words[] = {{"", CurveKind::None},
                                                       {"rocking", CurveKind::Rocking},
                                                       {"energy", CurveKind::Energy},
                                                       {"angle", CurveKind::Angle},
                                                       {"band", CurveKind::Band}};
    for (const auto& [name, kind] : words) {
        if (word == name) {
            return kind;
        }
    }
    return Outcome<CurveKind, Failure>::failure(
        usageError(quoted("--curve", text) + ": expected rocking, energy, angle or band"));
}

// The options that do not need the crystals.
Outcome<MonochromatorInputs, Failure> parseSettings(const MonochromatorOptions& o) {
    using Result = Outcome<MonochromatorInputs, Failure>;
    MonochromatorInputs inputs;
    MonochromatorRequest& r = inputs.request;
    if (!readWhole(o.bounces, 2, 4, r.bounces) || r.bounces == 3) {
        return Result::failure(usageError(quoted("--bounces", o.bounces) +
                                          ": expected 2 (two crystals) or 4 (two channel-cuts)"));
    }
    const std::string arrangement = trimmed(o.arrangement);
    if (arrangement != "+-" && arrangement != "++") {
        return Result::failure(
            usageError(quoted("--arrangement", o.arrangement) +
                       ": expected +- (non-dispersive, the default) or ++ (dispersive)"));
    }
    r.arrangement = arrangement == "++" ? Arrangement::Dispersive : Arrangement::NonDispersive;
    const Outcome<Detuning, Failure> detuning = detuningOf(o.detune);
    if (!detuning) {
        return Result::failure(detuning.error());
    }
    r.detuning = *detuning;
    r.highestOrder = 1;
    if (!o.harmonics.empty() && !readWhole(o.harmonics, 2, MOST_HARMONIC_ORDER, r.highestOrder)) {
        return Result::failure(usageError(
            quoted("--harmonics", o.harmonics) +
            fmt::format(": expected the highest order, 2 to {}, as in --harmonics=3 (the option "
                        "alone: 5)",
                        MOST_HARMONIC_ORDER)));
    }
    inputs.harmonics = r.highestOrder > 1;
    if (!readWhole(o.points, 2, MOST_CURVE_POINTS, r.sampling.curvePoints)) {
        return Result::failure(
            usageError(quoted("--points", o.points) +
                       fmt::format(": expected a whole number from 2 to {}", MOST_CURVE_POINTS)));
    }
    if (!readWhole(o.rockingPoints, 0, MOST_CURVE_POINTS, r.sampling.rockingPoints) ||
        r.sampling.rockingPoints == 1) {
        return Result::failure(
            usageError(quoted("--rocking-points", o.rockingPoints) +
                       fmt::format(": expected 0 (no rocking curve) or a whole number from 2 to {}",
                                   MOST_CURVE_POINTS)));
    }
    const Outcome<CurveKind, Failure> curve = curveOf(o.curve);
    if (!curve) {
        return Result::failure(curve.error());
    }
    inputs.curve = *curve;
    if (inputs.curve != CurveKind::None && inputs.harmonics) {
        return Result::failure(usageError("--curve prints a curve of the fundamental, "
                                          "--harmonics the rows of the harmonics: expected one "
                                          "of them"));
    }
    if (inputs.curve == CurveKind::Rocking && r.sampling.rockingPoints == 0) {
        return Result::failure(usageError(
            "--curve rocking with --rocking-points 0: expected 2 or more rocking points"));
    }
    const std::string axis = lowerCase(trimmed(o.dumondAxis));
    if (axis != "energy" && axis != "wavelength") {
        return Result::failure(
            usageError(quoted("--dumond-axis", o.dumondAxis) + ": expected energy or wavelength"));
    }
    inputs.wavelengthAxis = axis == "wavelength";
    for (int k = 0; k < 2; ++k) {
        const Outcome<CrystalCut, Failure> cut = cutOf(o, k);
        if (!cut) {
            return Result::failure(cut.error());
        }
        if (cut->geometry == Geometry::Laue && !(cut->thickness > 0)) {
            return Result::failure(
                usageError(std::string(k == 0 ? "the first" : "the second") +
                           " crystal's --geometry laue needs the thickness of the plate: expected "
                           "--thickness, as in 100um (or first,second)"));
        }
        (k == 0 ? r.first : r.second).cut = *cut;
        r.polarisationDegree = cut->polarisationDegree;
    }
    inputs.polarised = !o.cut.polarisation.empty();
    return inputs;
}

Outcome<MonochromatorInputs, Failure> parseMonochromator(const MonochromatorOptions& o,
                                                         const CommandContext& context) {
    using Result = Outcome<MonochromatorInputs, Failure>;
    Outcome<MonochromatorInputs, Failure> parsed = parseSettings(o);
    if (!parsed) {
        return parsed;
    }
    MonochromatorInputs inputs = std::move(*parsed);
    MonochromatorRequest& request = inputs.request;
    const Outcome<std::vector<Radiation>, Failure> radiation = resolveRadiation(o.radiation);
    if (!radiation) {
        return Result::failure(radiation.error());
    }
    if (radiation->size() != 1) {
        return Result::failure(
            usageError(std::to_string(radiation->size()) +
                       " wavelengths given: expected one, the one the monochromator is set for"));
    }
    if (o.planes.size() != 1) {
        return Result::failure(usageError(
            std::to_string(o.planes.size()) + (o.planes.size() == 1 ? " plane" : " planes") +
            " given: expected one reflection, such as 111 or 0,0,4, after the options"));
    }
    const Outcome<SecondWords, Failure> second = secondWords(o);
    if (!second) {
        return Result::failure(second.error());
    }
    Outcome<Source, Failure> source = sourceOf(o, radiation->front().energy);
    if (!source) {
        return Result::failure(source.error());
    }
    request.source = std::move(*source);
    // Both crystals and their reflections read before either is made ready.
    std::optional<Crystal> crystals[2];
    Miller planes[2];
    for (int k = 0; k < 2; ++k) {
        const bool first = k == 0;
        const CrystalOptions& options = first ? o.crystal : second->crystal;
        // A second crystal of its own is read from its words, not taken from the caller.
        CommandContext of = context;
        if (!first && !second->sameCrystal) {
            of.crystal = nullptr;
        }
        Outcome<Crystal, Failure> crystal = resolveCrystal(options, of);
        if (!crystal) {
            Failure f = crystal.error();
            if (!first && !second->sameCrystal) {
                f.message = "--second: " + f.message;
            }
            return Result::failure(f);
        }
        if (!crystal->structure) {
            return Result::failure(
                usageError("--cell gives no atoms: expected --crystal NAME or --cif FILE, a "
                           "structure whose atoms reflect"));
        }
        const Outcome<Miller, Failure> hkl =
            parsePlane(first ? o.planes.front() : second->plane, crystal->cell.system);
        if (!hkl) {
            Failure f = hkl.error();
            if (!first) {
                f.message = "--second: " + f.message;
            }
            return Result::failure(f);
        }
        // What the cut takes of the crystal: a bent plate's elastic constants and
        // axes; a mosaic crystal the total attenuation of its atoms.
        MonochromatorCrystal& c = first ? request.first : request.second;
        Outcome<CrystalCut, Failure> cut =
            cutOfCrystal(std::move(c.cut), *cutOptionsOf(o, k), *crystal, context);
        if (!cut) {
            Failure f = cut.error();
            if (!first && !second->sameCrystal) {
                f.message = "--second: " + f.message;
            }
            return Result::failure(f);
        }
        c.cut = std::move(*cut);
        if (c.cut.mosaic && !c.cut.mosaic->attenuation) {
            Outcome<AttenuationTable, Failure> attenuation =
                loadAttenuationTable(context, symbolsOf(crystal->content));
            if (!attenuation) {
                return Result::failure(attenuation.error());
            }
            c.attenuation = std::move(*attenuation);
            c.content = crystal->content;
            c.density = density(*crystal->structure);
        }
        planes[k] = *hkl;
        crystals[k] = std::move(*crystal);
    }
    // A user's f' f'' table is of an element of either crystal, and each crystal
    // takes those of its own elements.
    std::vector<std::string> symbols;
    for (const std::optional<Crystal>& crystal : crystals) {
        for (const FormulaPart& part : crystal->content) {
            if (std::find(symbols.begin(), symbols.end(), part.symbol) == symbols.end()) {
                symbols.push_back(part.symbol);
            }
        }
    }
    if (const std::optional<Failure> unused = checkFPrimeTables(crystals[0]->fprime, symbols)) {
        return Result::failure(*unused);
    }
    for (std::optional<Crystal>& crystal : crystals) {
        std::vector<UserTableRequest>& tables = crystal->fprime.tables;
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [&](const UserTableRequest& t) {
                                        return std::none_of(crystal->content.begin(),
                                                            crystal->content.end(),
                                                            [&](const FormulaPart& part) {
                                                                return part.symbol == t.symbol;
                                                            });
                                    }),
                     tables.end());
    }
    bool hexagonal = true;
    for (int k = 0; k < 2; ++k) {
        const Crystal& crystal = *crystals[k];
        // Its f' f'' from the crystal's choice (--fprime-source, --fprime-table).
        Outcome<ScatteringCrystal, Failure> scattering =
            prepareScattering(crystal, *radiation, context);
        if (!scattering) {
            Failure f = scattering.error();
            if (k == 1 && !second->sameCrystal) {
                f.message = "--second: " + f.message;
            }
            return Result::failure(f);
        }
        if (const std::optional<Failure> outside = outsideDispersionData(*scattering, *radiation)) {
            return Result::failure(*outside);
        }
        MonochromatorCrystal& c = k == 0 ? request.first : request.second;
        c.crystal = std::move(*scattering);
        c.hkl = planes[k];
        inputs.names[k] = crystal.name + " " + planeText(planes[k]);
        inputs.crystalNames[k] = crystal.name;
        inputs.spaceGroups[k] = crystal.structure->spaceGroup.hermannMauguin;
        hexagonal = hexagonal && crystal.cell.system == CrystalSystem::Hexagonal;
    }
    inputs.hexagonal = hexagonal;
    return inputs;
}

// Why a crystal's reflection gives no bounce, in the words of the options.
Failure refusalOf(const MonochromatorFailure& failure, const MonochromatorInputs& inputs) {
    const int k = failure.crystal;
    const ReflectionReport& r = failure.report;
    const MonochromatorRequest& request = inputs.request;
    const CrystalCut& cut = (k == 0 ? request.first : request.second).cut;
    const std::string which = k == 0 ? "the first crystal, " : "the second crystal, ";
    const std::string reflection = which + inputs.names[k];
    switch (failure.refusal) {
    case MonochromatorRefusal::Unreachable:
        return unreachableReflection(reflection, request.first.crystal.wavelength, r);
    case MonochromatorRefusal::Geometry:
        return cutWithoutReflection(reflection, r, cut);
    case MonochromatorRefusal::Forbidden:
        return forbiddenReflection(reflection, inputs.spaceGroups[k]);
    case MonochromatorRefusal::Weak:
        return weakReflection(reflection);
    case MonochromatorRefusal::NeedsThickness:
        return calculationError(reflection + " has no curve: expected --thickness of its plate");
    case MonochromatorRefusal::Failed:
        break;
    }
    return calculationError(failure.message);
}

// --- The summary -------------------------------------------------------------------

const char* const POLARISATIONS[] = {"sigma", "pi", "beam"};
const char* const SHORT_POLARISATIONS[] = {"s", "p", "P"};

template <typename T> const T& pick(const ByPolarisation<T>& b, int i) {
    return i == 0 ? b.sigma : i == 1 ? b.pi : b.beam;
}

// Three columns, sigma, pi and the beam: "<stem>_sigma<suffix>" and so on.
void addThree(ResultTable& table, const std::string& stem, const std::string& heading,
              const std::string& unit, int digits) {
    for (int i = 0; i < 3; ++i) {
        table.columns.push_back({stem + "_" + POLARISATIONS[i] + (unit.empty() ? "" : "_") +
                                     (unit == "dE/E" ? std::string("dE_over_E") : unit),
                                 heading + " " + SHORT_POLARISATIONS[i], unit, digits});
    }
}

ResultTable summaryColumns(bool hexagonal) {
    ResultTable table;
    table.columns = {
        {"order", "n", "", 0}, {"bounces", "after", "", 0}, {"crystal", "crystal", "", 0, true}};
    addIndexColumns(table, "", hexagonal);
    table.columns.push_back({"energy_eV", "energy", "eV", 8});
    table.columns.push_back({"nominal_eV", "n E", "eV", 9});
    table.columns.push_back({"theta_deg", "theta_B", "deg", 7});
    table.columns.push_back({"blocked", "blocked", "", 0, true});
    table.columns.push_back({"polarisation_P", "P", "", 3});
    table.columns.push_back({"detune_urad", "detune", "urad", 5});
    addThree(table, "peak", "peak", "", 4);
    addThree(table, "acceptance", "accept.", "urad", 5);
    addThree(table, "integrated_angle", "int. T", "urad", 5);
    addThree(table, "width_energy", "FWHM(E)", "meV", 5);
    addThree(table, "integrated_energy", "int. T", "meV", 5);
    addThree(table, "band", "band", "eV", 5);
    addThree(table, "band", "band", "dE/E", 4);
    addThree(table, "passed", "passed", "eV", 5);
    addThree(table, "fraction", "fraction", "", 4);
    addThree(table, "rocking_fwhm", "rocking", "urad", 5);
    addThree(table, "kept", "kept", "", 4);
    addThree(table, "rejection", "reject.", "", 3);
    addThree(table, "rejection_detuned", "rej.det", "", 3);
    addThree(table, "flux_rejection", "flux rej.", "", 3);
    addThree(table, "flux_rejection_detuned", "flux r. det.", "", 3);
    table.columns.push_back({"note", "note", "", 0, true});
    table.groups = {{"the row", "order"},
                    {"the reflection", "energy_eV"},
                    {"the setting", "polarisation_P"},
                    {"against the angle", "peak_sigma"},
                    {"against the energy", "width_energy_sigma_meV"},
                    {"the passed band", "band_sigma_eV"},
                    {"the detuning", "rocking_fwhm_sigma_urad"},
                    {"harmonics", "rejection_sigma"},
                    {"note", "note"}};
    return table;
}

const char* blockText(HarmonicBlock block) {
    switch (block) {
    case HarmonicBlock::Forbidden:
        return "forbidden";
    case HarmonicBlock::Weak:
        return "weak";
    case HarmonicBlock::Unreachable:
        return "unreachable";
    case HarmonicBlock::None:
        break;
    }
    return "";
}

// Three values of sigma, pi and the beam, empty where there are none.
template <typename T, typename F>
void pushThree(std::vector<Value>& row, const std::optional<ByPolarisation<T>>& b, const F& f) {
    for (int i = 0; i < 3; ++i) {
        row.push_back(b ? Value(f(pick(*b, i)) + 0.0) : Value());
    }
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!part.empty() && text.find(part) == std::string::npos) {
            text += (text.empty() ? "" : "; ") + part;
        }
    }
    return text;
}

std::vector<Value> summaryRow(const MonochromatorRow& m, const MonochromatorInputs& inputs,
                              double detuning) {
    const MonochromatorRequest& request = inputs.request;
    std::vector<Value> row;
    row.emplace_back(std::in_place_type<long long>, m.order);
    row.emplace_back(std::in_place_type<long long>, m.bounces);
    row.push_back(inputs.crystalNames[m.crystal]);
    addIndexValues(row, m.hkl, inputs.hexagonal);
    row.push_back(m.energy);
    row.push_back(m.nominal);
    row.push_back(m.braggAngle ? Value(*m.braggAngle * RAD_TO_DEG) : Value());
    row.push_back(m.block == HarmonicBlock::None ? Value()
                                                 : Value(std::string(blockText(m.block))));
    row.push_back(request.polarisationDegree);
    row.push_back(detuning * MICRORADIAN_PER_RADIAN);
    const double toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    const double toUrad = MICRORADIAN_PER_RADIAN;
    pushThree(row, m.angle, [](const CurveFigures& c) { return c.peak; });
    pushThree(row, m.angle, [&](const CurveFigures& c) { return c.fwhm * toUrad; });
    pushThree(row, m.angle, [&](const CurveFigures& c) { return c.integral * toUrad; });
    pushThree(row, m.energyAtAngle, [&](const CurveFigures& c) { return c.fwhm * toMeV; });
    pushThree(row, m.energyAtAngle, [&](const CurveFigures& c) { return c.integral * toMeV; });
    pushThree(row, m.figures, [](const SequenceFigures& f) { return f.band.fwhm; });
    pushThree(row, m.figures, [&](const SequenceFigures& f) { return f.band.fwhm / m.energy; });
    pushThree(row, m.figures, [](const SequenceFigures& f) { return f.band.integral; });
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> fraction =
            m.figures ? pick(*m.figures, i).fraction : std::nullopt;
        row.push_back(fraction ? Value(*fraction) : Value());
    }
    pushThree(row, m.rocking, [&](const CurveFigures& c) { return c.fwhm * toUrad; });
    pushThree(row, m.kept, [](double x) { return x; });
    pushThree(row, m.rejection, [](double x) { return x; });
    pushThree(row, m.detunedRejection, [](double x) { return x; });
    pushThree(row, m.fluxRejection, [](double x) { return x; });
    pushThree(row, m.detunedFluxRejection, [](double x) { return x; });
    const ScatteringCrystal& crystal = (m.crystal == 0 ? request.first : request.second).crystal;
    row.push_back(noteValue(crystalNote(m.data, crystal, joined(m.notes))));
    return row;
}

ResultTable summaryTable(const MonochromatorResult& result, const MonochromatorInputs& inputs) {
    ResultTable table = summaryColumns(inputs.hexagonal);
    for (const MonochromatorRow& row : result.rows) {
        table.rows.push_back(summaryRow(row, inputs, result.report.detuning));
    }
    // The narrow table: the row, its reflection, and the beam's figures.
    table.narrow = {"order",
                    "bounces",
                    "h",
                    "k",
                    "i",
                    "l",
                    "energy_eV",
                    "peak_beam",
                    "acceptance_beam_urad",
                    "band_beam_eV",
                    "band_beam_dE_over_E"};
    if (inputs.crystalNames[0] != inputs.crystalNames[1]) {
        table.narrow.insert(table.narrow.begin() + 2, "crystal");
    }
    const bool detuned = result.report.detuning != 0;
    if (detuned) {
        table.narrow.insert(table.narrow.end(), {"detune_urad", "kept_beam"});
    }
    if (inputs.harmonics) {
        table.narrow.push_back(detuned ? "rejection_detuned_beam" : "rejection_beam");
    } else {
        table.narrow.push_back("passed_beam_eV");
        if (inputs.request.source.band != BandKind::White) {
            table.narrow.push_back("fraction_beam");
        }
    }
    table.narrow.push_back("note");
    return table;
}

// --- The curves -------------------------------------------------------------------

struct CurveShape {
    const SequenceCurve* curve = nullptr;
    const char* xKey;
    const char* xHeading;
    const char* xUnit;
    double xScale;
    const char* yStem; // "T" or "passed"
    const char* yUnit; // of the values: "" or "eV"
    const char* xLabel;
    const char* yLabel;
    const char* what;
};

CurveShape shapeOf(CurveKind kind, const SequenceReport& s) {
    const double toUrad = MICRORADIAN_PER_RADIAN, toMeV = MILLIELECTRONVOLT_PER_ELECTRONVOLT;
    switch (kind) {
    case CurveKind::Rocking:
        return {&s.rockingCurve,
                "rotation_urad",
                "rotation",
                "urad",
                toUrad,
                "passed",
                "eV",
                "rotation of the second crystal (µrad)",
                "passed band ∫ S·B dE (eV)",
                "double-crystal rocking curve"};
    case CurveKind::Angle:
        return {&s.angleCurve,
                "angle_urad",
                "angle",
                "urad",
                toUrad,
                "T",
                "",
                "angle of the ray a (µrad)",
                "throughput",
                "throughput against the angle"};
    case CurveKind::Band:
        return {&s.bandCurve,   "energy_offset_meV",   "E-E_0",      "meV", toMeV, "passed", "",
                "E − E₀ (meV)", "passed spectrum S·B", "passed band"};
    case CurveKind::Energy:
    case CurveKind::None:
        break;
    }
    return {&s.energyCurve,
            "energy_offset_meV",
            "E-E_0",
            "meV",
            toMeV,
            "T",
            "",
            "E − E₀ (meV) at the fixed angle",
            "throughput",
            "throughput against the energy at a fixed angle"};
}

std::string beamTitle(const MonochromatorInputs& inputs) {
    return inputs.polarised ? fmt::format("P = {:g}", inputs.request.polarisationDegree)
                            : std::string("unpolarised");
}

std::string titleOf(const MonochromatorInputs& inputs, const MonochromatorReport& report) {
    const MonochromatorRequest& r = inputs.request;
    const std::string arrangement = r.arrangement == Arrangement::Dispersive
                                        ? (r.bounces == 4 ? "(+,−,−,+)" : "(+,+)")
                                        : (r.bounces == 4 ? "(+,−,+,−)" : "(+,−)");
    const std::string crystals = inputs.names[0] == inputs.names[1]
                                     ? inputs.names[0]
                                     : inputs.names[0] + " and " + inputs.names[1];
    return fmt::format("{} {} at {:.6g} eV", crystals, arrangement, report.energy);
}

// The table of the curve, and its picture left for the framework.
ResultTable presentCurve(const MonochromatorResult& result, const MonochromatorInputs& inputs,
                         const OutputOptions& output, const CommandContext& context) {
    const MonochromatorReport& report = result.report;
    const CurveShape shape = shapeOf(inputs.curve, report.fundamental);
    const SequenceCurve& c = *shape.curve;
    const bool energy = std::string(shape.xKey) == "energy_offset_meV";
    ResultTable table;
    if (energy) {
        table.columns.push_back({"energy_eV", "energy", "eV", 10});
    }
    table.columns.push_back({shape.xKey, shape.xHeading, shape.xUnit, 7});
    for (int i = 0; i < 3; ++i) {
        const std::string unit = shape.yUnit;
        table.columns.push_back(
            {std::string(shape.yStem) + "_" + POLARISATIONS[i] + (unit.empty() ? "" : "_" + unit),
             std::string(shape.yStem) + " " + SHORT_POLARISATIONS[i], unit, 6});
    }
    table.columns.push_back({"note", "note", "", 0, true});
    const std::string note = crystalNote(inputs.request.first.crystal, joined(report.notes));
    PlotSeries sigma{"σ", {}, c.sigma}, pi{"π", {}, c.pi}, beam{beamTitle(inputs), {}, c.beam};
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        std::vector<Value> row;
        const double x = c.x[i] * shape.xScale;
        if (energy) {
            row.push_back(report.energy + c.x[i]);
        }
        row.push_back(x);
        row.insert(row.end(), {c.sigma[i], c.pi[i], c.beam[i]});
        row.push_back(noteValue(note));
        table.rows.push_back(std::move(row));
        for (PlotSeries* s : {&sigma, &pi, &beam}) {
            s->x.push_back(x);
        }
    }
    PlotFigure figure;
    figure.title = titleOf(inputs, report) + ": " + shape.what;
    figure.xLabel = shape.xLabel;
    figure.yLabel = shape.yLabel;
    figure.series = {std::move(sigma), std::move(pi), std::move(beam)};
    leavePlot(output.plot, std::move(figure), context);
    return table;
}

// --- The DuMond diagram -----------------------------------------------------------

struct Point {
    double x = 0, y = 0;
};
struct Segment {
    Point a, b;
};

// The part of a segment within the rectangle [x0, x1] x [y0, y1] (Liang and
// Barsky's clipping); none when it misses it.
std::optional<Segment> clipped(const Segment& s, double x0, double x1, double y0, double y1) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    double from = 0, to = 1;
    const std::pair<double, double> sides[] = {
        {-dx, s.a.x - x0}, {dx, x1 - s.a.x}, {-dy, s.a.y - y0}, {dy, y1 - s.a.y}};
    for (const auto& [p, q] : sides) {
        if (p == 0) {
            if (q < 0) {
                return std::nullopt;
            }
            continue;
        }
        const double t = q / p;
        if (p < 0) {
            from = std::max(from, t);
        } else {
            to = std::min(to, t);
        }
    }
    if (from > to) {
        return std::nullopt;
    }
    return Segment{{s.a.x + from * dx, s.a.y + from * dy}, {s.a.x + to * dx, s.a.y + to * dy}};
}

// A unit of the axis that shows `half` (the window's half-range in the base unit)
// in numbers of about 1 or more.
struct AxisUnit {
    double scale;
    const char* name;
};
AxisUnit axisUnit(double half, std::initializer_list<AxisUnit> units) {
    AxisUnit chosen = *units.begin();
    for (const AxisUnit& u : units) {
        chosen = u;
        if (half * u.scale >= 1) {
            break;
        }
    }
    return chosen;
}

// Segments as one series, each apart from the next (gnuplot breaks a line at a
// point it cannot draw).
PlotSeries segments(std::string title, const std::vector<Segment>& parts) {
    PlotSeries s;
    s.title = std::move(title);
    for (const Segment& part : parts) {
        if (!s.x.empty()) {
            s.x.push_back(NAN);
            s.y.push_back(NAN);
        }
        s.x.insert(s.x.end(), {part.a.x, part.b.x});
        s.y.insert(s.y.end(), {part.a.y, part.b.y});
    }
    return s;
}

std::string sourceTitle(const Source& source, double energy) {
    std::string text =
        source.divergence > 0
            ? fmt::format("source: {:.4g} µrad FWHM", source.divergence * MICRORADIAN_PER_RADIAN)
            : std::string("source: parallel beam");
    switch (source.band) {
    case BandKind::White:
        return text + ", white";
    case BandKind::Flat:
        return text + fmt::format(", {:.4g} eV flat band", source.bandwidth);
    case BandKind::Tabulated:
        break;
    }
    return text + fmt::format(", spectrum {:.6g} to {:.6g} eV about {:.6g} eV",
                              source.spectrum.energy.front(), source.spectrum.energy.back(),
                              energy);
}

PlotFigure dumondFigure(const MonochromatorResult& result, const MonochromatorInputs& inputs) {
    const MonochromatorReport& report = result.report;
    const DuMondDiagram& d = report.fundamental.dumond;
    const double we = d.energyWindow > 0 ? d.energyWindow : 1e-4;
    const double wa = d.angleWindow > 0 ? d.angleWindow : 1e-5;
    // x from the relative energy e: E - E_0, or lambda - lambda_0 = -lambda_0 e / (1 + e).
    const bool wavelength = inputs.wavelengthAxis;
    const AxisUnit xUnit = wavelength
                               ? axisUnit(d.wavelength * we, {{1, "Å"}, {100, "pm"}, {1e5, "fm"}})
                               : axisUnit(d.energy * we, {{1, "eV"}, {1000, "meV"}});
    const AxisUnit yUnit = axisUnit(wa / 3, {{1000, "mrad"}, {MICRORADIAN_PER_RADIAN, "µrad"}});
    const auto xOf = [&](double e) {
        return (wavelength ? -d.wavelength * e / (1 + e) : d.energy * e) * xUnit.scale;
    };
    // The bands' edges and the source's in (e, a), cut to the window, then
    // mapped to the axes.
    const auto mapped = [&](const std::vector<Segment>& lines) {
        std::vector<Segment> out;
        for (const Segment& line : lines) {
            if (const std::optional<Segment> part = clipped(line, -we, we, -wa, wa)) {
                out.push_back({{xOf(part->a.x), part->a.y * yUnit.scale},
                               {xOf(part->b.x), part->b.y * yUnit.scale}});
            }
        }
        return out;
    };
    const double far = 2 * we;
    const auto line = [far](double at, double slope) {
        return Segment{{-far, at - slope * far}, {far, at + slope * far}};
    };
    PlotFigure figure;
    // One series a band; bounces whose bands coincide share one.
    std::vector<std::size_t> shown;
    const std::vector<DuMondBand>& bands = d.bands;
    for (std::size_t j = 0; j < bands.size(); ++j) {
        const DuMondBand& b = bands[j];
        const auto same = [&](std::size_t i) {
            const DuMondBand& o = bands[i];
            const double tolerance = 1e-9 * wa;
            return std::abs(o.slope - b.slope) * we < tolerance &&
                   std::abs(o.low - b.low) < tolerance && std::abs(o.high - b.high) < tolerance;
        };
        if (std::any_of(shown.begin(), shown.end(), same)) {
            continue;
        }
        std::string bounces;
        int count = 0;
        for (std::size_t i = j; i < bands.size(); ++i) {
            if (i == j || same(i)) {
                bounces += (bounces.empty() ? "" : ", ") + std::to_string(i + 1);
                ++count;
            }
        }
        shown.push_back(j);
        const int crystal = report.bounces[j].crystal;
        figure.series.push_back(
            segments(inputs.names[crystal] + (count > 1 ? ", bounces " : ", bounce ") + bounces,
                     mapped({line(b.low, b.slope), line(b.high, b.slope)})));
    }
    // The source: the rectangle of its divergence about a = 0 and its band (a
    // white band's over the whole window).
    const double half = d.divergence / 2;
    const double low = d.bandLow ? *d.bandLow : -far, high = d.bandHigh ? *d.bandHigh : far;
    std::vector<Segment> source = {{{low, -half}, {high, -half}}};
    if (half > 0) {
        source.push_back({{low, half}, {high, half}});
        for (const std::optional<double>& edge : {d.bandLow, d.bandHigh}) {
            if (edge) {
                source.push_back({{*edge, -half}, {*edge, half}});
            }
        }
    }
    figure.series.push_back(
        segments(sourceTitle(inputs.request.source, report.energy), mapped(source)));
    figure.title = "DuMond diagram of " + titleOf(inputs, report);
    figure.xLabel = wavelength ? fmt::format("λ − λ₀ ({})", xUnit.name)
                               : fmt::format("E − E₀ ({})", xUnit.name);
    figure.yLabel = fmt::format("angle of the ray a ({})", yUnit.name);
    figure.xMin = std::min(xOf(-we), xOf(we));
    figure.xMax = std::max(xOf(-we), xOf(we));
    figure.yMin = -wa * yUnit.scale;
    figure.yMax = wa * yUnit.scale;
    return figure;
}

} // namespace

TableOutcome monochromatorResults(const MonochromatorOptions& o, const CommandContext& context) {
    const Outcome<MonochromatorInputs, Failure> inputs = parseMonochromator(o, context);
    if (!inputs) {
        return TableOutcome::failure(inputs.error());
    }
    // The whole request weighed before a ray is traced.
    const MonochromatorWork work = monochromatorRequestWork(inputs->request);
    if (const std::optional<Refusal> refused = weighMonochromator(
            work.rays, work.quadratureRays, work.reflections, inputs->request.bounces,
            "fewer {rocking-points} or {points}, fewer {harmonics}, or two "
            "bounces")) {
        return TableOutcome::failure(usageError(refusalMessage(*refused)));
    }
    // A bent or strained crystal's solver, at each bounce and harmonic.
    if (const std::optional<Refusal> refused =
            weighTakagiTaupin(work.solverSteps, "fewer {harmonics}, a thinner plate or a larger "
                                                "radius")) {
        return TableOutcome::failure(usageError(refusalMessage(*refused)));
    }
    const Outcome<MonochromatorResult, MonochromatorFailure> result =
        monochromatorOf(inputs->request);
    if (!result) {
        return TableOutcome::failure(refusalOf(result.error(), *inputs));
    }
    if (inputs->curve != CurveKind::None) {
        return presentCurve(*result, *inputs, o.output, context);
    }
    if (!o.output.plot.empty()) {
        leavePlot(o.output.plot, dumondFigure(*result, *inputs), context);
    }
    return summaryTable(*result, *inputs);
}

namespace {

CommandRun defineMonochromator(CLI::App& app) {
    auto options = std::make_shared<MonochromatorOptions>();
    MonochromatorOptions& o = *options;
    addCrystalOptions(app, o.crystal);
    addRadiationOptions(app, o.radiation);
    addCutOptions(app, o.cut);
    app.add_option("--second", o.second,
                   "The second crystal and its reflection, CRYSTAL:HKL as in Ge:220 (a crystal of "
                   "the library or a .cif file); CRYSTAL alone takes the first's reflection, :HKL "
                   "the first crystal; default the first crystal and reflection")
        ->type_name("CRYSTAL:HKL");
    app.add_option("--bounces", o.bounces,
                   "2 (default: two crystals) or 4 (two channel-cuts of two bounces each)")
        ->type_name("N");
    app.add_option("--arrangement", o.arrangement,
                   "+- (default: non-dispersive, the second crystal turns the beam back) or ++ "
                   "(dispersive); with four bounces (+,-,+,-) or (+,-,-,+)")
        ->type_name("+-|++");
    app.add_option("--detune", o.detune,
                   "Turn the second crystal by an angle with its unit (5urad, 2arcsec), or until "
                   "the fundamental keeps a percentage of its peak (50%)")
        ->type_name("ANGLE|PERCENT");
    app.add_option("--divergence", o.divergence,
                   "The source's divergence in the diffraction plane, the FWHM of a Gaussian with "
                   "its unit, up to 10 mrad (default 0: a parallel beam)")
        ->type_name("ANGLE");
    app.add_option("--bandwidth", o.bandwidth,
                   "A flat band of this full width about the energy, with its unit (2eV); "
                   "default a white beam")
        ->type_name("E");
    app.add_option("--spectrum", o.spectrum,
                   "The source's spectrum from a file of ENERGY FLUX lines (eV, flux per eV; # "
                   "begins a comment)")
        ->type_name("FILE");
    app.add_flag("--harmonics{5}", o.harmonics,
                 "Also the orders n = 2 to 5 (--harmonics=N: to N, at most 10) at the same "
                 "angles: their reflections, energies, throughput and rejection ratios")
        ->type_name("");
    app.add_option("--curve", o.curve,
                   "Print a curve instead: rocking (the passed band against the second "
                   "crystal's rotation), energy (throughput against the energy at the fixed "
                   "angle), angle (against the ray's angle) or band (the passed spectrum)")
        ->type_name("CURVE");
    app.add_option("--points", o.points,
                   "Points of the energy, angle and band curves (default 201)")
        ->type_name("N");
    app.add_option("--rocking-points", o.rockingPoints,
                   "Rotations of the rocking curve (default 121; 0: none)")
        ->type_name("N");
    app.add_option("--dumond-axis", o.dumondAxis,
                   "The DuMond diagram of --plot against energy (default) or wavelength")
        ->type_name("AXIS");
    addOutputOptions(app, o.output);
    app.add_option("plane", o.planes, "The first crystal's reflection: h,k,l or hkl (111, 0,0,4)")
        ->type_name("HKL");
    app.footer(
        "--asymmetry, --geometry, --thickness, --mosaic, --block-size, --bend-radius and "
        "--sagittal-radius take one value for both crystals or two, first,second (an empty one "
        "the default), as in --asymmetry 10,-10 or --bend-radius ,2m; --mosaic-shape, "
        "--strain-profile and --poisson-ratio hold for each mosaic or bent crystal. The second "
        "crystal of --second keeps the first's --temperature and f' f''. A channel-cut's "
        "second wall meets the beam at the opposite asymmetry. Rows: each order (1 the "
        "fundamental) after each bounce; the last row of an order is the whole monochromator, "
        "with the passed band of the source and, with --harmonics, the rejection ratio to the "
        "fundamental. --plot draws the DuMond diagram, or with --curve that curve. Definitions: "
        "man xtalyx, DEFINITIONS.\n\n" +
        app.get_footer() +
        "\n  xtalyx monochromator --crystal Si --energy 8keV --divergence 20urad --harmonics "
        "--detune 50% 111\n"
        "  xtalyx monochromator --crystal Si --energy 12keV --second Ge:220 --arrangement ++ "
        "--plot d.svg 111\n"
        "  xtalyx monochromator --crystal Si --energy 8048eV --temperature 80K 333\n"
        "  xtalyx monochromator --crystal graphite --energy 8keV --thickness 1mm --mosaic 0.4 002");
    return [options](const CommandContext& context) {
        // The format and the plot file checked before anything is computed.
        const Outcome<TableFormat, Failure> format = resolveOutput(options->output);
        if (!format) {
            return CommandResult::failure(format.error());
        }
        return renderResults(monochromatorResults(*options, context), options->output.format);
    };
}

} // namespace

Subcommand monochromatorCommand() {
    return {"monochromator",
            "Double-crystal and channel-cut monochromators: band, acceptance, throughput, "
            "harmonics, detuning, DuMond diagram",
            "xtalyx monochromator --crystal Si --energy 12keV 111", defineMonochromator};
}

} // namespace xtalyx
