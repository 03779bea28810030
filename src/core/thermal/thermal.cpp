// A structure at a temperature: its cell by the expansion fits, its B by the Debye model.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "thermal/thermal.h"

namespace xtalyx {

namespace {

using Result = Outcome<StructureAtTemperature>;

// The fit's axis of each cell length (a, b, c) of a system whose angles stay
// as they are when the lengths change; none for the others.
std::optional<std::array<char, 3>> fittedAxes(CrystalSystem system) {
    switch (system) {
    case CrystalSystem::Cubic:
        return std::array<char, 3>{'a', 'a', 'a'};
    case CrystalSystem::Tetragonal:
    case CrystalSystem::Hexagonal:
        return std::array<char, 3>{'a', 'a', 'c'};
    case CrystalSystem::Orthorhombic:
        return std::array<char, 3>{'a', 'b', 'c'};
    case CrystalSystem::Monoclinic:
    case CrystalSystem::Trigonal:
    case CrystalSystem::Triclinic:
        break;
    }
    return std::nullopt;
}

// The distinct axes of fittedAxes, in order.
std::vector<char> distinctAxes(const std::array<char, 3>& axes) {
    std::vector<char> out;
    for (const char axis : axes) {
        if (std::find(out.begin(), out.end(), axis) == out.end()) {
            out.push_back(axis);
        }
    }
    return out;
}

// The sources' names of the pieces a change from `from` to `to` passes through, each once.
std::vector<std::string> sourcesBetween(const AxisExpansion& fit, double from, double to) {
    const double low = std::min(from, to), high = std::max(from, to);
    std::vector<std::string> sources;
    for (const ExpansionPiece& piece : fit.pieces) {
        const bool passed = piece.from <= high && piece.to >= low;
        if (passed && std::find(sources.begin(), sources.end(), piece.name) == sources.end()) {
            sources.push_back(piece.name);
        }
    }
    return sources;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : separator) + part;
    }
    return out;
}

// The cell of a library entry at the temperature, by its fits.
Outcome<std::string> moveCell(StructureAtTemperature& out, const Structure& s,
                              const ExpansionTable& fits, double t) {
    using Note = Outcome<std::string>;
    const std::string& entry = s.libraryEntry;
    const std::optional<std::array<char, 3>> axes = fittedAxes(s.system);
    if (!axes) {
        return Note::failure(fmt::format(
            "{}: the lengths of a {} cell do not move alone with temperature, and the library "
            "has no fit of its angles",
            entry, crystalSystemName(s.system)));
    }
    if (!s.cellTemperature) {
        return Note::failure(entry + ": the library states no temperature of its cell");
    }
    const double t0 = *s.cellTemperature;
    std::vector<std::string> ranges, sources;
    std::array<double, 3> ratios{1, 1, 1};
    for (const char axis : distinctAxes(*axes)) {
        const AxisExpansion* fit = findExpansion(fits, entry, axis);
        if (fit == nullptr) {
            return Note::failure(fmt::format(
                "{} has no published thermal-expansion fit{} in the library: its cell holds "
                "at {:g} K only",
                entry,
                *axes == std::array<char, 3>{'a', 'a', 'a'}
                    ? ""
                    : " of its " + std::string(1, axis) + " axis",
                t0));
        }
        const Outcome<double> ratio = lengthRatio(*fit, t0, t);
        if (!ratio) {
            return Note::failure(ratio.error());
        }
        for (int i = 0; i < 3; ++i) {
            ratios[i] = (*axes)[i] == axis ? *ratio : ratios[i];
        }
        ranges.push_back(distinctAxes(*axes).size() > 1
                             ? fmt::format("{} {}", axis, rangeText(*fit))
                             : rangeText(*fit));
        for (const std::string& source : sourcesBetween(*fit, t0, t)) {
            if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
                sources.push_back(source);
            }
        }
    }
    out.lengthRatios = ratios;
    out.cellFromFit = true;
    CellParameters& cell = out.structure.cell;
    cell.a *= ratios[0];
    cell.b *= ratios[1];
    cell.c *= ratios[2];
    return fmt::format("cell at {:g} K from {:g} K by {} (fit {})", t, t0, joined(sources, " and "),
                       joined(ranges, ", "));
}

