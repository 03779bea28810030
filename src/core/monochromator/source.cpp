#include "monochromator/source.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "files/files.h"
#include "text/text.h"

namespace xtalyx {

namespace {

using Read = Outcome<Spectrum, SpectrumError>;

// A whole decimal number, finite (std::from_chars: no locale; a leading '+'
// taken as a stream takes it).
bool toNumber(std::string_view word, double& value) {
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
    }
    const char* end = word.data() + word.size();
    const std::from_chars_result r = std::from_chars(word.data(), end, value);
    return !word.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// The words of a line before its comment, one comma counting as a blank; a
// second comma makes a word of its own, so that the line is no pair.
std::vector<std::string> wordsOf(std::string_view line) {
    std::string text(line.substr(0, line.find('#')));
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos) {
        text[comma] = ' ';
    }
    std::vector<std::string> words;
    for (std::string_view w : wordsBeforeComment(text)) {
        words.emplace_back(w);
    }
    return words;
}

} // namespace

std::string checkSpectrum(const Spectrum& s) {
    const std::size_t n = s.energy.size();
    if (s.flux.size() != n) {
        return "a spectrum needs a flux at each energy";
    }
    if (n < 2) {
        return "a spectrum needs at least two points";
    }
    if (n > MOST_SPECTRUM_POINTS) {
        return "a spectrum may have at most " + std::to_string(MOST_SPECTRUM_POINTS) + " points";
    }
    bool some = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(s.energy[i] > 0) || !std::isfinite(s.energy[i])) {
            return "the energies of a spectrum must be positive";
        }
        if (i > 0 && !(s.energy[i] > s.energy[i - 1])) {
            return "the energies of a spectrum must increase from line to line";
        }
        if (!(s.flux[i] >= 0) || !std::isfinite(s.flux[i])) {
            return "the fluxes of a spectrum must be finite and not negative";
        }
        some = some || s.flux[i] > 0;
    }
    return some ? std::string() : "the fluxes of a spectrum are all 0";
}

std::string checkSource(const Source& source) {
    if (!(source.divergence >= 0) || !(source.divergence <= MOST_DIVERGENCE)) {
        return "the divergence must lie between 0 and 10 mrad";
    }
    switch (source.band) {
    case BandKind::White:
        return std::string();
    case BandKind::Flat:
        return source.bandwidth > 0 && std::isfinite(source.bandwidth)
                   ? std::string()
                   : "the bandwidth must be positive";
    case BandKind::Tabulated:
        return checkSpectrum(source.spectrum);
    }
    return std::string();
}

Outcome<Spectrum, SpectrumError> parseSpectrum(const std::string& text) {
    Spectrum s;
    std::size_t start = 0, number = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++number;
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty()) {
            continue;
        }
        double energy = 0, flux = 0;
        if (words.size() != 2 || !toNumber(words[0], energy) || !toNumber(words[1], flux)) {
            return Read::failure(
                {SpectrumFault::BadLine,
                 "line " + std::to_string(number) + ": expected an energy (eV) and a flux"});
        }
        if (s.energy.size() == MOST_SPECTRUM_POINTS) {
            return Read::failure(
                {SpectrumFault::BadSpectrum, "a spectrum may have at most " +
                                                 std::to_string(MOST_SPECTRUM_POINTS) + " points"});
        }
        s.energy.push_back(energy);
        s.flux.push_back(flux);
    }
    const std::string problem = checkSpectrum(s);
    if (!problem.empty()) {
        return Read::failure({SpectrumFault::BadSpectrum, problem});
    }
    return s;
}

Outcome<Spectrum, SpectrumError> readSpectrum(const std::string& path) {
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_SPECTRUM_BYTES);
    if (!text) {
        return Read::failure(
            {readerFault<SpectrumFault>(text.error().fault), text.error().message});
    }
    Read s = parseSpectrum(*text);
    if (!s) {
        return Read::failure({s.error().fault, path + ": " + s.error().message});
    }
    return s;
}

} // namespace xtalyx
