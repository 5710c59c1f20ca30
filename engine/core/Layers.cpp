/*
 * Maps layer numbers to names through one process-wide table, filled on first use and open to
 * change through define.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {

std::array<std::string, Layers::Count>& table() {
    static std::array<std::string, Layers::Count> names = [] {
        std::array<std::string, Layers::Count> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        // The game's own layers: the cake's paint colliders, the preview view, tools and strands.
        n[8] = "PaintLayer";
        n[9] = "PaintLayer2";
        n[10] = "SecondaryOnly";
        n[11] = "Tool";
        n[12] = "Icing";
        n[13] = "Board";
        return n;
    }();
    return names;
}

}  // namespace

int Layers::nameToLayer(std::string_view name) {
    const auto& names = table();
    // The lowest number wins when two layers share a name. Unnamed slots are skipped, so they
    // match no name at all.
    for (int i = 0; i < Count; ++i)
        if (!names[i].empty() && names[i] == name) return i;
    return -1;
}

std::string Layers::layerToName(int layer) {
    if (layer < 0 || layer >= Count) return {};
    return table()[layer];
}

void Layers::define(int layer, std::string name) {
    // Replaces the name held so far; a number outside 0 to 31 is ignored.
    if (layer >= 0 && layer < Count) table()[layer] = std::move(name);
}

}  // namespace engine