// Each site's B at the temperature by the Debye model: with the given Debye
// temperature, else with the one that gives the site's B at `bTemperature`.
Outcome<std::vector<std::string>> modelDisplacements(StructureAtTemperature& out,
                                                     const TemperatureRequest& request,
                                                     std::optional<double> bTemperature) {
    using Notes = Outcome<std::vector<std::string>>;
    const double t = request.temperature;
    Structure& s = out.structure;
    std::vector<std::string> notes, fitted;
    std::vector<double> ratio(s.sites.size(), 1); // of each site, where B is scaled
    for (std::size_t i = 0; i < s.sites.size(); ++i) {
        Site& site = s.sites[i];
        SiteAtTemperature& result = out.sites[i];
        const double mass = atomicWeight(site.element);
        if (request.debyeTemperature) {
            result.debyeTemperature = *request.debyeTemperature;
            result.b = debyeB(mass, result.debyeTemperature, t);
            if (site.anisotropic) {
                notes.push_back("site " + site.label + ": anisotropic U replaced by the model's B");
            }
            site.anisotropic = false;
            site.bIso = result.b;
            continue;
        }
        if (site.bIso == 0) {
            notes.push_back("site " + site.label + " has B = 0: not scaled");
            continue;
        }
        const std::optional<double> theta = debyeTemperatureOf(mass, site.bIso, *bTemperature);
        if (!theta) {
            return Notes::failure(
                fmt::format("site {}: no Debye temperature gives B = {:g} A^2 at {:g} K",
                            site.label, site.bIso, *bTemperature));
        }
        result.debyeTemperature = *theta;
        result.b = debyeB(mass, *theta, t);
        ratio[i] = result.b / site.bIso;
        site.bIso = result.b;
        for (double& u : site.u) {
            u *= ratio[i];
        }
        fitted.push_back(fmt::format("{} {:.1f} K", site.label, *theta));
    }
    for (Site& atom : s.cellAtoms) {
        const Site& site = s.sites[static_cast<std::size_t>(atom.site)];
        if (!site.anisotropic) {
            atom.anisotropic = false;
            atom.bIso = site.bIso;
        } else {
            atom.bIso *= ratio[static_cast<std::size_t>(atom.site)];
            for (double& u : atom.u) {
                u *= ratio[static_cast<std::size_t>(atom.site)];
            }
        }
    }
    out.displacementsFromModel = true;
    notes.insert(notes.begin(),
                 request.debyeTemperature
                     ? fmt::format("B at {:g} K by the Debye model (Theta_D {:g} K given)", t,
                                   *request.debyeTemperature)
                     : fmt::format("B at {:g} K by the Debye model (Theta_D from B at {:g} K: {})",
                                   t, *bTemperature, joined(fitted, ", ")));
    return notes;
}

} // namespace

std::optional<std::string> temperatureRequestFault(const TemperatureRequest& request) {
    const double t = request.temperature;
    if (!(t > 0 && t <= MOST_TEMPERATURE)) {
        return fmt::format("the temperature must lie above 0 K and at most {:g} K",
                           MOST_TEMPERATURE);
    }
    if (request.debyeTemperature &&
        !(*request.debyeTemperature > 0 && *request.debyeTemperature <= MOST_DEBYE_TEMPERATURE)) {
        return fmt::format("the Debye temperature must lie above 0 K and at most {:g} K",
                           MOST_DEBYE_TEMPERATURE);
    }
    return std::nullopt;
}

Outcome<StructureAtTemperature> structureAtTemperature(const Structure& structure,
                                                       const ExpansionTable& fits,
                                                       const TemperatureRequest& request) {
    const double t = request.temperature;
    if (const std::optional<std::string> fault = temperatureRequestFault(request)) {
        return Result::failure(*fault);
    }
    StructureAtTemperature out;
    out.structure = structure;
    out.temperature = t;
    for (const Site& site : structure.sites) {
        out.sites.push_back(SiteAtTemperature{site.label, site.bIso, 0});
    }
    const bool library = !structure.libraryEntry.empty();
    if (library) {
        const Outcome<std::string> note = moveCell(out, structure, fits, t);
        if (!note) {
            return Result::failure(note.error());
        }
        out.notes.push_back(*note);
    } else {
        out.notes.push_back(
            structure.cellTemperature
                ? fmt::format("cell as given (measured at {:g} K): a file's cell has no "
                              "expansion fit",
                              *structure.cellTemperature)
                : std::string("cell as given: a file's cell has no expansion fit"));
    }
    const bool model = library || request.debyeTemperature || request.scaleFileDisplacements;
    if (!model) {
        out.notes.push_back(fmt::format("B as the file gives them, not scaled to {:g} K", t));
        return out;
    }
    // The temperature of the stated B: the file's diffraction experiment, else its cell's.
    const std::optional<double> bTemperature = structure.displacementTemperature
                                                   ? structure.displacementTemperature
                                                   : structure.cellTemperature;
    if (!request.debyeTemperature && !bTemperature) {
        return Result::failure(
            "the file states no temperature of its displacement parameters "
            "(_diffrn_ambient_temperature or _cell_measurement_temperature): they cannot be "
            "scaled to " +
            fmt::format("{:g} K", t));
    }
    const Outcome<std::vector<std::string>> notes = modelDisplacements(out, request, bTemperature);
    if (!notes) {
        return Result::failure(notes.error());
    }
    out.notes.insert(out.notes.end(), notes->begin(), notes->end());
    return out;
}

std::size_t temperatureWork(const Structure& structure, const ExpansionTable& fits,
                            const TemperatureRequest& request) {
    std::size_t work = 0;
    const std::optional<std::array<char, 3>> axes = fittedAxes(structure.system);
    if (!structure.libraryEntry.empty() && axes && structure.cellTemperature) {
        for (const char axis : distinctAxes(*axes)) {
            if (const AxisExpansion* fit = findExpansion(fits, structure.libraryEntry, axis)) {
                const auto clamp = [&](double t) { return std::clamp(t, fit->from(), fit->to()); };
                work += expansionEvaluations(*fit, clamp(*structure.cellTemperature),
                                             clamp(request.temperature));
            }
        }
    }
    // B by the model as structureAtTemperature takes it: a library crystal's or where
    // asked; with a Debye temperature given one B a site, else a B(Theta) at each
    // bisection and at both ends, and the one at the temperature. A file's B kept as
    // it is costs nothing.
    const bool model = !structure.libraryEntry.empty() || request.debyeTemperature ||
                       request.scaleFileDisplacements;
    if (model) {
        work += structure.sites.size() * (request.debyeTemperature ? 1 : DEBYE_BISECTIONS + 3);
    }
    return work;
}

} // namespace xtalyx
