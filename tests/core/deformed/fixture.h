#pragma once

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "deformed/strain_profile.h"
#include "math/math.h"

// The fixture written by takagi_reference.py: elastic strains, strain
// gradients, curves of bent and strained crystals and their limits.
namespace fixture {

inline double number(const std::string& word) {
    if (word == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    return std::stod(word);
}

inline std::optional<double> radius(const std::string& word) {
    if (word == "none") {
        return std::nullopt;
    }
    return number(word);
}

inline xtalyx::Vec3 vector(std::istringstream& in) {
    double a, b, c;
    in >> a >> b >> c;
    return {a, b, c};
}

struct Elastic {
    std::string crystal; // Si, Ge, diamond or nu=NU
    xtalyx::Vec3 normal, meridional;
    double rx = 0;
    std::optional<double> ry;
    double exx = 0, eyy = 0, ezz = 0, exz = 0;
};

struct Gradient {
    std::string name, crystal;
    double energy = 0, phi = 0, rx = 0, theta = 0;
    std::optional<double> ry;
    xtalyx::Vec3 h, normal, meridional, x;
    double exx = 0, ezz = 0, exz = 0, b = 0;
};

struct Point {
    double offset = 0, relative = 0, reflected = 0, transmitted = 0;
};

struct Curve {
    std::string name, polarisation;
    bool laue = false;
    double energy = 0, theta = 0, phi = 0, thickness = 0, factor = 1;
    std::complex<double> chi0, chih, chihbar;
    double exx = 0, ezz = 0, exz = 0;
    xtalyx::StrainProfile profile;
    std::vector<Point> points;
};

// The crystal of a limit line: its susceptibilities and the expected integral.
struct Limit {
    std::string name;
    double energy = 0, theta = 0, phi = 0, thickness = 0;
    std::complex<double> chi0, chih, chihbar;
    double exx = 0, ezz = 0, exz = 0;
    double integral = 0;
};

struct Fixture {
    std::vector<Elastic> elastic;
    std::vector<Gradient> gradients;
    std::vector<Curve> curves;
    std::map<std::string, Limit> kinematic, multilamellar;
};

inline std::complex<double> complexOf(std::istringstream& in) {
    double re, im;
    in >> re >> im;
    return {re, im};
}

// Empty on a read failure (the tests then fail on what they miss).
inline Fixture read(const std::string& path) {
    Fixture f;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind, word, bar;
        in >> kind;
        if (kind == "elastic") {
            Elastic e;
            in >> e.crystal;
            e.normal = vector(in);
            e.meridional = vector(in);
            in >> word;
            e.rx = number(word);
            in >> word;
            e.ry = radius(word);
            in >> bar >> e.exx >> e.eyy >> e.ezz >> e.exz;
            f.elastic.push_back(e);
        } else if (kind == "gradient") {
            Gradient g;
            in >> g.name >> g.energy;
            g.h = vector(in);
            g.normal = vector(in);
            g.meridional = vector(in);
            in >> g.phi >> word;
            g.rx = number(word);
            in >> word;
            g.ry = radius(word);
            in >> g.crystal >> bar >> g.theta;
            g.x = vector(in);
            in >> g.exx >> g.ezz >> g.exz >> g.b;
            f.gradients.push_back(g);
        } else if (kind == "curve") {
            Curve c;
            in >> c.name >> c.polarisation >> word >> c.energy >> c.theta >> c.phi >> c.thickness >>
                c.factor;
            c.laue = word == "laue";
            c.chi0 = complexOf(in);
            c.chih = complexOf(in);
            c.chihbar = complexOf(in);
            in >> c.exx >> c.ezz >> c.exz;
            f.curves.push_back(c);
        } else if (kind == "profile" && !f.curves.empty()) {
            xtalyx::StrainNode n;
            in >> word >> n.depth >> n.strain;
            f.curves.back().profile.nodes.push_back(n);
        } else if (kind == "point" && !f.curves.empty()) {
            Point p;
            in >> word >> p.offset >> p.relative >> p.reflected >> p.transmitted;
            f.curves.back().points.push_back(p);
        } else if (kind == "kinematic" || kind == "multilamellar") {
            Limit l;
            const bool laue = kind == "multilamellar";
            in >> l.name >> l.energy >> l.theta;
            if (laue) {
                in >> l.phi;
            }
            in >> l.thickness;
            l.chi0 = complexOf(in);
            l.chih = complexOf(in);
            l.chihbar = complexOf(in);
            if (laue) {
                in >> l.exx >> l.ezz >> l.exz;
            }
            in >> bar >> l.integral;
            (laue ? f.multilamellar : f.kinematic)[l.name] = l;
        }
    }
    return f;
}

} // namespace fixture
