#pragma once
#include <string>
#include <string_view>

namespace engine {

// The project's 32 render and collision layers, by number and name.
class Layers {
public:
    static constexpr int Count = 32;
    static int nameToLayer(std::string_view name);  // -1 when no layer has that name
    static std::string layerToName(int layer);      // empty when unnamed or out of range
    static void define(int layer, std::string name);
    static unsigned maskOf(int layer) { return (layer >= 0 && layer < Count) ? (1u << layer) : 0u; }
    static unsigned getMask(std::string_view name) { return maskOf(nameToLayer(name)); }
};

}  // namespace engine
