// Thermal-expansion fits: the data file, alpha(T) in each published form and
// its integral.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "files/files.h"
#include "text/text.h"
#include "thermal/expansion.h"

namespace xtalyx {

namespace {

// The 8-point Gauss-Legendre rule on [-1, 1] (numpy.polynomial.legendre.leggauss(8)).
constexpr std::array<double, EXPANSION_NODES> NODES = {
    -0.9602898564975362, -0.7966664774136267, -0.525532409916329, -0.18343464249564978,
    0.18343464249564978, 0.525532409916329,   0.7966664774136267, 0.9602898564975362};
constexpr std::array<double, EXPANSION_NODES> WEIGHTS = {
    0.10122853629037669, 0.22238103445337434, 0.31370664587788705, 0.36268378337836177,
    0.36268378337836177, 0.31370664587788705, 0.22238103445337434, 0.10122853629037669};

struct FormName {
    const char* name;
    ExpansionForm form;
    std::size_t least, most; // how many coefficients it takes
};
constexpr FormName FORMS[] = {
    {"okada", ExpansionForm::Okada, 4, 4},
    {"nist-silicon", ExpansionForm::NistSilicon, 22, 22},
    {"strain", ExpansionForm::Strain, 2, 12},
};

bool readNumber(std::string_view word, double& value) {
    const char* end = word.data() + word.size();
    const std::from_chars_result read = std::from_chars(word.data(), end, value);
    return read.ec == std::errc() && read.ptr == end && std::isfinite(value);
}

// The error function's switch between two fits, (1 + erf(w (T - t))) / 2.
double step(double temperature, double centre, double width) {
    return 0.5 * (1 + std::erf(width * (temperature - centre)));
}

// NIST's equation of silicon, coefficients in the order data/make_thermal.py states.
double nistSilicon(const std::vector<double>& c, double t) {
    const double w15 = step(t, c[15], c[16]);
    const double w52 = step(t, c[17], c[18]);
    const double w200 = step(t, c[20], c[21]);
    const double low = c[1] * t * t * t +
                       (c[2] * std::pow(t, 5) + c[3] * std::pow(t, 5.5) + c[4] * std::pow(t, 6) +
                        c[5] * std::pow(t, 6.5) + c[6] * std::pow(t, 7)) *
                           w15;
    const double u = t - c[19];
    const double mid = c[7] + c[8] * u * u + c[9] * u * u * u + c[10] * std::pow(u, 9);
    const double high = c[11] + c[12] / t + c[13] / (t * t) + c[14] / (t * t * t);
    return c[0] * (low * (1 - w52) + mid * w52 * (1 - w200) + high * w200);
}

// e = sum c_k (T - Tc)^k and de/dT, coefficients Tc c0 c1 ...
double strainCoefficient(const std::vector<double>& c, double t) {
    const double u = t - c[0];
    double e = 0, slope = 0, power = 1; // power = u^(k-2) at the term c[k] = c_(k-1)
    for (std::size_t k = 1; k < c.size(); ++k) {
        if (k >= 2) {
            slope += static_cast<double>(k - 1) * c[k] * power;
            power *= u;
        }
    }
    for (std::size_t k = c.size(); k-- > 1;) {
        e = e * u + c[k];
    }
    return slope / (1 + e);
}

double pieceCoefficient(const ExpansionPiece& piece, double t) {
    const std::vector<double>& c = piece.coefficients;
    switch (piece.form) {
    case ExpansionForm::Okada:
        return c[0] * (1 - std::exp(-c[1] * (t - c[2]))) + c[3] * t;
    case ExpansionForm::NistSilicon:
        return nistSilicon(c, t);
    case ExpansionForm::Strain:
        return strainCoefficient(c, t);
    }
    return 0;
}

// The panels of [from, to] within one piece: at most EXPANSION_PANEL_KELVIN wide.
std::size_t panelsOf(double from, double to) {
    return static_cast<std::size_t>(std::ceil(std::abs(to - from) / EXPANSION_PANEL_KELVIN));
}

// Calls `f(low, high, piece)` for each part of [from, to] (from < to) within one piece.
template <typename F> void eachPart(const AxisExpansion& fit, double from, double to, F f) {
    for (const ExpansionPiece& piece : fit.pieces) {
        const double low = std::max(from, piece.from), high = std::min(to, piece.to);
        if (low < high) {
            f(low, high, piece);
        }
    }
}

} // namespace

Outcome<ExpansionTable> parseExpansionTable(const std::string& text, const std::string& name) {
    using Result = Outcome<ExpansionTable>;
    // key: the short name and the citation
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> sources;
    ExpansionTable table;
    int number = 0;
    for (const std::string& line : split(text, '\n')) {
        ++number;
        const std::vector<std::string_view> words = wordsBeforeComment(line);
        if (words.empty()) {
            continue;
        }
        const auto fault = [&](const std::string& what) {
            return Result::failure(fmt::format("{}, line {}: {}", name, number, what));
        };
        if (words[0] == "source" && words.size() >= 3) {
            std::string citation;
            for (std::size_t i = 2; i < words.size(); ++i) {
                citation += (i > 2 ? " " : "") + std::string(words[i]);
            }
            const std::string::size_type bar = citation.find(" | ");
            sources[std::string(words[1])] =
                bar == std::string::npos
                    ? std::pair{citation, citation}
                    : std::pair{citation.substr(0, bar), citation.substr(bar + 3)};
            continue;
        }
        if (words[0] != "piece" || words.size() < 8) {
            return fault("neither a source nor a piece of a fit");
        }
        ExpansionPiece piece;
        const std::string crystal(words[1]);
        if (words[2] != "a" && words[2] != "c") {
            return fault("the axis is a or c, not '" + std::string(words[2]) + "'");
        }
        if (!readNumber(words[3], piece.from) || !readNumber(words[4], piece.to) ||
            !(0 < piece.from && piece.from < piece.to)) {
            return fault("the range is two temperatures in K, the lower first");
        }
        const auto source = sources.find(words[5]);
        if (source == sources.end()) {
            return fault("no source line names '" + std::string(words[5]) + "'");
        }
        piece.name = source->second.first;
        piece.source = source->second.second;
        const FormName* form = nullptr;
        for (const FormName& f : FORMS) {
            form = words[6] == f.name ? &f : form;
        }
        if (form == nullptr) {
            return fault("unknown form '" + std::string(words[6]) + "'");
        }
        piece.form = form->form;
        for (std::size_t i = 7; i < words.size(); ++i) {
            double value = 0;
            if (!readNumber(words[i], value)) {
                return fault("'" + std::string(words[i]) + "' is no number");
            }
            piece.coefficients.push_back(value);
        }
        if (piece.coefficients.size() < form->least || piece.coefficients.size() > form->most) {
            return fault(fmt::format("the form {} takes {} coefficients", form->name,
                                     form->least == form->most
                                         ? fmt::format("{}", form->least)
                                         : fmt::format("{} to {}", form->least, form->most)));
        }
        const char axis = words[2][0];
        auto fit = std::find_if(table.fits.begin(), table.fits.end(), [&](const AxisExpansion& a) {
            return a.crystal == crystal && a.axis == axis;
        });
        if (fit == table.fits.end()) {
            table.fits.push_back(AxisExpansion{crystal, axis, {}});
            fit = table.fits.end() - 1;
        } else if (fit->to() != piece.from) {
            return fault(fmt::format("the piece starts at {} K, where the one before ends: {} K",
                                     piece.from, fit->to()));
        }
        fit->pieces.push_back(std::move(piece));
    }
    return table;
}

Outcome<ExpansionTable> readExpansionTable(const std::string& path) {
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_LIBRARY_FILE_BYTES);
    if (!text) {
        return Outcome<ExpansionTable>::failure(text.error().message);
    }
    return parseExpansionTable(*text, path);
}

