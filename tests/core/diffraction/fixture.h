#pragma once

#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cell/cell.h"
#include "cell/geometry.h"
#include "diffraction/structure_factor.h"
#include "elements/elements.h"

// The fixture written by structure_factors.py: crystals with their full-cell
// atoms and the structure factors computed there.
namespace fixture {

struct Expected {
    xtalyx::Miller hkl;
    double s = 0;
    std::complex<double> fh, fhbar;
};

struct Crystal {
    std::string name;
    xtalyx::CellParameters parameters;
    double wavelength = 0;
    xtalyx::CellScatterers contents;
    std::complex<double> f0;
    std::vector<Expected> reflections;
};

// Empty on a read failure (the test then fails on the count).
inline std::vector<Crystal> read(const std::string& path, const std::string& atomsf) {
    std::vector<Crystal> crystals;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "crystal") {
            crystals.emplace_back();
            xtalyx::CellParameters& p = crystals.back().parameters;
            words >> crystals.back().name >> p.a >> p.b >> p.c >> p.alpha >> p.beta >> p.gamma;
        } else if (crystals.empty() || kind.empty() || kind[0] == '#') {
            continue;
        } else if (kind == "wavelength") {
            words >> crystals.back().wavelength;
        } else if (kind == "type") {
            std::string symbol;
            xtalyx::AtomType t;
            words >> symbol >> t.dispersion.fPrime >> t.dispersion.fDoublePrime;
            auto element = xtalyx::lookUpElement(atomsf, symbol);
            if (!element) {
                return {};
            }
            t.element = *element;
            crystals.back().contents.types.push_back(t);
        } else if (kind == "atom") {
            xtalyx::CellAtom a;
            words >> a.type >> a.x >> a.y >> a.z >> a.occupancy >> a.bIso;
            crystals.back().contents.atoms.push_back(a);
        } else if (kind == "f0") {
            double re, im;
            words >> re >> im;
            crystals.back().f0 = {re, im};
        } else if (kind == "reflection") {
            Expected e;
            double a, b, c, d;
            words >> e.hkl.h >> e.hkl.k >> e.hkl.l >> e.s >> a >> b >> c >> d;
            e.fh = {a, b};
            e.fhbar = {c, d};
            crystals.back().reflections.push_back(e);
        }
    }
    return crystals;
}

} // namespace fixture
