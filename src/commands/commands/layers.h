#pragma once

// The words that give foils (xtalyx filter) and the layers of a mirror
// (xtalyx curve mirror --stack):
//
//   foil       MATERIAL[@DENSITY]:THICKNESS                 Al:25um, C3H6O@0.79g/cm3:1mm
//   layer      MATERIAL[@DENSITY]:THICKNESS[:ROUGHNESS]     W:1.2nm:0.3nm
//   stack      ITEM/ITEM/... on SUBSTRATE                   Cr:5nm/Au:30nm on Si
//   ITEM       a layer, or [LAYER/LAYER/...]xN, a period repeated N times
//   SUBSTRATE  MATERIAL[@DENSITY][:ROUGHNESS]               Si:0.3nm
//
// MATERIAL is a name of the materials library (its density unless @ gives one)
// or a formula with @ and its density. Layers run from the surface down; a
// roughness is the rms roughness of the layer's top interface. A thickness
// and a density carry their unit, a roughness is in Angstrom unless a unit
// follows (quantity.h). The failures complete "<option or word> 'TEXT': ...".

#include <string>
#include <vector>

#include "outcome/outcome.h"
#include "quantity/quantity.h"

namespace xtalyx {

// Stacks longer than these are surely typing errors (and slow to compute).
constexpr int MOST_PERIODS = 1000;
constexpr int MOST_LAYERS = 10000;

struct LayerWord {
    std::string text;     // as typed
    std::string material; // before @ or the first colon
    std::string density;  // after @, with its unit; empty when none is given
    double thickness = 0; // Angstrom; 0 for a substrate
    double roughness = 0; // Angstrom
};

// A foil (`roughness` false) or a layer (true).
Outcome<LayerWord, std::string> parseLayerWord(const std::string& text, bool roughness);

struct StackGroup {
    std::vector<LayerWord> layers; // from the top down
    int repeats = 1;
    bool periodic = false; // given in brackets
};

struct StackText {
    std::vector<StackGroup> groups; // from the surface down
    LayerWord substrate;
};

Outcome<StackText, std::string> parseStack(const std::string& text);

// Every layer of the stack from the surface down, the periods repeated.
std::vector<LayerWord> stackLayers(const StackText& stack);

} // namespace xtalyx
