#pragma once

// Published thermal-expansion fits and the lattice constant they give at a
// temperature: a(T) = a(T0) exp(integral from T0 to T of alpha(T') dT'),
// alpha the linear expansion coefficient of one axis (doc/physics.md).

#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// The forms in which the sources publish their fits (data/make_thermal.py
// states each with the order of its coefficients).
enum class ExpansionForm {
    Okada,       // alpha = c1 (1 - exp(-c2 (T - c3))) + c4 T
    NistSilicon, // NIST's erf-joined equation of silicon, 22 numbers
    Strain,      // e = dL/L = sum c_k (T - Tc)^k, alpha = e' / (1 + e)
};

// One piece of a fit: its form and coefficients over [from, to] K.
struct ExpansionPiece {
    double from = 0, to = 0; // K
    ExpansionForm form = ExpansionForm::Okada;
    std::vector<double> coefficients;
    std::string name;   // the source's short name, as notes give it: "Okada & Tokumaru 1984"
    std::string source; // the citation
};

// The fit of one axis of one crystal: its pieces in order, each starting
// where the one before ends.
struct AxisExpansion {
    std::string crystal; // the library entry: "Si"
    char axis = 'a';     // 'a' (every length of a cubic crystal; a and b of a hexagonal one) or 'c'
    std::vector<ExpansionPiece> pieces;
    double from() const { return pieces.front().from; }
    double to() const { return pieces.back().to; }
};

// The fits of the thermal-expansion data file (data/thermal.dat).
struct ExpansionTable {
    std::vector<AxisExpansion> fits;
};

// The data file's text: `source KEY NAME | CITATION` (without " | " the
// citation is the name too) and
// `piece CRYSTAL AXIS FROM TO SOURCE FORM COEFFICIENTS...` lines, # comments.
// Fails naming the line of a malformed piece, an unknown source or form, the
// wrong number of coefficients, or pieces of an axis that do not join.
Outcome<ExpansionTable> parseExpansionTable(const std::string& text, const std::string& name);
// The same read from a file (at most MOST_LIBRARY_FILE_BYTES).
Outcome<ExpansionTable> readExpansionTable(const std::string& path);

// The fit of a crystal's axis; null where the table has none.
const AxisExpansion* findExpansion(const ExpansionTable& table, const std::string& crystal,
                                   char axis);

// alpha(T), 1/K, for T within the fit's range (the piece that holds T; at a
// join, the upper one).
double expansionCoefficient(const AxisExpansion& fit, double temperature);

// The integral of alpha from `from` to `to` (K, both within the fit's range;
// negative when to < from): 8-point Gauss-Legendre on panels of at most
// EXPANSION_PANEL_KELVIN, split at the joins of the pieces.
double expansionIntegral(const AxisExpansion& fit, double from, double to);
constexpr double EXPANSION_PANEL_KELVIN = 5;
constexpr std::size_t EXPANSION_NODES = 8;

// The number of evaluations of alpha expansionIntegral makes (the work the
// cost model weighs).
std::size_t expansionEvaluations(const AxisExpansion& fit, double from, double to);

// a(to) / a(from) = exp(integral); fails with a sentence naming the fit's
// range and its sources' names when either temperature lies outside it.
Outcome<double> lengthRatio(const AxisExpansion& fit, double from, double to);

// "13-1500 K".
std::string rangeText(const AxisExpansion& fit);

} // namespace xtalyx
