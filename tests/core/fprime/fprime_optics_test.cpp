// delta and beta of crystals and materials with f' f'' of each source, from the
// elements' records as every caller takes them (elements/scattering.h), against
// the libraries' own delta and beta (tests/core/fprime/fprime_reference.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elements/elements.h"
#include "elements/scattering.h"
#include "formula/formula.h"
#include "fprime/fprime.h"
#include "optics/optics.h"
#include "units/units.h"

namespace xtalyx {
namespace {

// delta and beta to these fractions: the grids follow their sources to 0.02-0.05
// electrons and 0.5-1 % (the cases lie 20 eV or more from an edge); the
// libraries' constants and atomic masses differ by some 1e-5.
constexpr double DELTA_TOLERANCE = 2e-3;
constexpr double BETA_TOLERANCE = 1e-2;

struct Case {
    std::string source, kind, formula;
    double size = 0, energy = 0, delta = 0, beta = 0;
};

std::vector<Case> cases() {
    std::ifstream in(XTALYX_FPRIME_REFERENCE);
    EXPECT_TRUE(in) << XTALYX_FPRIME_REFERENCE;
    std::vector<Case> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        Case c;
        if (words >> kind && kind == "optics" &&
            words >> c.source >> c.kind >> c.formula >> c.size >> c.energy >> c.delta >> c.beta) {
            out.push_back(c);
        }
    }
    return out;
}

// 1 - n = delta + i beta of the case from the records of atomsf.dat with f' f''
// of the case's source.
std::complex<double> decrement(const Case& c) {
    const FPrimeChoice choice{*fPrimeSourceOfWord(c.source), {}};
    const Outcome<std::vector<FormulaPart>> formula = parseFormula(c.formula);
    EXPECT_TRUE(formula.ok()) << c.formula;
    CellSums sums;
    const double wavelength = wavelengthFromEnergy(c.energy);
    for (const FormulaPart& part : *formula) {
        const auto record = lookUpElement(XTALYX_ATOMSF, fileSymbol(part.symbol));
        EXPECT_TRUE(record.ok()) << part.symbol;
        const auto chosen = takeFPrime(*record, choice, XTALYX_ATOMSF);
        EXPECT_TRUE(chosen.ok()) << chosen.error().message;
        const DispersionLookup d = dispersionAt(*chosen, wavelength, c.energy);
        EXPECT_FALSE(d.noData || d.outsideGrid) << c.source << " " << part.symbol;
        addConstituent(sums, {part.symbol,
                              part.count,
                              chosen->electrons,
                              chosen->mass,
                              {d.value.fPrime, d.value.fDoublePrime}});
    }
    const double volume = c.kind == "crystal" ? c.size : volumeOfMass(sums.mass, c.size);
    return forwardOptics(sums, volume, wavelength).decrement;
}

// Each source's delta and beta are its library's, and nearer to it than to
// another library's where the two differ by more than three tolerances: the
// choice of source is what moves them.
TEST(FPrimeOptics, DeltaAndBetaFollowTheChosenSource) {
    const std::vector<Case> all = cases();
    ASSERT_GE(all.size(), 50u);
    std::map<std::string, std::map<std::string, const Case*>> byCase; // case, source
    std::map<const Case*, std::complex<double>> got;
    double worstDelta = 0, worstBeta = 0;
    for (const Case& c : all) {
        const std::complex<double> d = decrement(c);
        got[&c] = d;
        worstDelta = std::max(worstDelta, std::fabs(d.real() / c.delta - 1));
        worstBeta = std::max(worstBeta, std::fabs(d.imag() / c.beta - 1));
        const std::string where = c.source + " " + c.formula + " at " + std::to_string(c.energy);
        EXPECT_NEAR(d.real(), c.delta, DELTA_TOLERANCE * c.delta) << where;
        EXPECT_NEAR(d.imag(), c.beta, BETA_TOLERANCE * c.beta) << where;
        byCase[c.formula + " " + std::to_string(c.energy)][c.source] = &c;
    }
    int distinguished = 0;
    for (const auto& [name, sources] : byCase) {
        for (const auto& [source, mine] : sources) {
            for (const auto& [other, theirs] : sources) {
                const std::complex<double> d = got[mine];
                if (std::fabs(theirs->delta - mine->delta) > 3 * DELTA_TOLERANCE * mine->delta) {
                    EXPECT_LT(std::fabs(d.real() - mine->delta),
                              std::fabs(d.real() - theirs->delta))
                        << source << " against " << other << ": " << name;
                    ++distinguished;
                }
                if (std::fabs(theirs->beta - mine->beta) > 3 * BETA_TOLERANCE * mine->beta) {
                    EXPECT_LT(std::fabs(d.imag() - mine->beta), std::fabs(d.imag() - theirs->beta))
                        << source << " against " << other << ": " << name;
                    ++distinguished;
                }
            }
        }
    }
    // near the edges the sources part by several tolerances
    EXPECT_GE(distinguished, 40);
    RecordProperty("worst_delta_relative", std::to_string(worstDelta));
    RecordProperty("worst_beta_relative", std::to_string(worstBeta));
    RecordProperty("distinguished", std::to_string(distinguished));
}

} // namespace
} // namespace xtalyx
