#include "elements/scattering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

namespace {

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// A symbol of the data file as the periodic table writes it: NP -> Np.
std::string periodicSymbol(const std::string& symbol) {
    return symbol.substr(0, 1) + lowerCase(symbol.substr(std::min<std::size_t>(1, symbol.size())));
}

} // namespace

double scatteringFactor(const ElementRecord& element, double s) {
    const double* c = element.coefficients;
    const double s2 = s * s;
    double f = c[8];
    for (int i = 0; i < 8; i += 2) {
        f += c[i] * std::exp(-c[i + 1] * s2);
    }
    for (const OrbitalTerm& term : element.charge) {
        f += term.electrons * orbitalScatteringFactor(term.effectiveN, term.alpha, s);
    }
    return f;
}

double forwardScatteringFactor(const ElementRecord& element) {
    const double* c = element.coefficients;
    double f = c[0] + c[2] + c[4] + c[6] + c[8];
    for (const OrbitalTerm& term : element.charge) {
        f += term.electrons;
    }
    return f;
}

double orbitalScatteringFactor(double effectiveN, double alpha, double s) {
    const double k = 4 * PI * s;
    if (k < 1e-8 * alpha) {
        return 1;
    }
    const double twoN = 2 * effectiveN;
    return std::pow(alpha, twoN + 1) * std::pow(alpha * alpha + k * k, -effectiveN) *
           std::sin(twoN * std::atan(k / alpha)) / (twoN * k);
}

int nearestReferencePair(double wavelength) {
    for (int pair = 0; pair + 1 < REFERENCE_LINE_COUNT; ++pair) {
        const double longer = referenceLineWavelength(pair);
        const double shorter = referenceLineWavelength(pair + 1);
        if (wavelength > (longer + shorter) / 2) {
            return pair;
        }
    }
    return REFERENCE_LINE_COUNT - 1;
}

DispersionLookup dispersionAt(const ElementRecord& element, double wavelength, double energy) {
    DispersionLookup d;
    const std::optional<UserFPrimeTable>& table = element.fprime.table;
    if (table && coversEnergy(*table, energy)) {
        d = interpolateDispersion(table->points, energy);
        d.fromUserTable = true;
        return d;
    }
    if (element.grid.empty()) {
        d.value = element.reference[nearestReferencePair(wavelength)];
        return d;
    }
    d = interpolateDispersion(element.grid, energy);
    d.noData = element.fprime.noDataAbove && energy > element.grid.back().energy;
    return d;
}

Outcome<ElementRecord, FPrimeError> takeFPrime(ElementRecord record, const FPrimeChoice& choice,
                                               const std::string& atomDataPath) {
    using Result = Outcome<ElementRecord, FPrimeError>;
    record.fprime = FPrimeOrigin{};
    record.fprime.source = choice.source;
    if (choice.source != FPrimeSource::CromerLiberman) {
        const Outcome<std::vector<FPrimeTable>, FPrimeError> tables = readFPrimeTables(
            fPrimeDataBeside(atomDataPath, choice.source), {periodicSymbol(record.symbol)});
        if (!tables) {
            return Result::failure(tables.error());
        }
        const FPrimeTable& table = tables->front();
        record.grid = table.grid;
        record.edges = table.edges;
        record.fprime.noDataAbove = table.noDataAbove;
    }
    for (const UserTableRequest& request : choice.tables) {
        if (equalIgnoringCase(request.symbol, record.symbol)) {
            Outcome<UserFPrimeTable, FPrimeError> table =
                readUserFPrimeTable(request.path, request.symbol);
            if (!table) {
                return Result::failure(table.error());
            }
            record.fprime.table = std::move(*table);
        }
    }
    return record;
}

std::string userTableNote(const ElementRecord& element, const std::string& symbol, double energy) {
    const std::optional<UserFPrimeTable>& table = element.fprime.table;
    if (!table) {
        return std::string();
    }
    if (coversEnergy(*table, energy)) {
        return "f' f'' of " + symbol + " from " + table->path;
    }
    return "f' f'' of " + symbol + " from " + fPrimeSourceName(element.fprime.source) + ": " +
           number(energy) + " eV is outside " + table->path + " (" +
           number(table->points.front().energy) + "-" + number(table->points.back().energy) +
           " eV)";
}

void addFPrimeNotes(const ElementRecord& element, const std::string& symbol, double energy,
                    std::vector<std::string>& notes) {
    std::string note = userTableNote(element, symbol, energy);
    if (note.empty() && element.fprime.source != FPrimeSource::CromerLiberman) {
        note = std::string("f' f'' from ") + fPrimeSourceName(element.fprime.source);
    }
    if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) {
        notes.push_back(note);
    }
}

std::string noDataText(const ElementRecord& element, const std::string& symbol, double energy) {
    const std::string last = element.grid.empty() ? "?" : number(element.grid.back().energy);
    return "no f' f'' of " + symbol + " at " + number(energy) +
           " eV: " + fPrimeSourceName(element.fprime.source) + "'s tables end at " + last + " eV";
}

void addEdgesNear(const ElementRecord& element, const std::string& symbol, double energy,
                  std::vector<NearEdge>& near) {
    if (element.fprime.table && coversEnergy(*element.fprime.table, energy)) {
        return;
    }
    for (const AbsorptionEdge& edge : element.edges) {
        if (std::fabs(energy - edge.energy) <= NEAR_EDGE_FRACTION * edge.energy) {
            near.push_back({symbol, edge});
        }
    }
}

std::string nearEdgeNote(const std::vector<NearEdge>& near) {
    std::string note = nearEdgeText(near);
    if (!note.empty()) {
        note += ": f' and f'' there depend on the chemical state (tabulated for free atoms)";
    }
    return note;
}

std::string nearEdgeText(const std::vector<NearEdge>& near) {
    std::string note;
    for (std::size_t i = 0; i < near.size(); ++i) {
        note += (i == 0                 ? "near the "
                 : i + 1 == near.size() ? " and the "
                                        : ", the ") +
                near[i].element + " " + near[i].edge.shell + " edge (" +
                number(near[i].edge.energy) + " eV)";
    }
    return note;
}

} // namespace xtalyx