const AxisExpansion* findExpansion(const ExpansionTable& table, const std::string& crystal,
                                   char axis) {
    for (const AxisExpansion& fit : table.fits) {
        if (fit.crystal == crystal && fit.axis == axis) {
            return &fit;
        }
    }
    return nullptr;
}

double expansionCoefficient(const AxisExpansion& fit, double temperature) {
    const ExpansionPiece* holding = &fit.pieces.front();
    for (const ExpansionPiece& piece : fit.pieces) {
        holding = temperature >= piece.from ? &piece : holding;
    }
    return pieceCoefficient(*holding, temperature);
}

double expansionIntegral(const AxisExpansion& fit, double from, double to) {
    if (to < from) {
        return -expansionIntegral(fit, to, from);
    }
    double sum = 0;
    eachPart(fit, from, to, [&](double low, double high, const ExpansionPiece& piece) {
        const std::size_t panels = panelsOf(low, high);
        const double width = (high - low) / static_cast<double>(panels);
        for (std::size_t p = 0; p < panels; ++p) {
            const double centre = low + (static_cast<double>(p) + 0.5) * width;
            double panel = 0;
            for (std::size_t i = 0; i < EXPANSION_NODES; ++i) {
                panel += WEIGHTS[i] * pieceCoefficient(piece, centre + 0.5 * width * NODES[i]);
            }
            sum += 0.5 * width * panel;
        }
    });
    return sum;
}

std::size_t expansionEvaluations(const AxisExpansion& fit, double from, double to) {
    std::size_t count = 0;
    eachPart(fit, std::min(from, to), std::max(from, to),
             [&](double low, double high, const ExpansionPiece&) {
                 count += panelsOf(low, high) * EXPANSION_NODES;
             });
    return count;
}

std::string rangeText(const AxisExpansion& fit) {
    return fmt::format("{:g}-{:g} K", fit.from(), fit.to());
}

Outcome<double> lengthRatio(const AxisExpansion& fit, double from, double to) {
    for (const double t : {from, to}) {
        if (!(t >= fit.from() && t <= fit.to())) {
            std::string sources;
            for (const ExpansionPiece& piece : fit.pieces) {
                if (sources.find(piece.name) == std::string::npos) {
                    sources += (sources.empty() ? "" : ", ") + piece.name;
                }
            }
            return Outcome<double>::failure(fmt::format(
                "{:g} K lies outside the thermal-expansion fit of {} ({} axis), {} ({})", t,
                fit.crystal, fit.axis, rangeText(fit), sources));
        }
    }
    return std::exp(expansionIntegral(fit, from, to));
}

} // namespace xtalyx
