#pragma once

// Reflectivity of mirrors (xtalyx curve mirror): a flat surface of a crystal
// or a material, or layers on a substrate by Parratt's recursion, against the
// grazing angle at one energy or against the energy at one grazing angle; and
// the Bragg peaks of a periodic multilayer. Angles in radians.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calculation/inputs.h"
#include "multilayer/multilayer.h"
#include "outcome/outcome.h"

namespace xtalyx {

// --- A single surface ---------------------------------------------------------------

struct SurfaceRequest {
    Medium medium;
    std::vector<Radiation> radiation; // one for an angle scan
    // The grazing angles of an angle scan; none: 0 to 3 critical angles in 300
    // steps (1 mrad for a critical angle when there is none).
    std::vector<double> angles;
    double angle = 0;     // the one grazing angle of an energy scan
    double roughness = 0; // Nevot-Croce rms roughness, Angstrom
};

struct SurfaceAngleScan {
    MediumAt at; // delta, beta and the critical angle at the energy
    std::vector<double> angles;
    std::vector<double> smooth, rough; // R without and with the roughness
};
SurfaceAngleScan surfaceAngleScan(const SurfaceRequest& request);

struct SurfaceEnergyPoint {
    Radiation radiation;
    MediumAt at;
    double smooth = 0, rough = 0;
};
std::vector<SurfaceEnergyPoint> surfaceEnergyScan(const SurfaceRequest& request);

// --- Layers on a substrate ------------------------------------------------------------

struct MirrorLayer {
    std::size_t medium = 0; // into LayeredMirror::media
    double thickness = 0;   // Angstrom
    double roughness = 0;   // rms roughness of its top interface, Angstrom
};

struct LayeredMirror {
    std::vector<Medium> media;       // each material once
    std::vector<MirrorLayer> layers; // from the surface down, the periods repeated
    std::size_t substrate = 0;       // into media
    double substrateRoughness = 0;   // Angstrom
    // A stack that is one period repeated on its substrate and nothing else:
    // the period's count of layers; 0 for any other stack.
    std::size_t periodLayers = 0;
    // The periods written as repeated ([...]xN), in the order of the layers:
    // the recursion crosses each as its period's transfer to the N-th power.
    std::vector<StackRepeat> repeats;
};

// The stack's materials at the radiation, each once, in the order of `media`.
std::vector<MediumAt> mediaAt(const LayeredMirror& mirror, const Radiation& radiation);
// The stack with the constants of its materials at one energy, its periods marked.
LayerStack layerStackAt(const LayeredMirror& mirror, const std::vector<MediumAt>& media);
// The steps of Parratt's recursion a scan of the stack takes at each point
// (recursionSteps of multilayer.h), for weighing a scan (weighMirror of cost/cost.h).
double stackRecursionSteps(const LayeredMirror& mirror);
// The periodic stack as a multilayer; none when it is no periodic multilayer.
std::optional<PeriodicMultilayer> multilayerAt(const LayeredMirror& mirror,
                                               const std::vector<MediumAt>& media);

struct StackAngleRequest {
    LayeredMirror mirror;
    Radiation radiation;
    // None: 0 to 3 critical angles of the densest material, or past the Bragg
    // peak of `highestOrder` (the first at least) of a periodic stack, in 1000
    // steps, up to 100 mrad.
    std::vector<double> angles;
    int highestOrder = 1;
};

// The points of a stack's angle scan of these angles: as many, or those of
// the default where there are none.
std::size_t stackAnglePoints(const std::vector<double>& angles);

struct StackAngleScan {
    std::vector<MediumAt> media;
    std::vector<double> angles, reflectivity;
};
StackAngleScan stackAngleScan(const StackAngleRequest& request);

struct StackEnergyPoint {
    Radiation radiation;
    std::vector<MediumAt> media;
    double reflectivity = 0;
};
std::vector<StackEnergyPoint>
stackEnergyScan(const LayeredMirror& mirror, const std::vector<Radiation>& radiation, double angle);

// The Bragg peaks of these orders of a periodic stack at the radiation; the
// failure says why an order has none (beyond 90 degrees), or that the stack
// is no periodic multilayer.
struct StackPeaks {
    PeriodicMultilayer multilayer;
    std::vector<BraggPeak> peaks;
};
Outcome<StackPeaks, std::string> stackPeaks(const LayeredMirror& mirror, const Radiation& radiation,
                                            const std::vector<int>& orders);

} // namespace xtalyx
