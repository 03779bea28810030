#include "cost/cost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "units/units.h"

namespace xtalyx {

namespace {

std::string formatted(const char* format, double x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// %g of a limit: "500000", "3e+09".
std::string limitText(double x) {
    return formatted("%g", x);
}

} // namespace

std::string refusalMessage(const Refusal& refusal, Spelling spelling) {
    std::string out;
    const std::string& text = refusal.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (end == std::string::npos) {
            out += text[i];
            continue;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        if (spelling == Spelling::Keywords) {
            std::replace(name.begin(), name.end(), '-', '_');
        } else {
            name = "--" + name;
        }
        out += name;
        i = end;
    }
    return out;
}

std::string aboutCount(double count) {
    return std::isfinite(count) ? formatted("about %.3g", count) : std::string("endless");
}

std::optional<Refusal> weighTable(double rows, double columns, const std::string& what,
                                  const std::string& narrower) {
    if (rows <= MOST_ROWS && rows * columns <= MOST_TABLE_VALUES) {
        return std::nullopt;
    }
    if (rows > MOST_ROWS) {
        return Refusal{what + " make " + formatted("%.0f", rows) + " rows: expected at most " +
                       limitText(MOST_ROWS) + " (" + narrower + ")"};
    }
    return Refusal{what + " make " + formatted("%.0f", rows) + " rows of " +
                   formatted("%.0f", columns) + " values: expected at most " +
                   limitText(MOST_TABLE_VALUES) + " values, " +
                   formatted("%.0f", std::floor(MOST_TABLE_VALUES / columns)) +
                   " rows of this width (" + narrower + ")"};
}

ReflectionWork reflectionWork(const Cell& cell, double maxS) {
    const double infinite = std::numeric_limits<double>::infinity();
    if (!(maxS > 0) || !std::isfinite(maxS)) {
        return {};
    }
    double box = 1;
    for (int i = 0; i < 3; ++i) {
        // The largest |h| on the sphere |H| = 1/d <= 2 maxS is 2 maxS times the
        // length of the direct axis.
        const double reach = std::floor(2 * maxS * std::sqrt(cell.directMetric.at(i, i)) + 1e-9);
        if (!(reach >= 0 && reach <= MOST_INDEX_REACH)) {
            return {infinite, infinite};
        }
        box *= 2 * reach + 1;
    }
    const double radius = 2 * maxS;
    return {4 * PI / 3 * radius * radius * radius * cell.volume, box};
}

std::optional<Refusal> weighReflectionList(const Cell& cell, double dMin, double laueOrder,
                                           double atoms) {
    const ReflectionWork work = reflectionWork(cell, 1 / (2 * dMin));
    const double families = work.reflections / std::max(laueOrder, 1.0);
    // The work grows as 1/d^3: the spacing whose work fits, and the limit passed most.
    const double byFamilies = families / MOST_LIST_FAMILIES, byBox = work.box / MOST_INDEX_BOX,
                 byTerms = families * atoms / MOST_FAMILY_TERMS;
    const double excess = std::max({byFamilies, byBox, byTerms});
    if (!(excess > 1)) {
        return std::nullopt;
    }
    std::string what;
    if (excess == byFamilies) {
        what = aboutCount(families) + " families of reflections: expected at most " +
               limitText(MOST_LIST_FAMILIES);
    } else if (excess == byBox) {
        what = aboutCount(work.box) + " index triples to search: expected at most " +
               limitText(MOST_INDEX_BOX);
    } else {
        what = aboutCount(families) + " families times " + limitText(atoms) +
               " atoms in the cell: expected at most " + limitText(MOST_FAMILY_TERMS);
    }
    const std::string larger = std::isfinite(excess)
                                   ? formatted(" (about %.3g A)", dMin * std::cbrt(excess) * 1.01)
                                   : std::string();
    return Refusal{formatted("down to d = %.4g A, ", dMin) + what + ", with a larger {d-min}" +
                   larger + " or a smaller {two-theta-max}"};
}

double allReflectionsCount(const Cell& cell, const std::vector<double>& dMin, double familyOrder) {
    double rows = 0;
    for (double d : dMin) {
        rows += reflectionWork(cell, 1 / (2 * d)).reflections / std::max(familyOrder, 1.0);
    }
    return rows;
}

std::optional<Refusal> weighAllReflections(const Cell& cell, const std::vector<double>& dMin,
                                           double familyOrder) {
    const double rows = allReflectionsCount(cell, dMin, familyOrder);
    if (rows <= MOST_ALL_REFLECTIONS) {
        return std::nullopt;
    }
    return Refusal{"{all} reaches " + aboutCount(rows) + " reflections: expected at most " +
                   limitText(MOST_ALL_REFLECTIONS) +
                   ", with a smaller {theta-max}, fewer energies or a longer wavelength"};
}

std::optional<Refusal> weighExpansion(double sites, double operations, const std::string& group) {
    const double images = sites * operations;
    if (images <= MOST_SITE_IMAGES) {
        return std::nullopt;
    }
    return Refusal{formatted("%.0f sites", sites) + " under the " + formatted("%.0f", operations) +
                   " operations of " + group + " make " + aboutCount(images) +
                   " images to place in the cell: expected at most " + limitText(MOST_SITE_IMAGES) +
                   ", " + formatted("%.0f", std::floor(MOST_SITE_IMAGES / operations)) +
                   " sites of this group"};
}

std::optional<Refusal> weighCellAtoms(double atoms, bool least) {
    if (atoms <= MOST_CELL_ATOMS) {
        return std::nullopt;
    }
    return Refusal{(least ? "at least " : "") + formatted("%.0f atoms in the cell", atoms) +
                   ": expected at most " + limitText(MOST_CELL_ATOMS) +
                   " for structure factors, a smaller structure (its composition alone, as "
                   "optics takes it, has no such limit)"};
}

std::optional<Refusal> weighThickness(double angstrom) {
    if (angstrom >= LEAST_THICKNESS && angstrom <= MOST_THICKNESS) {
        return std::nullopt;
    }
    return Refusal{formatted("a plate of %.4g A", angstrom) +
                   ": expected a thickness from 1 A (one layer of atoms) to 1 m, as in 100um"};
}

std::optional<Refusal> weighTemperature(double evaluations, double sites) {
    if (evaluations <= MOST_TEMPERATURE_EVALUATIONS) {
        return std::nullopt;
    }
    return Refusal{formatted("a structure of %.0f sites at a temperature makes ", sites) +
                   formatted("up to %.0f evaluations of the Debye model", evaluations) +
                   formatted(": expected at most %.0f", MOST_TEMPERATURE_EVALUATIONS) +
                   " (a smaller structure, or its cell alone by {cell})"};
}

std::optional<Refusal> weighFPrimeReads(double entries, double tables) {
    if (entries + tables <= MOST_FPRIME_READS) {
        return std::nullopt;
    }
    return Refusal{formatted("%.0f entries and tables of f' f'' to read", entries + tables) +
                   ": expected at most " + limitText(MOST_FPRIME_READS) +
                   " (fewer elements or layers, or Cromer-Liberman's f' f'', {fprime-source} cl)"};
}

double reportSeconds(const ReportCounts& c) {
    return c.plain * PLAIN_REPORT_SECONDS + c.thick * THICK_REPORT_SECONDS +
           c.plate * PLATE_REPORT_SECONDS + c.exact * EXACT_REPORT_SECONDS +
           c.mosaic * MOSAIC_REPORT_SECONDS + c.terms * REPORT_TERM_SECONDS +
           c.preparations * PREPARATION_SECONDS;
}

std::optional<Refusal> weighReports(const ReportCounts& c, const std::string& narrower) {
    const double seconds = reportSeconds(c);
    if (seconds <= MOST_REPORT_SECONDS) {
        return std::nullopt;
    }
    std::string kinds;
    const auto add = [&kinds](double n, const char* what) {
        if (n > 0) {
            kinds += (kinds.empty() ? "" : ", ") + formatted("%.0f ", n) + what;
        }
    };
    add(c.exact, "in the exact form");
    add(c.plate, "of plates");
    add(c.thick, "of thick crystals");
    add(c.mosaic, "of mosaic crystals");
    add(c.plain, "without a curve");
    return Refusal{formatted("%.0f reports", c.plain + c.thick + c.plate + c.exact + c.mosaic) +
                   " (" + kinds + formatted(") of %.3g structure-factor terms", c.terms) +
                   formatted(" take up to %.3g s", seconds) + ": expected at most " +
                   limitText(MOST_REPORT_SECONDS) + " s of reports, " + narrower};
}

std::optional<Refusal> weighTakagiTaupin(double steps, const std::string& narrower) {
    if (steps <= MOST_TAKAGI_TAUPIN_STEPS) {
        return std::nullopt;
    }
    return Refusal{"the Takagi-Taupin solver would take " + aboutCount(steps) +
                   " steps: expected at most " + limitText(MOST_TAKAGI_TAUPIN_STEPS) + " (" +
                   narrower + ")"};
}

std::optional<Refusal> weighMirror(double points, double steps, double layers) {
    const double total = points * (steps + LAYER_SETTING_STEPS * layers);
    if (total <= MOST_RECURSION_STEPS) {
        return std::nullopt;
    }
    return Refusal{
        formatted("%.0f points", points) +
        formatted(" of %.0f steps of the recursion each", steps + LAYER_SETTING_STEPS * layers) +
        " make " + aboutCount(total) + " steps: expected at most " +
        limitText(MOST_RECURSION_STEPS) + ", " +
        formatted("%.0f points of this stack",
                  std::floor(MOST_RECURSION_STEPS / (steps + LAYER_SETTING_STEPS * layers))) +
        " (fewer points, or periods written as [...]xN, which cost their logarithm)"};
}

double monochromatorSeconds(double rays, double quadratureRays, double reflections, int bounces) {
    const double quadrature = std::min(std::max(quadratureRays, 0.0), rays);
    // The bands counted by the quadrature's estimate, over those of two bounces.
    const auto bands = [](double b) { return b * (2 * b + b * (b - 1) / 2); };
    const double b = std::max(bounces, 1);
    return (rays - quadrature) * TRACED_RAY_SECONDS +
           quadrature * QUADRATURE_RAY_SECONDS * bands(2) / bands(b) +
           reflections * BOUNCE_REFLECTION_SECONDS;
}

std::optional<Refusal> weighMonochromator(double rays, double quadratureRays, double reflections,
                                          int bounces, const std::string& narrower) {
    const double seconds = monochromatorSeconds(rays, quadratureRays, reflections, bounces);
    if (seconds <= MOST_MONOCHROMATOR_SECONDS) {
        return std::nullopt;
    }
    return Refusal{"the monochromator's " + aboutCount(rays) + " rays at its bounces" +
                   formatted(" take up to %.3g s", seconds) + ": expected at most " +
                   limitText(MOST_MONOCHROMATOR_SECONDS) + " s, " + narrower};
}

} // namespace xtalyx
