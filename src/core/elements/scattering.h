#pragma once

#include <string>
#include <vector>

#include "elements/elements.h"

namespace xtalyx {

// Atomic scattering factor f0 at s = sin(theta) / lambda (1/Angstrom) from the
// nine coefficients (International Tables for Crystallography Vol. C,
// 6.1.1.4): sum ai exp(-bi s^2) + c, and the element's charge terms.
double scatteringFactor(const ElementRecord& element, double s);

// f0 at s = 0: a1 + a2 + a3 + a4 + c and the charge terms' electrons (Z - q
// of an ion the table lacks).
double forwardScatteringFactor(const ElementRecord& element);

// The scattering factor of one electron in the density r^(2n-2) exp(-alpha r)
// (n = effectiveN, alpha in 1/Angstrom) at s: its Fourier transform
// <j0(4 pi s r)>, alpha^(2n+1) (alpha^2 + k^2)^(-n) sin(2n atan(k / alpha)) / (2n k),
// k = 4 pi s; 1 at s = 0.
double orbitalScatteringFactor(double effectiveN, double alpha, double s);

// The reference line whose pair serves a wavelength (Angstrom): the nearest
// one, the midpoints between neighbouring lines deciding; a wavelength exactly
// at a midpoint takes the shorter line.
int nearestReferencePair(double wavelength);

// f' and f'' of a photon: from the user's table of the element where it
// covers `energy` (eV), else interpolated on the entry's energy grid (the end
// values beyond it; above it noData where the source has none), or without a
// grid the pair of the reference line nearest to `wavelength` (Angstrom). The
// caller gives both, converted with its own hc.
DispersionLookup dispersionAt(const ElementRecord& element, double wavelength, double energy);

// The record (as lookUpElement gives it) with its f' f'' taken from `choice`:
// the grid and edges of the chosen source, from its data file beside the
// atomic data file at `atomDataPath` (Cromer-Liberman's are the record's
// own), and the user's table the choice names for its element, if any (read
// here).
Outcome<ElementRecord, FPrimeError> takeFPrime(ElementRecord record, const FPrimeChoice& choice,
                                               const std::string& atomDataPath);

// What a row says of the f' f'' of `element` (shown as `symbol`) at `energy`
// when a user's table is named for it: "f' f'' of Cu from FILE" within the
// table, "f' f'' of Cu from Chantler: 9500 eV is outside FILE (8900-9200 eV)"
// beyond it; empty without a table.
std::string userTableNote(const ElementRecord& element, const std::string& symbol, double energy);

// What a row says of where f' f'' of `element` (shown as `symbol`) at `energy`
// come from, each note once in `notes`: its user's table (userTableNote), or
// "f' f'' from Chantler" where it takes them from a source other than
// Cromer-Liberman (the default, which goes unsaid).
void addFPrimeNotes(const ElementRecord& element, const std::string& symbol, double energy,
                    std::vector<std::string>& notes);

// Why there are no f' f'' of `element` (shown as `symbol`) at `energy`
// (DispersionLookup::noData): "no f' f'' of Cu at 50000 eV: Henke's tables
// end at 30000 eV".
std::string noDataText(const ElementRecord& element, const std::string& symbol, double energy);

// An absorption edge of an element in play near the photon energy.
struct NearEdge {
    std::string element; // as the periodic table writes it: "Ga"
    AbsorptionEdge edge;
};

// Energies this close to an edge (relative) get the chemical-state note.
constexpr double NEAR_EDGE_FRACTION = 0.01;

// The edges of `element` (shown as `symbol`) within NEAR_EDGE_FRACTION of
// their own energy from `energy` (eV), appended to `near`; none where a
// user's table gives its f' f'' (measured for the atom's own state).
void addEdgesNear(const ElementRecord& element, const std::string& symbol, double energy,
                  std::vector<NearEdge>& near);

// "near the Ga K edge (10367.1 eV): f' and f'' there depend on the chemical
// state (tabulated for free atoms)"; empty when there is no edge.
std::string nearEdgeNote(const std::vector<NearEdge>& near);
// Its first part alone, "near the Ga K edge (10367.1 eV)".
std::string nearEdgeText(const std::vector<NearEdge>& near);

} // namespace xtalyx
