#include "calculation/mirror.h"

#include <algorithm>
#include <cmath>

#include "mirror/mirror.h"
#include "quantity/quantity.h"

namespace xtalyx {

namespace {

// The default scan of a single surface: 0 to 3 critical angles in steps of
// 1/100 of one; with no critical angle (delta <= 0), 1 mrad for one.
constexpr double SURFACE_SPAN_CRITICAL_ANGLES = 3;
constexpr int SURFACE_STEPS_PER_CRITICAL_ANGLE = 100;
constexpr double NO_CRITICAL_ANGLE = 1e-3;

// The default angle scan of a stack: 0 to 3 critical angles of its densest
// material, or past the highest Bragg peak asked for (first order at least) by this
// factor, in this many steps.
constexpr double STACK_SPAN_CRITICAL_ANGLES = 3;
constexpr double STACK_SPAN_PAST_PEAK = 1.3;
constexpr int STACK_STEPS = 1000;

MirrorSurface surfaceOf(const MediumAt& at, double wavelength, double roughness) {
    return {at.optics.decrement.real(), at.optics.decrement.imag(), roughness, wavelength};
}

} // namespace

SurfaceAngleScan surfaceAngleScan(const SurfaceRequest& request) {
    const Radiation& r = request.radiation.front();
    SurfaceAngleScan scan;
    scan.at = mediumAt(request.medium, r);
    scan.angles = request.angles;
    if (scan.angles.empty()) {
        const double critical = scan.at.optics.criticalAngle;
        const double unit = critical > 0 ? critical : NO_CRITICAL_ANGLE;
        const int count =
            static_cast<int>(SURFACE_SPAN_CRITICAL_ANGLES * SURFACE_STEPS_PER_CRITICAL_ANGLE);
        for (int i = 0; i <= count; ++i) {
            scan.angles.push_back(unit * i / SURFACE_STEPS_PER_CRITICAL_ANGLE);
        }
    }
    scan.smooth = mirrorCurve(surfaceOf(scan.at, r.wavelength, 0), scan.angles);
    scan.rough = mirrorCurve(surfaceOf(scan.at, r.wavelength, request.roughness), scan.angles);
    return scan;
}

std::vector<SurfaceEnergyPoint> surfaceEnergyScan(const SurfaceRequest& request) {
    std::vector<SurfaceEnergyPoint> points;
    for (const Radiation& r : request.radiation) {
        const MediumAt at = mediumAt(request.medium, r);
        points.push_back(
            {r, at, mirrorReflectivity(surfaceOf(at, r.wavelength, 0), request.angle),
             mirrorReflectivity(surfaceOf(at, r.wavelength, request.roughness), request.angle)});
    }
    return points;
}

std::vector<MediumAt> mediaAt(const LayeredMirror& mirror, const Radiation& radiation) {
    std::vector<MediumAt> at;
    for (const Medium& m : mirror.media) {
        at.push_back(mediumAt(m, radiation));
    }
    return at;
}

LayerStack layerStackAt(const LayeredMirror& mirror, const std::vector<MediumAt>& media) {
    const auto constants = [&media](std::size_t i, double thickness, double roughness) {
        const ForwardOptics& f = media[i].optics;
        return Layer{thickness, f.decrement.real(), f.decrement.imag(), roughness};
    };
    LayerStack stack;
    stack.layers.reserve(mirror.layers.size());
    for (const MirrorLayer& layer : mirror.layers) {
        stack.layers.push_back(constants(layer.medium, layer.thickness, layer.roughness));
    }
    stack.substrate = constants(mirror.substrate, 0, mirror.substrateRoughness);
    stack.repeats = mirror.repeats;
    return stack;
}

namespace {

// The stack of layerStackAt with its materials' constants at another energy:
// the layers' delta and beta alone change.
void setConstants(LayerStack& stack, const LayeredMirror& mirror,
                  const std::vector<MediumAt>& media) {
    const auto set = [&media](Layer& layer, std::size_t i) {
        const ForwardOptics& f = media[i].optics;
        layer.delta = f.decrement.real();
        layer.beta = f.decrement.imag();
    };
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        set(stack.layers[i], mirror.layers[i].medium);
    }
    set(stack.substrate, mirror.substrate);
}

} // namespace

