// libFuzzer target for strain profiles: arbitrary bytes as the text of a
// profile. A profile that comes back must hold together: depths finite, never
// decreasing, at most two at one depth, strains within MOST_STRAIN, and its
// strain finite at any depth; a failure must name the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "deformed/strain_profile.h"

using namespace xtalyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Outcome<StrainProfile, ProfileError> profile = parseStrainProfile(text, "fuzz.txt");
    if (!profile) {
        if (profile.error().message.rfind("fuzz.txt", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    const std::vector<StrainNode>& nodes = profile->nodes;
    if (nodes.empty()) {
        std::abort();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const StrainNode& n = nodes[i];
        if (!(n.depth >= 0) || !std::isfinite(n.depth) || !(std::abs(n.strain) <= MOST_STRAIN)) {
            std::abort();
        }
        if (i > 0 && n.depth < nodes[i - 1].depth) {
            std::abort();
        }
        if (i > 1 && n.depth == nodes[i - 2].depth) {
            std::abort();
        }
    }
    for (double z : {-1.0, 0.0, nodes.front().depth, nodes.back().depth / 2, nodes.back().depth,
                     nodes.back().depth * 2 + 1}) {
        if (!(std::abs(profile->strainAt(z)) <= MOST_STRAIN)) {
            std::abort();
        }
    }
    return 0;
}
