#pragma once

// The beam a monochromator takes: its divergence in the diffraction plane and
// its spectrum, and the reader of a spectrum given as a text of energy, flux
// pairs.

#include <cstddef>
#include <string>
#include <vector>

#include "outcome/outcome.h"

namespace xtalyx {

// A tabulated spectrum: flux per eV (any unit) at increasing energies in eV,
// linear between them and 0 outside.
struct Spectrum {
    std::vector<double> energy;
    std::vector<double> flux;
};

enum class BandKind {
    White,    // flat over every energy the crystals pass (flux 1 per eV)
    Flat,     // flat (flux 1 per eV) over `bandwidth` centred on the energy, 0 outside
    Tabulated // the spectrum
};

struct Source {
    // Full width at half maximum of a Gaussian distribution of the rays'
    // angles in the diffraction plane, radians; 0: a parallel beam.
    double divergence = 0;
    BandKind band = BandKind::White;
    double bandwidth = 0; // eV, full width of a flat band
    Spectrum spectrum;
};

// The largest divergence the first-order geometry of the bounces holds for, radians.
constexpr double MOST_DIVERGENCE = 0.01;
// The most points a spectrum may have.
constexpr std::size_t MOST_SPECTRUM_POINTS = 1000000;

// What is wrong with the source, as a sentence; empty when nothing is: a
// divergence negative, not finite or above MOST_DIVERGENCE, a flat band's width
// not positive, or a spectrum that checkSpectrum refuses.
std::string checkSource(const Source& source);

// Empty when the spectrum has two to MOST_SPECTRUM_POINTS points of finite,
// increasing, positive energies and finite fluxes that are not negative and
// not all 0; else what is wrong.
std::string checkSpectrum(const Spectrum& spectrum);

enum class SpectrumFault {
    CannotOpen,     // missing or unreadable
    NotRegularFile, // a directory, a device, ...
    TooLarge,       // larger than MOST_SPECTRUM_BYTES (files/files.h)
    BadLine,        // a line that is no pair of numbers; the message names it
    BadSpectrum,    // the pairs make no spectrum (checkSpectrum)
};

struct SpectrumError {
    SpectrumFault fault = SpectrumFault::BadLine;
    std::string message; // begins with the file's path, or "line N" for a text
};

// A spectrum's text: a pair ENERGY FLUX a line (eV, flux per eV), separated by
// blanks or one comma; blank lines and text after '#' are skipped.
Outcome<Spectrum, SpectrumError> parseSpectrum(const std::string& text);

// The same read from a file (a regular file of at most MOST_SPECTRUM_BYTES).
Outcome<Spectrum, SpectrumError> readSpectrum(const std::string& path);

} // namespace xtalyx