double stackRecursionSteps(const LayeredMirror& mirror) {
    // The steps depend on the layers and their periods, not on the constants.
    LayerStack stack;
    stack.layers.resize(mirror.layers.size());
    stack.repeats = mirror.repeats;
    return recursionSteps(stack);
}

std::optional<PeriodicMultilayer> multilayerAt(const LayeredMirror& mirror,
                                               const std::vector<MediumAt>& media) {
    const std::size_t n = mirror.periodLayers;
    if (n == 0 || mirror.layers.size() % n != 0) {
        return std::nullopt;
    }
    const LayerStack all = layerStackAt(mirror, media);
    PeriodicMultilayer m;
    m.period.assign(all.layers.begin(), all.layers.begin() + static_cast<std::ptrdiff_t>(n));
    m.repeats = static_cast<int>(mirror.layers.size() / n);
    m.substrate = all.substrate;
    return m;
}

std::size_t stackAnglePoints(const std::vector<double>& angles) {
    return angles.empty() ? static_cast<std::size_t>(STACK_STEPS) + 1 : angles.size();
}

StackAngleScan stackAngleScan(const StackAngleRequest& request) {
    StackAngleScan scan;
    scan.media = mediaAt(request.mirror, request.radiation);
    const double wavelength = request.radiation.wavelength;
    scan.angles = request.angles;
    if (scan.angles.empty()) {
        double delta = 0;
        for (const MediumAt& at : scan.media) {
            delta = std::max(delta, at.optics.decrement.real());
        }
        double span = STACK_SPAN_CRITICAL_ANGLES * std::sqrt(2 * delta);
        if (const std::optional<PeriodicMultilayer> m = multilayerAt(request.mirror, scan.media)) {
            const double peak =
                braggPeakEstimate(*m, wavelength, std::max(1, request.highestOrder));
            if (std::isfinite(peak)) {
                span = std::max(span, STACK_SPAN_PAST_PEAK * peak);
            }
        }
        if (!(span > 0)) {
            span = NO_CRITICAL_ANGLE; // nothing reflects: the span of 1 mrad
        }
        span = std::min(span, fields::MOST_GRAZING_ANGLE);
        for (int i = 0; i <= STACK_STEPS; ++i) {
            scan.angles.push_back(span * i / STACK_STEPS);
        }
    }
    scan.reflectivity =
        stackReflectivities(layerStackAt(request.mirror, scan.media), wavelength, scan.angles);
    return scan;
}

std::vector<StackEnergyPoint> stackEnergyScan(const LayeredMirror& mirror,
                                              const std::vector<Radiation>& radiation,
                                              double angle) {
    std::vector<StackEnergyPoint> points;
    points.reserve(radiation.size());
    std::optional<LayerStack> stack; // made once, its constants set at each energy
    for (const Radiation& r : radiation) {
        std::vector<MediumAt> media = mediaAt(mirror, r);
        if (!stack) {
            stack = layerStackAt(mirror, media);
        } else {
            setConstants(*stack, mirror, media);
        }
        const double R = stackReflectivity(*stack, r.wavelength, angle);
        points.push_back({r, std::move(media), R});
    }
    return points;
}

Outcome<StackPeaks, std::string> stackPeaks(const LayeredMirror& mirror, const Radiation& radiation,
                                            const std::vector<int>& orders) {
    using Result = Outcome<StackPeaks, std::string>;
    const std::optional<PeriodicMultilayer> m = multilayerAt(mirror, mediaAt(mirror, radiation));
    if (!m) {
        return Result::failure("the stack is no periodic multilayer");
    }
    StackPeaks peaks{*m, {}};
    for (int order : orders) {
        const Outcome<BraggPeak> peak = braggPeak(*m, radiation.wavelength, order);
        if (!peak) {
            return Result::failure(peak.error());
        }
        peaks.peaks.push_back(*peak);
    }
    return peaks;
}

} // namespace xtalyx
